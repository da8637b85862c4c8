#pragma once
// The program's main window: menu bar, two toolbars side by side, the star
// windows and a status bar with the key indicators.

#include "platform/docview/mdiframewnd.h"
#include "platform/docview/statusbar.h"
#include "platform/docview/toolbar.h"

class CMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // Test support: the bars.
    CToolBar& GetToolBar() { return m_wndToolBar; }
    CToolBar& GetToolBar2() { return m_wndToolBar2; }
    CStatusBar& GetStatusBar() { return m_wndStatusBar; }

protected:
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    CToolBar m_wndToolBar2;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnViewToolbar2();
    void OnUpdateViewToolbar2(CCmdUI* pCmdUI);

private:
    void DockControlBarBeside(CToolBar* pBar, CToolBar* pNeighbour);

    DECLARE_MESSAGE_MAP()
};
