#pragma once
// A bar along an edge of a frame: toolbars and the status bar. The frame
// keeps its bars in the order of their creation.

#include "platform/window/wnd.h"

// A bar knows its frame only as a window that answers these messages, so that
// the frame and its bars do not need each other's headers.
// To the frame: a bar docks in it or leaves it (lParam: the CControlBar*);
// TRUE when the window keeps bars.
constexpr UINT WM_ADDCONTROLBAR = 0x0370;
constexpr UINT WM_REMOVECONTROLBAR = 0x0371;
// To the frame: show the prompt of a command (wParam: its string id).
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
// WM_SETTEXT to the frame's message bar (the bar with id AFX_IDW_STATUS_BAR):
// show a text in its message pane (lParam: a const QString*).

class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;

    // The bar style; the alignment bits follow where the bar is docked now.
    virtual DWORD GetBarStyle();
    virtual void SetBarStyle(DWORD dwStyle);
    // The sides the bar may be docked on (CBRS_ALIGN_*); 0 keeps it in place.
    virtual void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockingStyle() const { return m_dwDockStyle; }
    CWnd* GetDockingFrame() const { return m_pDockSite; }

    // Runs update-UI for the bar's items through the target's command route.
    virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) = 0;

protected:
    CControlBar();
    // Registers the bar with its frame; called by Create of the bar classes.
    void AttachToFrame(CWnd* pParentWnd, QWidget* widget, DWORD dwStyle, UINT nID);
    void OnWidgetDestroyed() override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CWnd* m_pDockSite = nullptr;
    friend class CFrameWnd;

    DECLARE_MESSAGE_MAP()
};
