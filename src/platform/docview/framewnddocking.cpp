// CFrameWnd, continued: its control bars, docked in rows (columns on the left
// and right) along the edges of the main window, and the prompts they show.
// The frame's life cycle and routing are in framewnd.cpp, its menus and
// accelerators in framewndmenus.cpp.

#include "platform/docview/framewnd.h"

#include "platform/desktop/lockkeys.h"
#include "platform/docview/controlbar.h"
#include "platform/docview/toolbar.h"
#include "platform/resources/resources.h"

#include <QLayout>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <climits>

namespace {

// The bits are tested in a fixed order and the first match wins, so a style with both the left and
// right bits gives left. A style with no alignment bit goes to the top.
Qt::ToolBarArea AreaOfAlignment(DWORD style)
{
    if (style & CBRS_ALIGN_TOP)
        return Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

// A known dock bar ID overrides the bar's own style. Any other ID, including DockControlBar's
// default of 0, falls back to the alignment bits.
Qt::ToolBarArea AreaOfDockBar(UINT id, DWORD barStyle)
{
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightToolBarArea;
    default:
        return AreaOfAlignment(barStyle);
    }
}

bool IsHorizontalArea(Qt::ToolBarArea area)
{
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// The rows (columns on the left and right) of an area, from where the
// toolbars stand now.
std::vector<std::vector<QToolBar*>> RowsOf(QMainWindow* mw, Qt::ToolBarArea area)
{
    std::vector<QToolBar*> bars;
    // Floating bars are left out because they stand in no row. Hidden bars are kept, so a rebuild
    // of the area does not lose their place.
    for (QToolBar* tb : mw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!tb->isFloating() && mw->toolBarArea(tb) == area)
            bars.push_back(tb);
    const bool horizontal = IsHorizontalArea(area);
    auto cross = [&](QToolBar* tb) { return horizontal ? tb->y() : tb->x(); };
    auto along = [&](QToolBar* tb) { return horizontal ? tb->x() : tb->y(); };
    // Orders by row first, then by position within the row. The sort is stable, so bars at the
    // same position, for instance before a first layout, keep the order in which they were found.
    std::stable_sort(bars.begin(), bars.end(), [&](QToolBar* a, QToolBar* b) {
        return cross(a) != cross(b) ? cross(a) < cross(b) : along(a) < along(b);
    });
    std::vector<std::vector<QToolBar*>> rows;
    for (QToolBar* tb : bars) {
        // A different cross position starts a row, and so does an explicit break, which separates
        // bars whose positions are still equal. Bars at y 0, 0 and 26 with no break between the
        // first two give two rows, of two bars and one.
        if (rows.empty() || cross(rows.back().front()) != cross(tb) || mw->toolBarBreak(tb))
            rows.emplace_back();
        rows.back().push_back(tb);
    }
    return rows;
}

QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Where a bar goes for a rectangle in screen coordinates.
struct DockPlace
{
    // Equal to the number of rows when the new row goes after the last one.
    std::size_t row;
    std::size_t index; // in the row: after the bars that begin before the rectangle
    bool newRow;       // a row of its own, inserted at row
};

// The row that the rectangle's middle lies in (across the rows: the column
// on the left and right sides); between rows or beyond them, a new row
// there.
DockPlace PlaceOfRect(const std::vector<std::vector<QToolBar*>>& rows, bool horizontal,
                      const QRect& rect)
{
    // With rows at y 100 to 125 and 126 to 151, a middle at 130 falls in row 1, one at 90 makes a
    // new row 0, and one at 200 a new row 2.
    const int cross = horizontal ? rect.center().y() : rect.center().x();
    const int along = horizontal ? rect.left() : rect.top();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Each row must hold a bar: for an empty one lo would stay at INT_MAX and almost any
        // position would count as lying before it.
        int lo = INT_MAX;
        int hi = INT_MIN;
        for (QToolBar* bar : rows[r]) {
            const QRect box = GlobalRect(bar);
            lo = std::min(lo, horizontal ? box.top() : box.left());
            hi = std::max(hi, horizontal ? box.bottom() : box.right());
        }
        if (cross < lo)
            return {r, 0, true};
        if (cross > hi)
            continue;
        // For bars starting at 10, 80 and 200 and a rectangle starting at 100 this gives 2. A bar
        // starting exactly where the rectangle does ends up after it.
        std::size_t before = 0;
        for (QToolBar* bar : rows[r]) {
            const QRect box = GlobalRect(bar);
            if ((horizontal ? box.left() : box.top()) < along)
                ++before;
        }
        return {r, before, false};
    }
    return {rows.size(), 0, true};
}

void RebuildArea(QMainWindow* mw, Qt::ToolBarArea area,
                 const std::vector<std::vector<QToolBar*>>& rows)
{
    // Visibility is noted before any bar is added again and restored at the end, so regrouping
    // cannot change which bars show.
    std::vector<std::pair<QToolBar*, bool>> hidden;
    for (const auto& row : rows)
        for (QToolBar* tb : row)
            hidden.emplace_back(tb, tb->isHidden());
    // A fresh line first, so that re-adding never joins an old one.
    mw->addToolBarBreak(area);
    // Adding a toolbar the window already has moves it, so the order of these calls becomes the
    // order on screen. Row 0 uses the break made above; later rows bring their own.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            mw->addToolBarBreak(area);
        for (QToolBar* tb : rows[r])
            mw->addToolBar(area, tb);
    }
    for (const auto& [tb, wasHidden] : hidden)
        tb->setHidden(wasHidden);
}

} // namespace

// Control bars.

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar is listed once however often it is added. The list holds plain pointers, and removing
    // a bar does not delete it.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) ==
        m_listControlBars.end())
        m_listControlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    std::erase(m_listControlBars, pBar);
}

LRESULT CFrameWnd::OnAddControlBar(WPARAM, LPARAM lParam)
{
    AddControlBar(reinterpret_cast<CControlBar*>(lParam));
    return TRUE;
}

LRESULT CFrameWnd::OnRemoveControlBar(WPARAM, LPARAM lParam)
{
    RemoveControlBar(reinterpret_cast<CControlBar*>(lParam));
    return TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    // Bars without a window are skipped, so callers can use the result's widget. If two bars share
    // an ID, the one added first is found.
    for (CControlBar* bar : m_listControlBars)
        if (bar && bar->IsWindow() && bar->GetDlgCtrlID() == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::EnableDocking(DWORD) {}

void CFrameWnd::PlaceNewControlBar(CControlBar* pBar)
{
    QMainWindow* mw = GetMainWindowWidget();
    auto* tb = qobject_cast<QToolBar*>(pBar ? pBar->GetSafeWidget() : nullptr);
    if (!mw || !tb)
        return;
    const Qt::ToolBarArea area = AreaOfAlignment(pBar->GetBarStyle());
    const bool hidden = tb->isHidden();
    // The break has to come before the bar is added, since it ends the area's current last line.
    // An empty area needs none.
    if (!RowsOf(mw, area).empty())
        mw->addToolBarBreak(area);
    mw->addToolBar(area, tb);
    tb->setHidden(hidden);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    QMainWindow* mw = GetMainWindowWidget();
    auto* tb = qobject_cast<QToolBar*>(pBar ? pBar->GetSafeWidget() : nullptr);
    if (!mw || !tb)
        return;
    const Qt::ToolBarArea area = AreaOfDockBar(nDockBarID, pBar->GetBarStyle());
    const bool horizontal = IsHorizontalArea(area);
    std::vector<std::vector<QToolBar*>> rows = RowsOf(mw, area);

    // The bar is taken out first, so that it is neither measured against itself nor listed twice.
    // Rows this empties are dropped, because PlaceOfRect needs a bar in each.
    for (auto& row : rows)
        std::erase(row, tb);
    std::erase_if(rows, [](const std::vector<QToolBar*>& row) { return row.empty(); });
    if (lpRect) {
        // A RECT's right and bottom lie just outside it, while QRect's corner points lie inside,
        // hence the 1 taken off: left 10 and right 110 become 10 to 109, still 100 wide.
        const DockPlace place = PlaceOfRect(rows, horizontal,
                                            QRect(QPoint(lpRect->left, lpRect->top),
                                                  QPoint(lpRect->right - 1, lpRect->bottom - 1)));
        if (place.newRow)
            rows.insert(rows.begin() + std::ptrdiff_t(place.row), {tb});
        else
            rows[place.row].insert(rows[place.row].begin() + std::ptrdiff_t(place.index), tb);
    } else {
        // Without a rectangle the bar gets a new last row of its own.
        rows.push_back({tb});
    }
    const bool hidden = tb->isHidden();
    RebuildArea(mw, area, rows);
    tb->setHidden(hidden);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar || !pBar->GetSafeWidget())
        return;
    pBar->GetSafeWidget()->setVisible(bShow);
    // A floating bar's small frame goes and comes with it.
    if (auto* toolBar = DYNAMIC_DOWNCAST(CToolBar, pBar))
        toolBar->ShowFloatingFrame(bShow);
    RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (QWidget* w = GetSafeWidget())
        if (QLayout* layout = w->layout()) {
            // Invalidating drops the cached sizes, so that activate computes the geometry now,
            // before the caller goes on to read it.
            layout->invalidate();
            layout->activate();
        }
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    if (!bar)
        return FALSE;
    // Toggles the bar: its hidden state is passed as the wish to show it. isHidden reflects the
    // bar's own setting, so a bar in a frame not yet shown does not count as hidden.
    ShowControlBar(bar, bar->GetSafeWidget()->isHidden(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        // With no such bar in this frame, the update is left to other handlers.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(!bar->GetSafeWidget()->isHidden());
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(AfxGetLockKeyState(pCmdUI->m_nID));
}

// Prompts.

CControlBar* CFrameWnd::GetMessageBar()
{
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR))
        return bar;
    CWnd* top = GetTopLevelParent();
    auto* topFrame = DYNAMIC_DOWNCAST(CFrameWnd, top);
    // The test against this ends the search at the top frame; without it, a top frame with no
    // status bar would call itself forever.
    if (topFrame && topFrame != this)
        return topFrame->GetMessageBar();
    return nullptr;
}

void CFrameWnd::SetMessageText(const QString& text)
{
    // The message carries the address of the QString, not a character buffer, so the receiving bar
    // must read lParam as a QString pointer.
    if (CControlBar* bar = GetMessageBar())
        bar->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text));
}

// The remapped range covers 256 IDs, from the first up to 0xFF above it. The idle message is
// loaded as a plain string, while other IDs go through the command prompt lookup.
void CFrameWnd::SetMessageText(UINT nID)
{
    // Every entry of the Window menu's list of star windows has one prompt.
    if (nID >= AFX_IDM_FIRST_MDICHILD && nID <= AFX_IDM_FIRST_MDICHILD + 0xFF)
        nID = AFX_IDS_MDICHILD;
    SetMessageText(nID == AFX_IDS_IDLEMESSAGE ? AfxLoadString(nID) : AfxGetCommandPrompt(nID));
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM)
{
    SetMessageText(UINT(wParam));
    return 0;
}
