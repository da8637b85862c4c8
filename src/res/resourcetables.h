#pragma once
// Zelvi's menus, shortcut keys, toolbars, pictures, dialogs, strings and
// version, as the framework reads them. main() registers them with
// AfxSetResourceTables(&ZelviResources()) before any window is made.

#include "platform/resources/restypes.h"

const ResourceTables& ZelviResources();
