/*
 * Splits a menu text at its first tab into label and shortcut.
 */
#include "platform/docview/menuitem.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>

QAction* AfxAddMenuItem(QMenu* menu, const QString& text)
{
    const qsizetype tab = text.indexOf(u'\t');
    // Without a tab, tab is -1 and left(-1) gives the whole text.
    QAction* action = menu->addAction(text.left(tab));
    if (tab >= 0) {
        action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}
