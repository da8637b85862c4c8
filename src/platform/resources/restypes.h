#pragma once
// The shapes of the program's resources. The program defines its tables in
// res/ and hands them to the framework once at start-up (see resources.h).

#include "platform/core/windefs.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A menu is a flat list of items; a popup's children follow it, ended by
// an item of kind End. Texts carry '&' for the access key and '\t' before
// the shortcut, as the user reads them.
struct MenuItemDef
{
    enum Kind : std::uint8_t { Command, Separator, Popup, End };
    Kind kind;
    const char* text; // null for separators and End
    UINT id;          // command id; 0 for popups, separators, End
};

struct MenuDef
{
    UINT id;
    std::span<const MenuItemDef> items; // top-level popups, each followed by its children and End
};

// Accelerator entries by virtual-key code.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_F6 = 0x75;

struct AccelDef
{
    BYTE fVirt; // FVIRTKEY plus modifiers
    WORD key;   // virtual-key code ('N', VK_F6, ...)
    WORD cmd;
};

struct AcceleratorTableDef
{
    UINT id;
    std::span<const AccelDef> entries;
};

// A toolbar layout record as the resource stores it: 16-bit little-endian
// words: version (1), image width, image height, entry count, entries (a
// command id, or 0 for a separator).
struct ToolbarLayoutDef
{
    UINT id;
    std::span<const WORD> words;
};

// Binary resources (bitmaps, icons) are files in the Qt resource system.
struct BinaryResourceDef
{
    UINT id;
    const char* path; // e.g. ":/res/toolbar128.bmp"
};

struct StringDef
{
    UINT id;
    const char* text; // UTF-8; '\n' separates prompt and tool tip
};

// Dialog templates in dialog units, in template order.
enum class ControlClass : std::uint8_t { Static, Edit, Button, UpDown };

struct DialogItemDef
{
    ControlClass cls;
    int id; // -1 for none
    const char* text;
    short x, y, cx, cy;
    DWORD style;
    UINT iconId = 0; // static SS_ICON: the icon resource shown
};

struct DialogTemplateDef
{
    UINT id;
    const char* caption;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    int pointSize;
    const char* fontName;
    std::span<const DialogItemDef> items;
};

// Fixed-part values of the version resource.
constexpr DWORD VOS__WINDOWS32 = 0x00000004;
constexpr DWORD VFT_APP = 0x00000001;

struct VersionInfoDef
{
    WORD fileVersion[4];
    WORD productVersion[4];
    std::span<const StringDef> values; // ids unused; texts as "Key=Value"
    DWORD fileFlags = 0;
    DWORD fileOS = VOS__WINDOWS32;
    DWORD fileType = VFT_APP;
    const char* blockName = "040904b0"; // language and code page of the text block
    WORD translationLang = 0x0409;
    WORD translationCodePage = 1200;
};

struct ResourceTables
{
    std::span<const MenuDef> menus;
    std::span<const AcceleratorTableDef> accelerators;
    std::span<const ToolbarLayoutDef> toolbars;
    std::span<const BinaryResourceDef> bitmaps;
    std::span<const BinaryResourceDef> icons;
    std::span<const StringDef> strings;
    std::span<const DialogTemplateDef> dialogs;
    const VersionInfoDef* version = nullptr;
};
