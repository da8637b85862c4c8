#include "platform/docview/mdiclientaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

constexpr char kExposed[] = "afxExposedClient";

// The client area: a layered pane holding the star windows (in the order
// they were made), then the holders of its horizontal and vertical scroll
// bar, shown or not, so that each bar's parent leads back here.
class MDIClientAccessible : public QAccessibleWidget
{
public:
    explicit MDIClientAccessible(QMdiArea* area) : QAccessibleWidget(area, QAccessible::LayeredPane)
    {
    }

    int childCount() const override { return int(Windows().size() + Bars().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QMdiSubWindow*> windows = Windows();
        if (index >= 0 && index < windows.size())
            return QAccessible::queryAccessibleInterface(windows.at(index));
        const QList<QWidget*> bars = Bars();
        index -= int(windows.size());
        if (index >= 0 && index < bars.size())
            return QAccessible::queryAccessibleInterface(bars.at(index));
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        auto* widget = static_cast<QWidget*>(child->object());
        const QList<QMdiSubWindow*> windows = Windows();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(widget); sub && windows.contains(sub))
            return int(windows.indexOf(sub));
        const qsizetype bar = Bars().indexOf(widget);
        return bar < 0 ? -1 : int(windows.size() + bar);
    }

private:
    QMdiArea* Area() const { return static_cast<QMdiArea*>(widget()); }
    QList<QMdiSubWindow*> Windows() const { return Area()->subWindowList(); }
    // Qt keeps each scroll bar in a holder of its own inside the area.
    QList<QWidget*> Bars() const
    {
        QList<QWidget*> bars;
        for (QScrollBar* bar : {Area()->horizontalScrollBar(), Area()->verticalScrollBar()})
            if (bar && bar->parentWidget() && bar->parentWidget() != Area())
                bars.append(bar->parentWidget());
        return bars;
    }
};

QAccessibleInterface* MDIClientFactory(const QString&, QObject* object)
{
    auto* area = qobject_cast<QMdiArea*>(object);
    if (!area || !area->property(kExposed).toBool())
        return nullptr;
    return new MDIClientAccessible(area);
}

} // namespace

void AfxExposeMDIClient(QMdiArea* area)
{
    static const bool installed = [] {
        QAccessible::installFactory(MDIClientFactory);
        return true;
    }();
    (void)installed;
    area->setProperty(kExposed, true);
    area->horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal"));
    area->verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical"));
    // Whatever was told of the area before now comes from the factory.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    if (iface && !dynamic_cast<MDIClientAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
