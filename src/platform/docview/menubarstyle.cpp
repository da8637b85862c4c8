#include "platform/docview/menubarstyle.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

CMenuBarStyle::CMenuBarStyle() = default;

void CMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The bar has the focus only in its keyboard mode; a title under the
    // mouse alone stays as the style draws it.
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
        (item->state & State_Selected) && (item->state & State_Enabled)) {
        QStyleOptionMenuItem selected(*item);
        selected.state |= State_Sunken;
        QProxyStyle::drawControl(element, &selected, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
