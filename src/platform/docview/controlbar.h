#pragma once
// A bar along an edge of a frame: toolbars and the status bar. The frame
// keeps its bars in the order of their creation.

#include "platform/window/wnd.h"

class CFrameWnd;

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
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }

    // Runs update-UI for the bar's items through the target's command route.
    virtual void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) = 0;

protected:
    CControlBar();
    // Registers the bar with its frame; called by Create of the bar classes.
    void AttachToFrame(CWnd* pParentWnd, QWidget* widget, DWORD dwStyle, UINT nID);
    void OnWidgetDestroyed() override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    friend class CFrameWnd;

    DECLARE_MESSAGE_MAP()
};
