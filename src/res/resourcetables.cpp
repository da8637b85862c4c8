/*
 * Holds the program's menus, accelerators, toolbars, pictures, texts, dialogs and version data as
 * constant tables, handed out together by ZelviResources. The tables refer to each other by number
 * only: a resource set id such as IDR_MAINFRAME picks a menu, toolbar, bitmap and icon, and a
 * command id links a menu item with its toolbar button, key and prompt. The compiler does not
 * check these links, so a new command has to be entered in each table where it should appear.
 * Toolbars also state their own entry count: the star toolbar's 16 is 12 buttons and 4 separators,
 * and must change with them.
 */
#include "res/resourcetables.h"

#include "res/resource.h"

namespace {

using K = MenuItemDef;
// Opens a submenu in a flat list; the entries that follow belong to it until its matching end().
// Popups nest: in kStarMenu "&Stars" opens level 1 and "&Color" level 2, the end() after "&Blue"
// returns to level 1, and the one after "&Pause" closes "&Stars". The id is 0 because a popup
// sends no command itself.
constexpr K popup(const char* text)
{
    return {K::Popup, text, 0};
}
// An entry that sends a command. The ampersand marks the letter that selects it, and what follows
// the tab is only shown: the key itself works through kAccelerators, so both must be changed
// together. That table also has keys, such as Ctrl+O and Ctrl+S, for commands that neither menu
// lists.
constexpr K item(const char* text, UINT id)
{
    return {K::Command, text, id};
}
// A dividing line, with neither text nor command; the null text means that code walking a menu has
// to look at the kind before the text.
constexpr K separator()
{
    return {K::Separator, nullptr, 0};
}
// Closes the innermost open popup. It differs from a separator in its kind alone. Each popup needs
// exactly one: with one missing, the menus after it would become submenus of the one left open.
constexpr K end()
{
    return {K::End, nullptr, 0};
}

// The main window's menu while no star window is open.
constexpr MenuItemDef kMainMenu[] = {
    popup("&File"),
    item("&New\tCtrl+N", ID_FILE_NEW),
    separator(),
    item("E&xit", ID_APP_EXIT),
    end(),
    popup("&View"),
    item("&Toolbar", ID_VIEW_TOOLBAR),
    item("&Status Bar", ID_VIEW_STATUS_BAR),
    end(),
    popup("&Help"), // left-aligned like the others
    item("&About Zelvi...", ID_APP_ABOUT),
    end(),
};

// The menu while a star window is active; "&Window" also gets the list of
// open star windows at run time.
constexpr MenuItemDef kStarMenu[] = {
    popup("&File"),
    item("&New\tCtrl+N", ID_FILE_NEW),
    item("&Close", ID_FILE_CLOSE),
    separator(),
    item("E&xit", ID_APP_EXIT),
    end(),
    popup("&View"),
    item("&Toolbar", ID_VIEW_TOOLBAR),
    item("Toolbar II", ID_VIEW_TOOLBAR2),
    item("&Status Bar", ID_VIEW_STATUS_BAR),
    end(),
    popup("&Stars"),
    popup("&Color"),
    item("&None", ID_COLOR_NONE),
    separator(),
    item("&Red", ID_COLOR_RED),
    item("&Green", ID_COLOR_GREEN),
    item("&Blue", ID_COLOR_BLUE),
    end(),
    item("&Density...", ID_STARS_DENSITY),
    item("&Velocity...", ID_STARS_VELOCITY),
    item("&Reverse", ID_STARS_REVERSE),
    item("Vertical", ID_STARS_VERTICAL),
    item("Smooth", ID_STARS_SMOOTH),
    popup("Restart"),
    item("Horizontal", ID_RESTART_HORIZONTAL),
    item("Vertical", ID_RESTART_VERTICAL),
    end(),
    item("&Pause", ID_STARS_PAUSE),
    end(),
    popup("&Window"),
    item("&New Window", ID_WINDOW_NEW),
    item("&Cascade", ID_WINDOW_CASCADE),
    item("&Tile", ID_WINDOW_TILE_HORZ),
    item("&Arrange Icons", ID_WINDOW_ARRANGE),
    end(),
    popup("&Help"),
    item("&About Zelvi...", ID_APP_ABOUT),
    end(),
};

// The same two ids select the toolbar, bitmap and icon further down, so that a window finds its
// whole set under one number. The accelerators are the exception, with an entry for IDR_MAINFRAME
// only.
constexpr MenuDef kMenus[] = {
    {IDR_MAINFRAME, kMainMenu},
    {IDR_ZELVITYPE, kStarMenu},
};

// One table for every state: there is none for the star windows.
// clang-format off
constexpr AccelDef kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};
// clang-format on

constexpr AcceleratorTableDef kAcceleratorTables[] = {
    {IDR_MAINFRAME, kAccelerators},
};

// Version, image width and height, entry count, entries (0: separator).
constexpr WORD kMainToolbar[] = {1, 16, 15, 2, ID_FILE_NEW, ID_APP_ABOUT};
// clang-format off
constexpr WORD kStarToolbar[] = {
    1, 16, 15, 16,
    ID_COLOR_NONE, ID_COLOR_RED, ID_COLOR_GREEN, ID_COLOR_BLUE, 0,
    ID_STARS_DENSITY, ID_STARS_VELOCITY, 0,
    ID_STARS_REVERSE, ID_STARS_VERTICAL, ID_STARS_SMOOTH, 0,
    ID_RESTART_VERTICAL, ID_RESTART_HORIZONTAL, 0, // vertical first, unlike the menu
    ID_STARS_PAUSE,
};
// clang-format on

constexpr ToolbarLayoutDef kToolbars[] = {
    {IDR_MAINFRAME, kMainToolbar},
    {IDR_ZELVITYPE, kStarToolbar},
};

// Drawn by tools/make_pictures.py.
constexpr BinaryResourceDef kBitmaps[] = {
    {IDR_MAINFRAME, ":/res/toolbar128.bmp"},
    {IDR_ZELVITYPE, ":/res/toolbar129.bmp"},
};

// The leading colon makes these paths into Qt's resource system, so the files have to be built
// into the program under exactly these names. A wrong path shows up only at run time. The
// IDR_MAINFRAME icon is also the one that the about box names in kAboutItems.
constexpr BinaryResourceDef kIcons[] = {
    {IDR_MAINFRAME, ":/res/icon128.ico"}, // the program
    {IDR_ZELVITYPE, ":/res/icon129.ico"}, // its documents
};

// In a command's text the part before the newline is the prompt and the part after it the tool
// tip. The IDR_ZELVITYPE text packs seven fields divided by newlines, told apart by position
// alone: the first is empty, yet its newline must stay or all the others would move up by one. In
// messages, %1 and %2 mark the places for values such as a file name or the limits of a range, and
// have to survive any rewording.
constexpr StringDef kStrings[] = {
    // The program's own.
    {IDR_MAINFRAME, "Zelvi"},
    {IDR_ZELVITYPE, "\nZelvi\nZelvi\nZelvi Files (*.zlv)\n.zlv\nZelvi.Document\nZelvi Document"},
    {ID_STARS_REVERSE, "Reverse the direction of the stars\nReverse"},
    {ID_COLOR_NONE, "Turn color off\nNone"},
    {ID_COLOR_RED, "Set the star color to red\nRed"},
    {ID_COLOR_GREEN, "Set the star color to green\nGreen"},
    {ID_COLOR_BLUE, "Set the star color to blue\nBlue"},
    {ID_STARS_DENSITY, "Sets the number of stars to use\nDensity"},
    {ID_STARS_PAUSE, "Pause the star display\nPause"},
    {ID_STARS_EXPLODE, "Explode the stars\nExplode"},
    {ID_STARS_VELOCITY, "Sets the velocity of the stars\nVelocity"},
    // A backslash, not a newline: the whole text is the prompt and there is no tool tip.
    {ID_STARS_SMOOTH, "Draw the movement of the stars smooth\\Smooth"},
    {ID_STARS_VERTICAL, "Draw the stars along the vertical axis\nVertical"},
    {ID_RESTART_HORIZONTAL, "Restart the stars horizontally\nRestart Horizontal"},
    {ID_RESTART_VERTICAL, "Restart the stars vertically\nRestart Vertical"},
    // ID_VIEW_TOOLBAR2 has no string: its prompt is empty.

    // The framework's: application name, idle prompt, indicators.
    {AFX_IDS_APP_TITLE, "Zelvi"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_USAGE_SUMMARY, "Opens FILE in a new star window, or a new untitled one without FILE."},
    {59136, "EXT"},
    {59137, "CAP"},  // ID_INDICATOR_CAPS
    {59138, "NUM"},  // ID_INDICATOR_NUM
    {59139, "SCRL"}, // ID_INDICATOR_SCRL
    {59140, "OVR"},
    {59141, "REC"},

    // Prompts of the standard commands.
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},

    // System menu prompts.
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
    {AFX_IDS_MDICHILD, "Activate this window"},

    // File dialogs and names.
    {AFX_IDS_OPENFILE, "Open"},
    {AFX_IDS_SAVEFILE, "Save As"},
    {AFX_IDS_ALLFILTER, "All Files (*.*)"},
    {AFX_IDS_UNTITLED, "Untitled"},
    {AFX_IDS_UNNAMED_FILE, "an unnamed file"},
    {AFX_IDS_HIDE, "&Hide"},

    // General failures.
    {61472, "No error message is available."},
    {61473, "An unsupported operation was attempted."},
    {61474, "A required resource was unavailable."},
    {61475, "Out of memory."},
    {61476, "An unknown error has occurred."},

    // Document and file operations, validation.
    {AFX_IDP_INVALID_FILENAME, "Invalid filename."},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
    {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "Failed to create empty document."},
    {AFX_IDP_FILE_TOO_LARGE, "The file is too large to open."},
    {61704, "Internal application error."},
    {61705, "Command failed."},
    {61706, "Insufficient memory to perform operation."},
    {AFX_IDP_UNREG_DONE,
     "System registry entries have been removed and the INI file (if any) was deleted."},
    {AFX_IDP_UNREG_FAILURE, "Some entries could not be removed:\n%1"},
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_FAILED_INVALID_FORMAT, "Unexpected file format."},
    {AFX_IDP_FAILED_INVALID_PATH,
     "%1\nCannot find this file.\nPlease verify that the correct path and file name are given."},
    {AFX_IDP_FAILED_DISK_FULL, "Destination disk drive is full."},
    {AFX_IDP_FAILED_ACCESS_READ, "Unable to read from %1, it is opened by someone else."},
    {AFX_IDP_FAILED_ACCESS_WRITE,
     "Unable to write to %1, it is read-only or opened by someone else."},
    {AFX_IDP_FAILED_IO_ERROR_READ, "An unexpected error occurred while reading %1."},
    {AFX_IDP_FAILED_IO_ERROR_WRITE, "An unexpected error occurred while writing %1."},

    // File errors.
    {AFX_IDP_FILE_NONE, "No error occurred."},
    {AFX_IDP_FILE_GENERIC, "An unknown error occurred while accessing %1."},
    {AFX_IDP_FILE_NOT_FOUND, "%1 was not found."},
    {AFX_IDP_FILE_BAD_PATH, "%1 contains an invalid path."},
    {AFX_IDP_FILE_TOO_MANY_OPEN, "%1 could not be opened because there are too many open files."},
    {AFX_IDP_FILE_ACCESS_DENIED, "Access to %1 was denied."},
    {AFX_IDP_FILE_INVALID_FILE, "An invalid file handle was associated with %1."},
    {AFX_IDP_FILE_REMOVE_CURRENT, "%1 could not be removed because it is the current directory."},
    {AFX_IDP_FILE_DIR_FULL, "%1 could not be created because the directory is full."},
    {AFX_IDP_FILE_BAD_SEEK, "Seek failed on %1"},
    {AFX_IDP_FILE_HARD_IO, "A hardware I/O error was reported while accessing %1."},
    {AFX_IDP_FILE_SHARING, "A sharing violation occurred while accessing %1."},
    {AFX_IDP_FILE_LOCKING, "A locking violation occurred while accessing %1."},
    {AFX_IDP_FILE_DISKFULL, "Disk full while accessing %1."},
    {AFX_IDP_FILE_EOF, "An attempt was made to access %1 past its end."},
    {AFX_IDP_FILE_NOT_REGULAR, "%1 is not a regular file."},

    // Archive errors.
    {61872, "No error occurred."},
    {61873, "An unknown error occurred while accessing %1."},
    {61874, "An attempt was made to write to the reading %1."},
    {61875, "An attempt was made to access %1 past its end."},
    {61876, "An attempt was made to read from the writing %1."},
    {61877, "%1 has a bad format."},
    {61878, "%1 contained an unexpected object."},
    {61879, "%1 contains an incorrect schema."},

    {61888, "pixels"},
};

// Shared by the three dialogs. DS_SETFONT declares that the template names a font, which is why
// each entry of kDialogs also gives a size and kFont.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The base of every control's style. Without WS_VISIBLE a control would be created hidden.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Win32 dialog templates measure positions and sizes in units derived from the dialog's font, not
// in pixels, so another face or size would rescale the layouts below.
constexpr const char* kFont = "MS Sans Serif";
using C = ControlClass;

// The four numbers after the text are x, y, width and height. The icon ends at 7 + 21 = 28 and the
// text column starts at 39; the OK button ends at 157 + 50 = 207, which leaves a margin of 7 in
// the dialog's width of 214. An id of -1 marks controls that no code needs to look up, so several
// may share it. The icon's text is empty because its picture comes from the resource id in the
// last field.
constexpr DialogItemDef kAboutItems[] = {
    {C::Static, -1, "", 7, 10, 21, 20, kChild | SS_ICON, IDR_MAINFRAME},
    {C::Static, -1, "Zelvi Version 1.0", 39, 7, 68, 8, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {C::Static, -1, "Copyright (C) 2026", 39, 16, 59, 8, kChild | SS_LEFT | WS_GROUP},
    {C::Button, IDOK, "OK", 157, 13, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {C::Static, -1, "An animated star field", 39, 25, 106, 8, kChild | SS_LEFT | WS_GROUP},
};

// UDS_AUTOBUDDY takes the control just before the spin button as its partner, so each UpDown entry
// must directly follow its Edit. UDS_SETBUDDYINT writes the value into that edit field, and
// UDS_ARROWKEYS lets the up and down keys change it. UDS_ALIGNRIGHT moves the button to the
// field's right edge, so the x of 97 in the tables, in the middle of a field from 39 to 179, is
// not where it ends up.
constexpr DWORD kSpinStyle =
    kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

// Any characters may be typed (no ES_NUMBER): validation on OK reports bad input.
constexpr DialogItemDef kDensityItems[] = {
    {C::Static, -1, "Density", 7, 7, 24, 8, kChild | WS_GROUP | SS_LEFT},
    {C::Edit, IDC_DENSITY, "", 39, 7, 140, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {C::UpDown, IDC_DENSITY_SPIN, "Spin1", 97, 15, 11, 14, kSpinStyle},
    {C::Button, IDOK, "OK", 7, 26, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {C::Button, IDCANCEL, "Cancel", 129, 26, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

// Matches kDensityItems but for the ids, the label and the label's width, so a change of layout
// belongs in both. The edit field and the Cancel button both end at 179, 7 short of the width of
// 186, and the buttons end at 26 + 14 = 40, 7 short of the height of 47. The spin button has no
// WS_TABSTOP: Tab goes from the field to OK and then to Cancel.
constexpr DialogItemDef kVelocityItems[] = {
    {C::Static, -1, "Velocity", 7, 7, 26, 8, kChild | WS_GROUP | SS_LEFT},
    {C::Edit, IDC_VELOCITY, "", 39, 7, 140, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {C::UpDown, IDC_VELOCITY_SPIN, "Spin1", 97, 15, 11, 14, kSpinStyle},
    {C::Button, IDOK, "OK", 7, 26, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {C::Button, IDCANCEL, "Cancel", 129, 26, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
};

// The size in each row has to enclose the items it names, as nothing here works it out from them.
// The 8 before kFont is the font's size.
constexpr DialogTemplateDef kDialogs[] = {
    {IDD_ABOUTBOX, "About Zelvi", 0, 0, 214, 39, kDialogStyle, 0, 8, kFont, kAboutItems},
    {IDD_DENSITY, "Star Density", 0, 0, 186, 47, kDialogStyle, 0, 8, kFont, kDensityItems},
    {IDD_VELOCITY, "Star Velocity", 0, 0, 186, 47, kDialogStyle, 0, 8, kFont, kVelocityItems},
};

// These entries borrow the string table's type, but their id is 0 throughout and identifies
// nothing: the name before the equals sign does. The name must therefore be unique and keep its
// spelling.
constexpr StringDef kVersionValues[] = {
    {0, "CompanyName=The Zelvi developers"},
    {0, "FileDescription=Zelvi"},
    {0, "FileVersion=1, 0, 0, 1"},
    {0, "InternalName=Zelvi"},
    {0, "LegalCopyright=Copyright (C) 2026 the Zelvi developers"},
    {0, "OriginalFilename=zelvi"},
    {0, "ProductName=Zelvi"},
    {0, "ProductVersion=1, 0, 0, 1"},
};

// The numbers repeat the FileVersion and ProductVersion texts above, and the about box has its own
// "Version 1.0" in kAboutItems. Nothing ties the three together, so a new version has to be
// entered in each of them.
constexpr VersionInfoDef kVersion = {{1, 0, 0, 1}, {1, 0, 0, 1}, kVersionValues};

// Filled by position, so the order must follow the members of ResourceTables. The tables it refers
// to have static storage and stay valid for as long as the program runs.
constexpr ResourceTables kTables = {
    kMenus, kAcceleratorTables, kToolbars, kBitmaps, kIcons, kStrings, kDialogs, &kVersion,
};

} // namespace

// The only way to these tables from outside, as everything else here is local to the file. The
// returned object is a compile-time constant, so it can be read even while other static objects
// are still being set up, and the caller must not free it.
const ResourceTables& ZelviResources()
{
    return kTables;
}
