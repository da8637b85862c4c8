#pragma once
// Message maps and command routing.
//
// Each class lists the messages and commands it answers in a static table
// (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP); a lookup walks the class's table,
// then its base class's. Entries hold a small captureless thunk that casts
// the target back to the class that wrote the entry and calls the handler.

#include "platform/core/object.h"

class CCmdTarget;
class CCmdUI;
class CDC;
struct CREATESTRUCT;

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

using AfxThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // window message, or WM_COMMAND
    int nCode;     // for WM_COMMAND: CN_COMMAND or CN_UPDATE_COMMAND_UI
    UINT nID;      // command id (the first of a range), 0 for window messages
    UINT nLastID;  // the last command id of the entry's range
    AfxThunk pfn;  // null ends the table; gets the command id as wParam
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Finds the entry for a message or command in a map and its base maps.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, int code, UINT id);

// Handed as pExtra with CN_COMMAND to ask whether a handler exists without
// running it.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Runs the handler of command nID (CN_COMMAND) or its update-UI handler
    // (CN_UPDATE_COMMAND_UI, pExtra is the CCmdUI). TRUE when one was found.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra);

    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    CCmdTarget() = default;
};

// State of one menu item or toolbar button while its update-UI runs.
class CCmdUI
{
public:
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetText(const char* text);
    void ContinueRouting() { m_bContinueRouting = true; }

    // Asks the target's route for the state; with no handler anywhere the
    // item is disabled when bDisableIfNoHandler is set.
    BOOL DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHandler);
};

#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
                                                                                                   \
public:                                                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                              \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass [[maybe_unused]] = baseClass;                                           \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, nullptr                                                                        \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};  \
    return &messageMap;                                                                            \
    }

#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {    \
         static_cast<ThisClass*>(p)->memberFxn();                                                  \
         return 0;                                                                                 \
     }},

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id),                                         \
     [](CCmdTarget* p, WPARAM, LPARAM l) -> LRESULT {                                              \
         static_cast<ThisClass*>(p)->memberFxn(reinterpret_cast<CCmdUI*>(l));                      \
         return 0;                                                                                 \
     }},

// A command range: one handler for the ids idFirst..idLast, told which one ran.
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn)                                               \
    {WM_COMMAND, CN_COMMAND, UINT(idFirst), UINT(idLast),                                          \
     [](CCmdTarget* p, WPARAM w, LPARAM) -> LRESULT {                                              \
         static_cast<ThisClass*>(p)->memberFxn(UINT(w));                                           \
         return 0;                                                                                 \
     }},

// Any window message, to a handler LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                             \
    {UINT(message), 0, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                    \
         return static_cast<ThisClass*>(p)->memberFxn(w, l);                                       \
     }},

#define ON_WM_CREATE()                                                                             \
    {WM_CREATE, 0, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM l) -> LRESULT {                          \
         return static_cast<ThisClass*>(p)->OnCreate(reinterpret_cast<CREATESTRUCT*>(l));          \
     }},

#define ON_WM_DESTROY()                                                                            \
    {WM_DESTROY, 0, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                           \
         static_cast<ThisClass*>(p)->OnDestroy();                                                  \
         return 0;                                                                                 \
     }},

#define ON_WM_CLOSE()                                                                              \
    {WM_CLOSE, 0, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                             \
         static_cast<ThisClass*>(p)->OnClose();                                                    \
         return 0;                                                                                 \
     }},

#define ON_WM_PAINT()                                                                              \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* p, WPARAM, LPARAM) -> LRESULT {                             \
         static_cast<ThisClass*>(p)->OnPaint();                                                    \
         return 0;                                                                                 \
     }},

#define ON_WM_TIMER()                                                                              \
    {WM_TIMER, 0, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM) -> LRESULT {                           \
         static_cast<ThisClass*>(p)->OnTimer(UINT(w));                                             \
         return 0;                                                                                 \
     }},

#define ON_WM_ERASEBKGND()                                                                         \
    {WM_ERASEBKGND, 0, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM) -> LRESULT {                      \
         return static_cast<ThisClass*>(p)->OnEraseBkgnd(reinterpret_cast<CDC*>(w));               \
     }},

// Mouse messages carry the key flags in wParam and the client position in
// lParam (x in the low word, y in the high word, both signed).
#define ON_WM_MOUSE_(msg, memberFxn)                                                               \
    {msg, 0, 0, 0, [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT {                              \
         static_cast<ThisClass*>(p)->memberFxn(                                                    \
             UINT(w),                                                                              \
             CPoint(LONG(std::int16_t(l & 0xFFFF)), LONG(std::int16_t((l >> 16) & 0xFFFF))));      \
         return 0;                                                                                 \
     }},
#define ON_WM_LBUTTONDBLCLK() ON_WM_MOUSE_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDBLCLK() ON_WM_MOUSE_(WM_RBUTTONDBLCLK, OnRButtonDblClk)

constexpr LPARAM MAKELPARAM_POINT(int x, int y)
{
    return LPARAM(DWORD(WORD(std::int16_t(x))) | (DWORD(WORD(std::int16_t(y))) << 16));
}
