/*
 * Ties a bar's widget to the frame that docks it, through messages carrying the bar's own pointer.
 * AttachToFrame announces the bar and remembers the frame only if it answers nonzero; the widget's
 * end or the destructor then announces the removal. The style is kept here, and its side is
 * refreshed on reading.
 */
#include "platform/docview/controlbar.h"

#include <QMainWindow>
#include <QToolBar>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    if (m_pDockSite)
        m_pDockSite->SendMessage(WM_REMOVECONTROLBAR, 0, reinterpret_cast<LPARAM>(this));
}

void CControlBar::AttachToFrame(CWnd* pParentWnd, QWidget* widget, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & ~(WS_CHILD | WS_VISIBLE);
    Attach(widget);
    SetDlgCtrlID(nID);
    m_pDockSite = nullptr;
    if (pParentWnd && pParentWnd->SendMessage(WM_ADDCONTROLBAR, 0, reinterpret_cast<LPARAM>(this)))
        m_pDockSite = pParentWnd;
    if (!(dwStyle & WS_VISIBLE))
        widget->hide();
}

void CControlBar::OnWidgetDestroyed()
{
    if (m_pDockSite)
        m_pDockSite->SendMessage(WM_REMOVECONTROLBAR, 0, reinterpret_cast<LPARAM>(this));
    // Cleared so that the destructor doesn't send the removal a second time.
    m_pDockSite = nullptr;
}

DWORD CControlBar::GetBarStyle()
{
    auto* toolBar = qobject_cast<QToolBar*>(GetSafeWidget());
    auto* mainWindow = toolBar ? qobject_cast<QMainWindow*>(toolBar->parentWidget()) : nullptr;
    // A floating bar, or one outside a main window, has no docked side to read, so the stored
    // style stands.
    if (!mainWindow || toolBar->isFloating())
        return m_dwStyle;
    // The user may have dragged the bar to another side since it was docked.
    DWORD align = 0;
    switch (mainWindow->toolBarArea(toolBar)) {
    case Qt::LeftToolBarArea:
        align = CBRS_ALIGN_LEFT;
        break;
    case Qt::RightToolBarArea:
        align = CBRS_ALIGN_RIGHT;
        break;
    case Qt::TopToolBarArea:
        align = CBRS_ALIGN_TOP;
        break;
    case Qt::BottomToolBarArea:
        align = CBRS_ALIGN_BOTTOM;
        break;
    default:
        return m_dwStyle;
    }
    // Only the side bits change: a bar dragged from top to left swaps CBRS_ALIGN_TOP for
    // CBRS_ALIGN_LEFT.
    m_dwStyle = (m_dwStyle & ~CBRS_ALIGN_ANY) | align;
    return m_dwStyle;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle & ~(WS_CHILD | WS_VISIBLE);
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
}
