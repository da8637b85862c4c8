/*
 * Gives marked tool buttons an accessibility interface whose role and action follow the button's
 * checkable flag. AfxExposeToolButton installs the factory once, marks the button with a dynamic
 * property and drops an interface of another class that Qt already holds for it. The factory
 * answers only for marked buttons, and the interface keeps no state of its own but reads the
 * button at each question.
 */
#include "platform/docview/toolbuttonaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QToolButton>

namespace {

constexpr char kExposed[] = "afxExposedToolButton";

class ToolButtonAccessible : public QAccessibleWidget
{
public:
    explicit ToolButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAccessible::Role role() const override
    {
        return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = Button()->isCheckable();
        state.checked = Button()->isChecked();
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!Button()->isEnabled())
            return {};
        return {Button()->isCheckable() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& name) override
    {
        // Either name clicks, whichever one actionNames currently offers; other names and disabled
        // buttons do nothing.
        if (Button()->isEnabled() && (name == toggleAction() || name == pressAction()))
            Button()->click();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* ToolButtonFactory(const QString&, QObject* object)
{
    auto* button = qobject_cast<QToolButton*>(object);
    // A null answer lets Qt go on to its other factories, so unmarked buttons keep their usual
    // interface.
    if (!button || !button->property(kExposed).toBool())
        return nullptr;
    return new ToolButtonAccessible(button);
}

} // namespace

void AfxExposeToolButton(QToolButton* button)
{
    static const bool installed = [] {
        QAccessible::installFactory(ToolButtonFactory);
        return true;
    }();
    (void)installed;
    // The mark must be set before the query below, which may itself call the factory.
    button->setProperty(kExposed, true);

    // An interface Qt made before the button was ours (a screen reader may
    // not be listening yet) goes, so that the next question reaches the
    // factory.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    if (iface && !dynamic_cast<ToolButtonAccessible*>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
