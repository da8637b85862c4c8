/*
 * Supplies the integer types, geometry structures and numeric constants of a Win32 and MFC style
 * framework. Colours and pairs of 16-bit values travel packed in a 32-bit word, with one function
 * to pack and others to take apart. The rectangle and point classes add constructors and
 * arithmetic to the plain structures but no data, so either form can stand for the other. Among
 * the constants, some are single bits to be combined, others are whole numbers to be compared, and
 * equal values recur in groups that are read in different contexts.
 */
#pragma once
// Basic types and constants of the window framework, with the values the
// program and its resources are written against. Nothing here includes Qt.

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using COLORREF = DWORD;
using LPCTSTR = const char*;

// BOOL is an int and can hold other non-zero values, so test it for zero or non-zero rather than
// comparing it with TRUE.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // Red sits in the lowest byte, the reverse of the usual RRGGBB notation: RGB(0x12, 0x34, 0x56)
    // gives 0x00563412. The top byte stays zero.
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    // From 0x00563412 the shift leaves 0x5634, and the mask cuts off the blue above the green:
    // 0x34.
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE((c >> 16) & 0xFF);
}

constexpr DWORD MAKELONG(WORD low, WORD high)
{
    // The high word is widened to an unsigned DWORD before the shift; as a plain WORD it would be
    // promoted to a signed int, and 0x8000 or more would reach the sign bit. MAKELONG(1, 2) gives
    // 0x00020001.
    return DWORD(low) | (DWORD(high) << 16);
}
constexpr WORD LOWORD(DWORD v)
{
    // The result is unsigned: a coordinate of -1 packed as 0xFFFF comes back as 65535 unless the
    // caller casts it to a signed 16-bit type.
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD v)
{
    return WORD(v >> 16);
}

// The right and bottom edges lie just outside the rectangle, so from 10 to 30 is 20 wide.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

class CPoint : public POINT
{
public:
    // Starts at zero, whereas a plain POINT declared without an initialiser holds indeterminate
    // values.
    CPoint() : POINT{0, 0} {}
    CPoint(LONG x0, LONG y0) : POINT{x0, y0} {}
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    // Not explicit, so a RECT can be handed straight to code that takes a CRect.
    CRect(const RECT& r) : RECT(r) {}
    // Edges are not put in order first: left 30 and right 10 give a width of -20.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    // Moves opposite edges by the same amount, which keeps the size: (0, 0, 10, 5) moved by 3 and
    // -2 becomes (3, -2, 13, 3).
    void OffsetRect(LONG dx, LONG dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // Lets a CRect be passed without & where a rectangle pointer is wanted. The pointer refers to
    // this object and is valid only while it lives.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// The same move for a plain RECT; r must point to a rectangle, as it is not tested for null.
inline void OffsetRect(RECT* r, LONG dx, LONG dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

// Window messages the program handles or sends.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
// Entries of ON_COMMAND and ON_UPDATE_COMMAND_UI both carry this message number and differ in
// their nCode.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;

// Show commands.
constexpr int SW_HIDE = 0;
// The show commands are numbers, not bits: 3 is a command of its own, not 1 and 2 together.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Device capabilities.
constexpr int RASTERCAPS = 38;
constexpr int RC_BITBLT = 1;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and cannot be tested with &; such a window is known by lacking both
// WS_POPUP and WS_CHILD.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, one of which is WS_BORDER. A test for a caption must compare the masked style with
// WS_CAPTION, since a mere border also gives a non-zero result.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// This bit and the next return below as WS_MINIMIZEBOX and WS_MAXIMIZEBOX: controls read them one
// way, framed windows the other.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Adds up to 0x00CF0000.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Lies in the low half of the style word, which the WS_ styles above leave free, so it can be
// combined with them as the call of LoadFrame does.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// Belongs in the separate extended style word; among the ordinary styles this bit would mean
// something else.
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Dialog, static, edit, button and up-down styles.
constexpr DWORD DS_SETFONT = 0x40;
// Low style bits are read by the kind of window: 0x80 is also SS_NOPREFIX, ES_AUTOHSCROLL and
// UDS_NOTHOUSANDS.
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
// Numbers from WM_USER up have a meaning only for the window class that defines them, so send
// these to up-down controls alone. This one is 0x0400 + 101 = 1125.
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;

// Dialog results and message box flags.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
// The button sets are numbers in the lowest hex digit: 3 contains the bit of MB_OKCANCEL but is a
// different set, so compare the whole digit.
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
// Icons need masking and then comparing, as 0x30 is also MB_ICONHAND and MB_ICONQUESTION together.
// MB_YESNO with MB_ICONEXCLAMATION is 0x34, and the mask leaves 0x30.
constexpr UINT MB_ICONMASK = 0x000000F0;

// Control bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
// The border goes on the edge facing the frame's middle: a bar at the top gets its line below,
// 0x2000 | 0x0800 = 0x2800.
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// Window identifiers of the frame's parts.
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;        // 59392
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;     // 59393
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;    // 59419
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;   // 59420
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;  // 59421
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E; // 59422
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Framework command identifiers.
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_NEW = 0xE100;          // 57600
constexpr UINT ID_FILE_OPEN = 0xE101;         // 57601
constexpr UINT ID_FILE_CLOSE = 0xE102;        // 57602
constexpr UINT ID_FILE_SAVE = 0xE103;         // 57603
constexpr UINT ID_FILE_SAVE_AS = 0xE104;      // 57604
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108; // 57608
// First of an inclusive range of sixteen ids, 0xE110 to 0xE11F. Keep it contiguous, so that an id
// less this one gives a place in the list.
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;    // 57616
constexpr UINT ID_FILE_MRU_LAST = 0xE11F;     // 57631
constexpr UINT ID_EDIT_COPY = 0xE122;         // 57634
constexpr UINT ID_EDIT_CUT = 0xE123;          // 57635
constexpr UINT ID_EDIT_PASTE = 0xE125;        // 57637
constexpr UINT ID_EDIT_UNDO = 0xE12B;         // 57643
constexpr UINT ID_WINDOW_NEW = 0xE130;        // 57648
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;    // 57649
constexpr UINT ID_WINDOW_CASCADE = 0xE132;    // 57650
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;  // 57651
constexpr UINT ID_APP_ABOUT = 0xE140;         // 57664
constexpr UINT ID_APP_EXIT = 0xE141;          // 57665
constexpr UINT ID_NEXT_PANE = 0xE150;         // 57680
constexpr UINT ID_PREV_PANE = 0xE151;         // 57681
constexpr UINT ID_INDICATOR_CAPS = 0xE701;    // 59137
constexpr UINT ID_INDICATOR_NUM = 0xE702;     // 59138
constexpr UINT ID_INDICATOR_SCRL = 0xE703;    // 59139
// Equal to AFX_IDW_TOOLBAR, as the next is to AFX_IDW_STATUS_BAR: the command that toggles a bar
// shares the number of the bar's window.
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;      // 59392
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;   // 59393
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;

// Framework strings.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;   // 57344
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001; // 57345
// What a start with or without FILE does, the line of --help under the usage.
constexpr UINT AFX_IDS_USAGE_SUMMARY = 0xE00F;         // 57359
constexpr UINT AFX_IDS_OPENFILE = 0xF000;              // 61440
constexpr UINT AFX_IDS_SAVEFILE = 0xF001;              // 61441
constexpr UINT AFX_IDS_ALLFILTER = 0xF002;             // 61442
constexpr UINT AFX_IDS_UNTITLED = 0xF003;              // 61443
constexpr UINT AFX_IDS_UNNAMED_FILE = 0xF006;          // 61446
constexpr UINT AFX_IDS_HIDE = 0xF011;                  // 61457
constexpr UINT AFX_IDP_INVALID_FILENAME = 0xF100;      // 61696
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF101;    // 61697
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 0xF102;    // 61698
constexpr UINT AFX_IDP_ASK_TO_SAVE = 0xF103;           // 61699
constexpr UINT AFX_IDP_FAILED_TO_CREATE_DOC = 0xF104;  // 61700
constexpr UINT AFX_IDP_FILE_TOO_LARGE = 0xF105;        // 61701
constexpr UINT AFX_IDP_UNREG_DONE = 0xF10B;            // 61707
constexpr UINT AFX_IDP_UNREG_FAILURE = 0xF10C;         // 61708
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;             // 61712
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF112;       // 61714
constexpr UINT AFX_IDP_FAILED_INVALID_FORMAT = 0xF120; // 61728
constexpr UINT AFX_IDP_FAILED_INVALID_PATH = 0xF121;   // 61729
constexpr UINT AFX_IDP_FAILED_DISK_FULL = 0xF122;      // 61730
constexpr UINT AFX_IDP_FAILED_ACCESS_READ = 0xF123;    // 61731
constexpr UINT AFX_IDP_FAILED_ACCESS_WRITE = 0xF124;   // 61732
constexpr UINT AFX_IDP_FAILED_IO_ERROR_READ = 0xF125;  // 61733
constexpr UINT AFX_IDP_FAILED_IO_ERROR_WRITE = 0xF126; // 61734
// From here the ids follow the order of MFC's CFileException causes, so base plus cause finds the
// message: disk full, cause 13, gives 0xF1AD. Inserting an id would shift the rest.
constexpr UINT AFX_IDP_FILE_NONE = 0xF1A0;             // 61856
constexpr UINT AFX_IDP_FILE_GENERIC = 0xF1A1;          // 61857
constexpr UINT AFX_IDP_FILE_NOT_FOUND = 0xF1A2;        // 61858
constexpr UINT AFX_IDP_FILE_BAD_PATH = 0xF1A3;         // 61859
constexpr UINT AFX_IDP_FILE_TOO_MANY_OPEN = 0xF1A4;    // 61860
constexpr UINT AFX_IDP_FILE_ACCESS_DENIED = 0xF1A5;    // 61861
constexpr UINT AFX_IDP_FILE_INVALID_FILE = 0xF1A6;     // 61862
constexpr UINT AFX_IDP_FILE_REMOVE_CURRENT = 0xF1A7;   // 61863
constexpr UINT AFX_IDP_FILE_DIR_FULL = 0xF1A8;         // 61864
constexpr UINT AFX_IDP_FILE_BAD_SEEK = 0xF1A9;         // 61865
constexpr UINT AFX_IDP_FILE_HARD_IO = 0xF1AA;          // 61866
constexpr UINT AFX_IDP_FILE_SHARING = 0xF1AB;          // 61867
constexpr UINT AFX_IDP_FILE_LOCKING = 0xF1AC;          // 61868
constexpr UINT AFX_IDP_FILE_DISKFULL = 0xF1AD;         // 61869
constexpr UINT AFX_IDP_FILE_EOF = 0xF1AE;              // 61870
// Comes after end of file, cause 14 and the last in MFC, so no MFC cause leads here.
constexpr UINT AFX_IDP_FILE_NOT_REGULAR = 0xF1AF;      // 61871
constexpr UINT AFX_IDS_MDICHILD = 0xEF1F;              // 61215
constexpr UINT AFX_IDS_SCSIZE = 0xEF00;                // 61184
constexpr UINT AFX_IDS_SCMOVE = 0xEF01;                // 61185
constexpr UINT AFX_IDS_SCMINIMIZE = 0xEF02;            // 61186
constexpr UINT AFX_IDS_SCMAXIMIZE = 0xEF03;            // 61187
constexpr UINT AFX_IDS_SCNEXTWINDOW = 0xEF04;          // 61188
constexpr UINT AFX_IDS_SCPREVWINDOW = 0xEF05;          // 61189
constexpr UINT AFX_IDS_SCCLOSE = 0xEF06;               // 61190
// The jump from 0xEF06 follows the Win32 system commands: SC_RESTORE is 0xF120, less 0xF000 and
// divided by 16 is 0x12, added to AFX_IDS_SCSIZE gives 0xEF12.
constexpr UINT AFX_IDS_SCRESTORE = 0xEF12;             // 61202
constexpr UINT AFX_IDS_SCTASKLIST = 0xEF13;            // 61203
