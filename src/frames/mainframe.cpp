/*
 * Builds the main window's bars and lets the user switch the second toolbar on and off. Creation
 * runs in a fixed order: the base frame, the three bars with their resources, their styles, and
 * docking last, since the second toolbar is placed by where the first one ended up. The toggle
 * keeps no flag; the command and its menu check both read the bar's own visibility.
 */
#include "frames/mainframe.h"

#include "res/resource.h"

namespace {

// The status bar's panes, left to right: messages, then the key indicators.
const UINT indicators[] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_VIEW_TOOLBAR2, OnViewToolbar2)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR2, OnUpdateViewToolbar2)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    return CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The base class sets up first; -1 from any step here makes window creation fail.
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndToolBar2.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar2.LoadToolBar(IDR_ZELVITYPE))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, int(sizeof(indicators) / sizeof(UINT))))
        return -1;

    // The names that a floating toolbar's small frame shows, as the View menu calls them.
    m_wndToolBar.SetWindowText(QStringLiteral("Toolbar"));
    m_wndToolBar2.SetWindowText(QStringLiteral("Toolbar II"));

    // OR-ing into the current style keeps its alignment bits, which DockControlBarBeside reads
    // later.
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY |
                             CBRS_SIZE_DYNAMIC);
    m_wndToolBar2.SetBarStyle(m_wndToolBar2.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY |
                              CBRS_SIZE_DYNAMIC);

    // Docking is enabled on both the bars and the frame before either bar is docked.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndToolBar2.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBarBeside(&m_wndToolBar2, &m_wndToolBar);
    return 0;
}

void CMainFrame::DockControlBarBeside(CToolBar* pBar, CToolBar* pNeighbour)
{
    // Lay out first, so that the neighbour stands where it is docked.
    RecalcLayout(TRUE);
    CRect rect;
    pNeighbour->GetWindowRect(&rect);
    // Same row, one pixel further right: a neighbour at left 0, right 200 gives 1 and 201, so the
    // requested place starts after the neighbour's.
    rect.OffsetRect(1, 0);
    const DWORD style = pNeighbour->GetBarStyle();
    // Stays 0 when the neighbour's style has no alignment bit.
    UINT dockBar = 0;
    if (style & CBRS_ALIGN_TOP)
        dockBar = AFX_IDW_DOCKBAR_TOP;
    else if (style & CBRS_ALIGN_BOTTOM)
        dockBar = AFX_IDW_DOCKBAR_BOTTOM;
    else if (style & CBRS_ALIGN_LEFT)
        dockBar = AFX_IDW_DOCKBAR_LEFT;
    else if (style & CBRS_ALIGN_RIGHT)
        dockBar = AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(pBar, dockBar, &rect);
}

void CMainFrame::OnViewToolbar2()
{
    if (m_wndToolBar2.IsWindowVisible())
        m_wndToolBar2.ShowWindow(SW_HIDE);
    else
        m_wndToolBar2.ShowWindow(SW_SHOW);
}

void CMainFrame::OnUpdateViewToolbar2(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndToolBar2.IsWindowVisible());
}
