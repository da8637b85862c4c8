// CToolBar, continued: floating in a small frame of its own. The bar
// itself is in toolbar.cpp.

#include "platform/docview/toolbar.h"

#include "platform/docview/framewnd.h"
#include "platform/docview/minidockframe.h"

#include <QMainWindow>
#include <QToolBar>

namespace {

// Gives 0 for an area that is none of the four sides, such as the NoToolBarArea Qt reports for a
// toolbar its main window does not hold.
UINT DockBarOfArea(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::LeftToolBarArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightToolBarArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomToolBarArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::TopToolBarArea:
        return AFX_IDW_DOCKBAR_TOP;
    default:
        return 0;
    }
}

} // namespace

BOOL CToolBar::IsFloating() const
{
    // The frame is kept for the next float once made, so a non-null pointer alone does not mean
    // the bar is floating.
    return m_pMiniFrame && m_pMiniFrame->IsHolding();
}

void CToolBar::ShowFloatingFrame(BOOL bShow)
{
    if (IsFloating())
        m_pMiniFrame->setVisible(bShow);
}

void CToolBar::RememberDockedPlace()
{
    QToolBar* toolBar = GetToolBarCtrl();
    auto* mainWindow = toolBar ? qobject_cast<QMainWindow*>(toolBar->parentWidget()) : nullptr;
    // A floating bar leaves the record alone, so DockBack still finds the last docked place.
    if (!mainWindow || IsFloating())
        return;
    RECT rect;
    GetWindowRect(&rect);
    // RECT's right and bottom lie one past the edge, QRect's on it: left 10 and right 110 become
    // 10 and 109, still 100 wide. DockAt and DockBack add the 1 again.
    m_rectDocked = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    m_nDockBarDocked = DockBarOfArea(mainWindow->toolBarArea(toolBar));
}

void CToolBar::FloatAt(const QPoint& frameTopLeft)
{
    QToolBar* toolBar = GetToolBarCtrl();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockSite);
    QMainWindow* mainWindow = frame ? frame->GetMainWindowWidget() : nullptr;
    if (!toolBar || !mainWindow)
        return;
    if (IsFloating()) {
        m_pMiniFrame->move(frameTopLeft);
        return;
    }
    // Has to come before removeToolBar, after which the main window no longer knows the bar's
    // area.
    RememberDockedPlace();
    // removeToolBar hides the bar, so its own hidden flag is read first and put back afterwards.
    const bool shown = !toolBar->isHidden();
    mainWindow->removeToolBar(toolBar);
    toolBar->setHidden(!shown);
    if (!m_pMiniFrame) {
        m_pMiniFrame = new CMiniDockFrame(mainWindow, toolBar);
        m_pMiniFrame->m_onDockBack = [this] { DockBack(); };
        m_pMiniFrame->m_pDockContext = m_pDockContext.get();
    }
    // The caller names the frame's corner, as for move above; Float is given that point shifted by
    // ClientOffset.
    m_pMiniFrame->Float(frameTopLeft + CMiniDockFrame::ClientOffset());
    frame->RecalcLayout();
}

void CToolBar::DockAt(UINT nDockBarID, const QRect& rect)
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockSite);
    if (!frame)
        return;
    if (IsFloating())
        m_pMiniFrame->Release();
    const CRect place(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    frame->DockControlBar(this, nDockBarID, &place);
}

void CToolBar::DockBack()
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockSite);
    if (!frame || !IsFloating())
        return;
    m_pMiniFrame->Release();
    // QRect also counts an empty rectangle as invalid; the bar then goes to the remembered side
    // without a position.
    if (m_rectDocked.isValid()) {
        CRect rect(m_rectDocked.left(), m_rectDocked.top(), m_rectDocked.right() + 1,
                   m_rectDocked.bottom() + 1);
        frame->DockControlBar(this, m_nDockBarDocked, &rect);
    } else {
        frame->DockControlBar(this, m_nDockBarDocked);
    }
}
