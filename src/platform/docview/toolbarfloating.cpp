// CToolBar, continued: floating in a small frame of its own. The bar
// itself is in toolbar.cpp.

#include "platform/docview/toolbar.h"

#include "platform/docview/framewnd.h"
#include "platform/docview/minidockframe.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

namespace {

// Gives 0 when the bar lies in none of the four areas; DockBack then hands that 0 on to
// DockControlBar.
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
    // The small frame is kept for reuse after docking back, so its existence alone does not mean
    // that the bar floats.
    return m_pMiniFrame && m_pMiniFrame->IsHolding();
}

void CToolBar::ShowFloatingFrame(BOOL bShow)
{
    if (IsFloating())
        m_pMiniFrame->setVisible(bShow);
}

void CToolBar::WatchFloating()
{
    QToolBar* toolBar = GetToolBarCtrl();
    if (!toolBar)
        return;
    // The watcher must exist by now. Through this filter a press on the bar reaches
    // RememberDockedPlace before a drag can move it.
    toolBar->installEventFilter(m_pWatcher);
    // With the watcher as context the connection ends when the destructor deletes it, so the
    // lambda never runs on a dead bar.
    QObject::connect(toolBar, &QToolBar::topLevelChanged, m_pWatcher, [this](bool floating) {
        if (floating)
            AdoptWhenDropped();
    });
}

void CToolBar::RememberDockedPlace()
{
    QToolBar* toolBar = GetToolBarCtrl();
    auto* mainWindow = toolBar ? qobject_cast<QMainWindow*>(toolBar->parentWidget()) : nullptr;
    // A floating bar has no docked place; the one remembered before stays valid.
    if (!mainWindow || toolBar->isFloating())
        return;
    RECT rect;
    GetWindowRect(&rect);
    // RECT excludes its right and bottom edges, QRect includes them: left 10 and right 110 become
    // 10 to 109, still 100 wide.
    m_rectDocked = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    m_nDockBarDocked = DockBarOfArea(mainWindow->toolBarArea(toolBar));
}

void CToolBar::AdoptWhenDropped()
{
    // Qt's drag ends when the button goes up; until then the bar may still
    // land on a dock.
    QToolBar* toolBar = GetToolBarCtrl();
    if (!toolBar || !toolBar->isFloating())
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // Looks again every 30 ms while a button is held; a bar back on a dock by then ends the
        // polling at the isFloating test.
        QTimer::singleShot(30, m_pWatcher, [this] { AdoptWhenDropped(); });
        return;
    }
    Adopt();
}

void CToolBar::Adopt()
{
    QToolBar* toolBar = GetToolBarCtrl();
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockSite);
    QMainWindow* mainWindow = frame ? frame->GetMainWindowWidget() : nullptr;
    if (!toolBar || !mainWindow)
        return;
    // Position and visibility are read first because removeToolBar takes the bar out of the layout
    // and hides it.
    const QPoint topLeft = toolBar->geometry().topLeft();
    const bool shown = !toolBar->isHidden();
    mainWindow->removeToolBar(toolBar);
    toolBar->setHidden(!shown);
    // Made on the first float only, or again if the QPointer was cleared by the frame's deletion.
    if (!m_pMiniFrame) {
        m_pMiniFrame = new CMiniDockFrame(mainWindow, toolBar);
        m_pMiniFrame->m_onDockBack = [this] { DockBack(); };
    }
    m_pMiniFrame->Float(topLeft);
}

void CToolBar::DockBack()
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pDockSite);
    if (!frame || !IsFloating())
        return;
    m_pMiniFrame->Release();
    // Invalid until a press has recorded a place; then only the dock bar id is passed on.
    if (m_rectDocked.isValid()) {
        CRect rect(m_rectDocked.left(), m_rectDocked.top(), m_rectDocked.right() + 1,
                   m_rectDocked.bottom() + 1);
        frame->DockControlBar(this, m_nDockBarDocked, &rect);
    } else {
        frame->DockControlBar(this, m_nDockBarDocked);
    }
}
