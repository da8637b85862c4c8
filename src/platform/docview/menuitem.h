#pragma once
// A menu item from its resource text, "&New\tCtrl+N": the text after the
// tab is the item's key, which the action carries, so that the menu shows it
// in its column and a screen reader reads it as the key rather than as part
// of the name. The key is in force only while the menu has the keyboard: the
// frame's own keys (the accelerator table) are what make it work elsewhere.

class QAction;
class QMenu;
class QString;

QAction* AfxAddMenuItem(QMenu* menu, const QString& text);
