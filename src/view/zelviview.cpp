/*
 * Animates a field of stars in a view. OnInitialUpdate starts a timer whose ticks invalidate the
 * window, and the paint that follows goes through OnDraw to CStar::UpdateAll, which is called
 * nowhere else but in its timed twin, TimedDraw. The star array, its count, the period and the
 * pause flag belong to one view, while the g_b switches are globals that the commands of any view
 * change for all of them. m_nStars has to match the array at all times, zero when there is none,
 * because the loops and the paint rely on it alone.
 */
#include "view/zelviview.h"

#include "res/resource.h"
#include "starfield/switches.h"
#include "view/densitydialog.h"
#include "view/velocitydialog.h"

#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <new>

namespace {

// QT_LOGGING_RULES="zelvi.view.timing.debug=true" prints, every two seconds,
// how long the steps of each view took inside the running program.
Q_LOGGING_CATEGORY(lcViewTiming, "zelvi.view.timing", QtInfoMsg)

CStar* AllocateStars(UINT count)
{
    // The nothrow form gives null when memory runs out; the constructor and ReplaceStars test for
    // that instead of catching an exception.
    return new (std::nothrow) CStar[count];
}

} // namespace

// Samples of one reporting period, with the time it began. The buffer takes 32 KB (8192 times 4
// bytes), so a view gets one only at its first timed paint.
struct CZelviView::DrawTiming
{
    using Clock = std::chrono::steady_clock;
    // Enough for two seconds of up to 4096 paints a second; a faster run fills the buffer and is
    // reported early.
    static constexpr std::size_t kSamples = 8192;
    Clock::time_point start = Clock::now();
    std::size_t count = 0;
    std::array<std::uint32_t, kSamples> nanoseconds{};
};

// A replacement has to return an array made with new[], since the view frees it with delete[], or
// null to report failure.
CStar* (*CZelviView::s_pfnAllocateStars)(UINT) = AllocateStars;

IMPLEMENT_DYNCREATE(CZelviView, CView)

BEGIN_MESSAGE_MAP(CZelviView, CView)
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_COMMAND(ID_STARS_REVERSE, OnStarsReverse)
ON_UPDATE_COMMAND_UI(ID_STARS_REVERSE, OnUpdateStarsReverse)
ON_COMMAND(ID_COLOR_NONE, OnColorNone)
ON_UPDATE_COMMAND_UI(ID_COLOR_NONE, OnUpdateColorNone)
ON_COMMAND(ID_COLOR_RED, OnColorRed)
ON_UPDATE_COMMAND_UI(ID_COLOR_RED, OnUpdateColorRed)
ON_COMMAND(ID_COLOR_GREEN, OnColorGreen)
ON_UPDATE_COMMAND_UI(ID_COLOR_GREEN, OnUpdateColorGreen)
ON_COMMAND(ID_COLOR_BLUE, OnColorBlue)
ON_UPDATE_COMMAND_UI(ID_COLOR_BLUE, OnUpdateColorBlue)
ON_COMMAND(ID_STARS_DENSITY, OnStarsDensity)
ON_COMMAND(ID_STARS_PAUSE, OnStarsPause)
ON_UPDATE_COMMAND_UI(ID_STARS_PAUSE, OnUpdateStarsPause)
ON_COMMAND(ID_STARS_VELOCITY, OnStarsVelocity)
ON_COMMAND(ID_STARS_SMOOTH, OnStarsSmooth)
ON_UPDATE_COMMAND_UI(ID_STARS_SMOOTH, OnUpdateStarsSmooth)
ON_COMMAND(ID_STARS_VERTICAL, OnStarsVertical)
ON_UPDATE_COMMAND_UI(ID_STARS_VERTICAL, OnUpdateStarsVertical)
ON_COMMAND(ID_RESTART_HORIZONTAL, OnRestartHorizontal)
ON_COMMAND(ID_RESTART_VERTICAL, OnRestartVertical)
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

CZelviView::CZelviView()
{
    m_nStars = NEW_VIEW_STARS;
    m_nInterval = NEW_VIEW_INTERVAL;
    m_bPaused = false;
    // Stars are made in index order: that order decides which star gets
    // which draws of the shared random sequence.
    m_pStars = s_pfnAllocateStars(m_nStars);
    // A count of zero keeps the restart loops away from the null array and satisfies the assertion
    // in OnDraw.
    if (!m_pStars)
        m_nStars = 0;
}

CZelviView::~CZelviView()
{
    delete[] m_pStars;
}

BOOL CZelviView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CView::PreCreateWindow(cs);
}

void CZelviView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // OnStarsSmooth and OnStarsVelocity set the timer again under this same id, so a new period
    // replaces the old one and the view keeps a single timer.
    SetTimer(STAR_TIMER_ID, UINT(m_nInterval), nullptr);
}

void CZelviView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    // Only the closing of the document matters here; no hint repaints.
    if (lHint == HINT_DOC_CLOSING) {
        // These are globals, so closing one document also resets the views of the documents still
        // open. Their pause flags and periods stay.
        g_bReverse = false;
        g_bVertical = false;
        g_bRed = false;
        g_bGreen = false;
        g_bBlue = false;
        g_bSmooth = false;
    }
}

void CZelviView::OnTimer(UINT nIDEvent)
{
    // Pausing only withholds the invalidation: the timer runs on, and after resuming the next tick
    // moves the stars again. FALSE spares each step the background erase that Repaint asks for.
    if (nIDEvent == STAR_TIMER_ID && !m_bPaused)
        InvalidateRect(nullptr, FALSE);
    Default();
}

BOOL CZelviView::OnEraseBkgnd(CDC* pDC)
{
    CBrush brush;
    brush.CreateSolidBrush(RGB(0, 0, 0));
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CRect rect;
    // Only the part that needs painting is filled. PATCOPY paints with the brush selected into the
    // device context, hence the selection above.
    pDC->GetClipBox(&rect);
    ::PatBlt(pDC->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), PATCOPY);
    // The brush must be out of the device context before it is deleted.
    pDC->SelectObject(pOldBrush);
    brush.DeleteObject();
    return TRUE;
}

void CZelviView::OnDraw(CDC* pDC)
{
    // m_nStars counts the stars of the array; a view without one has none.
    Q_ASSERT(m_pStars || m_nStars == 0);
    CRect rect;
    GetClientRect(&rect);
    if (lcViewTiming().isDebugEnabled()) {
        TimedDraw(pDC, rect);
        return;
    }
    CStar::UpdateAll(m_pStars, m_nStars, pDC, rect);
}

void CZelviView::TimedDraw(CDC* pDC, const CRect& rect)
{
    using Clock = DrawTiming::Clock;
    if (!m_pDrawTiming) {
        // If this fails the pointer stays null, so the next paint tries again.
        m_pDrawTiming.reset(new (std::nothrow) DrawTiming);
        if (!m_pDrawTiming) {
            qCDebug(lcViewTiming, "no memory for the step times: this paint is not timed");
            CStar::UpdateAll(m_pStars, m_nStars, pDC, rect);
            return;
        }
    }
    DrawTiming& t = *m_pDrawTiming;
    const Clock::time_point before = Clock::now();
    CStar::UpdateAll(m_pStars, m_nStars, pDC, rect);
    const Clock::time_point after = Clock::now();
    // The limit is about 2.1 s: a step of 5 s is stored as 2147483647 ns, where a bare cast to 32
    // bits would wrap to a small number.
    if (t.count < t.nanoseconds.size())
        t.nanoseconds[t.count++] = std::uint32_t(std::min<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count(),
            INT32_MAX));
    // Nothing is reported until two seconds have passed or the buffer is full. A sample has just
    // been stored at this point, so the count is at least 1 and the first, middle and last
    // elements below exist.
    if (after - t.start < std::chrono::seconds(2) && t.count < t.nanoseconds.size())
        return;
    std::uint32_t* const first = t.nanoseconds.data();
    std::uint32_t* const last = first + t.count;
    // Sorted, the ends are the range and element count / 2 is the median; of 4 samples that is the
    // third, the upper of the middle two.
    std::sort(first, last);
    qCDebug(lcViewTiming,
            "view %dx%d, %u stars: %zu steps, step median %.1f us, range %.1f-%.1f us",
            rect.Width(), rect.Height(), m_nStars, t.count, first[t.count / 2] * 1e-3,
            first[0] * 1e-3, last[-1] * 1e-3);
    t.count = 0;
    t.start = after;
}

void CZelviView::ReplaceStars()
{
    delete[] m_pStars;
    // Keeps the freed address out of m_pStars while the allocator runs, so the destructor could
    // not free it twice if the allocation threw.
    m_pStars = nullptr;
    m_pStars = s_pfnAllocateStars(m_nStars);
    if (!m_pStars)
        m_nStars = 0;
}

// Colour

void CZelviView::SetOnlyColor(bool red, bool green, bool blue)
{
    g_bRed = red;
    g_bGreen = green;
    g_bBlue = blue;
    Repaint();
}

void CZelviView::OnColorNone()
{
    // With no colour on there is nothing to change, and the repaint is saved.
    if (g_bRed || g_bGreen || g_bBlue)
        SetOnlyColor(false, false, false);
}

void CZelviView::OnColorRed()
{
    // Choosing the colour that is already on turns it off.
    if (g_bRed)
        OnColorNone();
    else
        SetOnlyColor(true, false, false);
}

void CZelviView::OnColorGreen()
{
    if (g_bGreen)
        OnColorNone();
    else
        SetOnlyColor(false, true, false);
}

void CZelviView::OnColorBlue()
{
    if (g_bBlue)
        OnColorNone();
    else
        SetOnlyColor(false, false, true);
}

void CZelviView::OnUpdateColorNone(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(!g_bRed && !g_bGreen && !g_bBlue ? 1 : 0);
}

void CZelviView::OnUpdateColorRed(CCmdUI* pCmdUI)
{
    // Checked only when red is on alone. With red and blue both on, neither of them nor None is
    // checked.
    pCmdUI->SetCheck(g_bRed && !g_bGreen && !g_bBlue ? 1 : 0);
}

void CZelviView::OnUpdateColorGreen(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bGreen && !g_bRed && !g_bBlue ? 1 : 0);
}

void CZelviView::OnUpdateColorBlue(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bBlue && !g_bRed && !g_bGreen ? 1 : 0);
}

// Motion

void CZelviView::OnStarsReverse()
{
    g_bReverse = !g_bReverse;
    Repaint();
}

void CZelviView::OnUpdateStarsReverse(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bReverse ? 1 : 0);
}

void CZelviView::OnStarsVertical()
{
    g_bVertical = !g_bVertical;
    Repaint();
}

void CZelviView::OnUpdateStarsVertical(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bVertical ? 1 : 0);
}

void CZelviView::OnStarsSmooth()
{
    // The switch is shared; the period pairs with it only in this view.
    if (g_bSmooth) {
        g_bSmooth = false;
        m_nInterval = SMOOTH_OFF_INTERVAL;
    } else {
        g_bSmooth = true;
        m_nInterval = SMOOTH_ON_INTERVAL;
    }
    // Overrides a period chosen in the Velocity dialog: 75 ms becomes 50 or 200, and switching
    // back does not restore it.
    SetTimer(STAR_TIMER_ID, UINT(m_nInterval), nullptr);
    Repaint();
}

void CZelviView::OnUpdateStarsSmooth(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bSmooth ? 1 : 0);
}

void CZelviView::OnStarsPause()
{
    m_bPaused = !m_bPaused;
    Repaint();
}

void CZelviView::OnUpdateStarsPause(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bPaused ? 1 : 0);
}

void CZelviView::OnRestartHorizontal()
{
    for (UINT i = 0; i < m_nStars; ++i)
        m_pStars[i].RestartHorizontal();
    Repaint();
}

void CZelviView::OnRestartVertical()
{
    for (UINT i = 0; i < m_nStars; ++i)
        m_pStars[i].RestartVertical();
    Repaint();
}

// Dialogs

void CZelviView::OnStarsDensity()
{
    CDensityDialog dialog(this);
    dialog.m_nDensity = int(m_nStars);
    if (dialog.DoModal() == IDOK) {
        // ReplaceStars takes its count from m_nStars, so this comes first. OK with an unchanged
        // number still makes new stars.
        m_nStars = UINT(dialog.m_nDensity);
        ReplaceStars();
    }
    Repaint();
}

void CZelviView::OnStarsVelocity()
{
    CVelocityDialog dialog(this);
    dialog.m_nVelocity = m_nInterval;
    if (dialog.DoModal() == IDOK) {
        m_nInterval = dialog.m_nVelocity;
        SetTimer(STAR_TIMER_ID, UINT(m_nInterval), nullptr);
    }
    Repaint();
}

// Gestures

void CZelviView::OnLButtonDblClk(UINT, CPoint)
{
    // Pausing stops this view alone, while the reversal by the right button turns the stars of all
    // views.
    OnStarsPause();
    Default();
}

void CZelviView::OnRButtonDblClk(UINT, CPoint)
{
    OnStarsReverse();
    Default();
}
