#pragma once
// Lookup of the resources the program registered at start-up.

#include "platform/resources/restypes.h"

#include <QIcon>
#include <QString>
#include <QStringList>

void AfxSetResourceTables(const ResourceTables* tables);
const ResourceTables* AfxGetResourceTables();

// The string with this id; false (and an empty text) when there is none.
bool AfxLoadString(UINT id, QString& text);
QString AfxLoadString(UINT id);

const MenuDef* AfxFindMenu(UINT id);
const AcceleratorTableDef* AfxFindAccelerators(UINT id);
const ToolbarLayoutDef* AfxFindToolbar(UINT id);
const DialogTemplateDef* AfxFindDialog(UINT id);
// Path of a bitmap or icon in the Qt resource system; empty when missing.
QString AfxFindBitmapPath(UINT id);
QString AfxFindIconPath(UINT id);
// Every picture file of an icon: the icon file itself, then the larger
// pictures kept beside it in a folder of the same name (":/res/icon128.ico"
// -> ":/res/icon128/*.png"). Empty when the icon is missing.
QStringList AfxFindIconFiles(UINT id);
// The icon with all those pictures, so that each size is drawn from its
// own picture rather than scaled; null when the icon is missing.
QIcon AfxLoadIconSet(UINT id);

// Replaces %1, %2 by the arguments, as the framework's message formatting does.
QString AfxFormatString1(UINT id, const QString& arg1);
QString AfxFormatString2(UINT id, const QString& arg1, const QString& arg2);

// The parts of a command's string: the status-bar prompt before the first
// newline, the tool tip after it (up to the next newline, at most 79
// characters). Both empty when the command has no string.
QString AfxGetCommandPrompt(UINT nID);
QString AfxGetCommandToolTip(UINT nID);
// The text of the first menu item that sends the command, as it reads: no
// access-key marks, no shortcut after a tab. Empty when no menu has it.
QString AfxGetCommandMenuText(UINT nID);
