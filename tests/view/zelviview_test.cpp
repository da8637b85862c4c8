// The star view's paint cycle, timer and document hints, on the offscreen
// platform with real widgets.
#include "viewtestsupport.h"

#include "platform/docview/document.h"
#include "starfield/random.h"
#include "starfield/switches.h"
#include "view/zelviview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class TestDocument : public CDocument
{
public:
    // A CDocument with m_bAutoDelete set deletes itself when its last view goes. These documents
    // live on the stack, so that must be off or the destructor would run twice.
    TestDocument() { m_bAutoDelete = FALSE; }
};

// Messages that reached the default handling, oldest first, as pairs of message and wParam. It
// sits at namespace scope because the hook that fills it captures nothing.
std::vector<std::pair<UINT, WPARAM>> g_defaults;

class ZelviViewTest : public ViewTest
{
protected:
    // The list is emptied before the hook goes in, so a test starts with no entries from the one
    // before. Messages sent while a view is being created can still land in it, so tests look at
    // the last entry or clear it again.
    void SetUp() override
    {
        ViewTest::SetUp();
        g_defaults.clear();
        CWnd::s_pfnDefaultHook = [](CWnd*, UINT message, WPARAM w) {
            g_defaults.emplace_back(message, w);
        };
    }
    // The hook is process-wide, so it is taken out before the base fixture restores the rest.
    void TearDown() override
    {
        CWnd::s_pfnDefaultHook = nullptr;
        ViewTest::TearDown();
    }

    struct Pos
    {
        int x, y;
        unsigned speed;
        bool operator==(const Pos&) const = default;
    };
    // Copies the values out, so a snapshot stays as it was while later paints move the stars. A
    // view with no stars gives an empty vector.
    static std::vector<Pos> Positions(const CZelviView& v)
    {
        std::vector<Pos> out;
        for (UINT i = 0; i < v.m_nStars; ++i)
            out.push_back({v.m_pStars[i].m_x, v.m_pStars[i].m_y, v.m_pStars[i].m_nSpeed});
        return out;
    }
};

TEST_F(ZelviViewTest, NewViewStartsWith500StarsAt200msRunning)
{
    // Taken before the view exists, because its constructor already draws the speeds. The first
    // paint draws more numbers for placement, so the sequence has to be rewound to this state to
    // replay the speeds.
    const std::uint32_t before = GetStarRandState();
    ViewPtr view = MakeView();
    EXPECT_EQ(view->m_nStars, 500u);
    EXPECT_EQ(view->m_nInterval, 200);
    EXPECT_FALSE(view->m_bPaused);
    EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), 200u);

    // The 500 speeds were drawn in index order from the shared sequence,
    // before any placement.
    SetStarRandState(before);
    // Integer division maps a draw to a speed from 1 up: 0 gives 1, 16384 gives 1 + 127 = 128, and
    // 32767 gives 256.
    for (UINT i = 0; i < 5; ++i) {
        const unsigned r = unsigned(StarRand());
        EXPECT_EQ(view->m_pStars[i].m_nSpeed, 1 + r * 255 / 32767) << "star " << i;
    }
}

// With the step times logged, a tick still steps every star by the rule, in
// array order from the shared random sequence.
TEST_F(ZelviViewTest, TimedTickStepsEveryStarAsUntimed)
{
    ViewPtr view = MakeView();
    Flush();
    ASSERT_GT(view->m_nStars, 0u);
    ASSERT_FALSE(view->m_pStars[0].m_bFresh) << "placed by the first paint";
    QLoggingCategory::setFilterRules(QStringLiteral("zelvi.view.timing.debug=true"));
    g_bSmooth = false; // every star moves
    CRect rect;
    view->GetClientRect(&rect);
    // The stars and the random state are copied together just before the tick. Replaying the same
    // steps from both must give the same result, including the numbers drawn for stars that wrap.
    std::vector<CStar> model(view->m_pStars, view->m_pStars + view->m_nStars);
    const std::uint32_t state = GetStarRandState();

    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    QLoggingCategory::setFilterRules(QString());

    // Read before the rewind below, which would overwrite the state the view's own paint left
    // behind.
    const std::uint32_t after = GetStarRandState();
    SetStarRandState(state);
    CDC moveOnly; // no surface: moves the stars, paints nothing
    for (CStar& star : model)
        star.Update(&moveOnly, rect);
    // Equal end states mean the view drew exactly as many random numbers as the model did, which
    // comparing positions alone would not show.
    EXPECT_EQ(GetStarRandState(), after);
    for (UINT i = 0; i < view->m_nStars; ++i)
        ASSERT_TRUE(view->m_pStars[i].m_x == model[i].m_x &&
                    view->m_pStars[i].m_y == model[i].m_y &&
                    view->m_pStars[i].m_nSpeed == model[i].m_nSpeed)
            << "star " << i;
}

TEST_F(ZelviViewTest, TickPaintsWithoutErasingAndMovesEveryStarOneStep)
{
    ViewPtr view = MakeView();
    g_bSmooth = false;
    // Creating the view has already painted, so the counters are compared as differences from here
    // and not as absolute values.
    const auto erases = Frames(view).erases;
    const auto paints = Frames(view).paints;
    const auto before = Positions(*view);

    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    // The tick only marks the view. The stars move when the pending paint runs in Flush.
    EXPECT_TRUE(view->HasPendingPaint());
    Flush();

    EXPECT_EQ(Frames(view).paints, paints + 1);
    EXPECT_EQ(Frames(view).erases, erases);
    const auto after = Positions(*view);
    for (size_t i = 0; i < before.size(); ++i) {
        // In a 320 wide view a star at 310 with speed 20 reaches 330 and may reappear at 10. The
        // speed used is the one from before the tick, since a wrap draws a new one.
        const int moved = before[i].x + int(before[i].speed);
        // Either one step right, or wrapped with new cross position and speed.
        EXPECT_TRUE(after[i].x == moved || (moved >= 320 && after[i].x == moved - 320)) << i;
    }
    // The tick is passed on to the default handling.
    ASSERT_FALSE(g_defaults.empty());
    EXPECT_EQ(g_defaults.back(), std::make_pair(WM_TIMER, WPARAM(STAR_TIMER_ID)));
}

TEST_F(ZelviViewTest, PaintShowsEachStarInItsColourOnBlack)
{
    ViewPtr view = MakeView(400, 300);
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    // Later stars' erases may blacken earlier ones, so look at the last star.
    const CStar& star = view->m_pStars[view->m_nStars - 1];
    // A star may lie outside the view after its step, and then there is no pixel to compare.
    if (star.m_x >= 0 && star.m_x < 400 && star.m_y >= 0 && star.m_y < 300) {
        // The speed is cut to a byte for red and green, so 128 gives (128, 128, 255) while 256
        // becomes 0 and gives pure blue.
        EXPECT_EQ(view->GetSurfacePixel(star.m_x, star.m_y),
                  RGB(BYTE(star.m_nSpeed), BYTE(star.m_nSpeed), 255));
    }
    int black = 0;
    const QImage& image = view->GetSurfaceImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = view->GetSurfacePixel(x, y);
            if (c == 0)
                ++black;
            else
                ASSERT_EQ(GetBValue(c), 255) << x << "," << y; // blue tint
        }
    EXPECT_GT(black, image.width() * image.height() / 2);
}

TEST_F(ZelviViewTest, TickKeepsOtherPixelsButEraseClearsThem)
{
    ViewPtr view = MakeView(640, 480);
    // The count is set first, and ReplaceStars then allocates an array of that size. The erasing
    // paint that follows gives the new stars their places.
    view->m_nStars = 3;
    view->ReplaceStars();
    view->Invalidate(TRUE);
    Flush();
    // A pixel no star pattern can reach this frame or the next.
    auto* bits =
        reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(view->GetSurfaceImage().constBits()));
    // -1 means no free pixel found yet. Both loops stop as soon as sx is set.
    int sx = -1, sy = -1;
    for (int y = 20; y < 460 && sx < 0; y += 7)
        for (int x = 20; x < 620 && sx < 0; x += 7) {
            bool free = true;
            for (UINT i = 0; i < 3; ++i) {
                const CStar& s = view->m_pStars[i];
                // A star moves sideways by up to 256 in one step, so the band is wide across and
                // narrow down. A star at (300, 100) rules out x from 38 to 562 and y from 94 to
                // 106.
                if (std::abs(s.m_y - y) <= 6 && std::abs(s.m_x - x) <= 6 + 256)
                    free = false;
            }
            if (free) {
                sx = x;
                sy = y;
            }
        }
    ASSERT_GE(sx, 0);
    // Written straight into the view's own surface, since constBits does not detach the image as
    // bits could. The index needs four-byte pixels and 640 to a row: (20, 27) is element 17300.
    bits[sy * 640 + sx] = 0xFFFFFFFF;

    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    EXPECT_EQ(view->GetSurfacePixel(sx, sy), RGB(255, 255, 255)) << "a tick never clears";

    view->OnStarsReverse(); // a repainting command
    Flush();
    EXPECT_EQ(view->GetSurfacePixel(sx, sy), RGB(0, 0, 0)) << "an erasing repaint clears";
}

TEST_F(ZelviViewTest, MarksBeforeAPaintMergeIntoOneErasingPaint)
{
    ViewPtr view = MakeView();
    g_bSmooth = false;
    const auto paints = Frames(view).paints;
    const auto erases = Frames(view).erases;
    const auto before = Positions(*view);
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    // The erase request sits between two ticks that ask for none, so it must survive being merged
    // with the later one.
    view->InvalidateRect(nullptr, TRUE);
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    EXPECT_EQ(Frames(view).paints, paints + 1);
    EXPECT_EQ(Frames(view).erases, erases + 1);
    const auto after = Positions(*view);
    for (size_t i = 0; i < before.size(); ++i) {
        // Stars step once per paint, not once per tick. With two ticks merged, a star at 10 with
        // speed 5 must be at 15, not 20.
        const int moved = before[i].x + int(before[i].speed);
        EXPECT_TRUE(after[i].x == moved || after[i].x == moved - 320)
            << "one step only, star " << i;
    }
}

TEST_F(ZelviViewTest, PausedViewIgnoresTicksButCommandsStillMoveStars)
{
    ViewPtr view = MakeView();
    g_bSmooth = false;
    view->OnStarsPause();
    // Any repaint caused by the pause command itself is run here, so it isn't counted against the
    // tick below.
    Flush();
    ASSERT_TRUE(view->m_bPaused);
    const auto paints = Frames(view).paints;
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    EXPECT_FALSE(view->HasPendingPaint());
    Flush();
    EXPECT_EQ(Frames(view).paints, paints);
    EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), 200u) << "the timer keeps running";

    // Pausing stops only the ticks. A command's repaint goes through the same paint, which steps
    // the stars, so the positions must change although the view is still paused.
    const auto before = Positions(*view);
    view->OnStarsVertical();
    Flush();
    EXPECT_EQ(Frames(view).paints, paints + 1);
    EXPECT_NE(Positions(*view), before);
}

TEST_F(ZelviViewTest, OtherTimerIdsRepaintNothingAndGoToDefaultHandling)
{
    ViewPtr view = MakeView();
    for (WPARAM id : {WPARAM(0), WPARAM(2), WPARAM(100000)}) {
        // Cleared for each id, so the size check below proves that the message was passed on
        // exactly once.
        g_defaults.clear();
        view->SendMessage(WM_TIMER, id);
        EXPECT_FALSE(view->HasPendingPaint()) << id;
        ASSERT_EQ(g_defaults.size(), 1u);
        EXPECT_EQ(g_defaults[0], std::make_pair(WM_TIMER, id));
    }
}

TEST_F(ZelviViewTest, ClosingHintTurnsEverySwitchOffOtherHintsDoNothing)
{
    ViewPtr view = MakeView();
    auto all = [] {
        return std::vector<bool>{g_bReverse, g_bVertical, g_bRed, g_bGreen, g_bBlue, g_bSmooth};
    };
    for (LPARAM hint : {LPARAM(0), LPARAM(1), LPARAM(99999), LPARAM(100001), LPARAM(-100000)}) {
        // Switched on so that a hint that wrongly cleared them would show. They stay on after the
        // last round, which gives the closing hint below something to turn off.
        g_bReverse = g_bVertical = g_bRed = true;
        const auto before = all();
        view->OnUpdate(nullptr, hint, nullptr);
        EXPECT_EQ(all(), before) << hint;
        EXPECT_FALSE(view->HasPendingPaint()) << hint;
    }
    view->OnUpdate(nullptr, HINT_DOC_CLOSING, nullptr);
    EXPECT_EQ(all(), std::vector<bool>(6, false));
    EXPECT_FALSE(view->HasPendingPaint());
}

TEST_F(ZelviViewTest, WhatATickChangesIsHandedToTheScreen)
{
    // Few stars: a handful of rectangles, or the whole view where that costs
    // less here. Many: whichever costs less.
    for (UINT stars : {3u, 40u, 1000u}) {
        ViewPtr view = MakeView(640, 480);
        g_bSmooth = false;
        view->m_nStars = stars;
        view->ReplaceStars();
        view->Invalidate(TRUE);
        Flush();
        for (int tick = 0; tick < 5; ++tick) {
            // A deep copy, because the tick paints into the surface this image refers to.
            const QImage before = view->GetSurfaceImage().copy();
            // A frame may be handed over whole or as rectangles, so the sum of both counters tells
            // that one has arrived. The whole count is also kept apart, to know afterwards which
            // way was taken.
            const auto copies = Frames(view).wholePresents + Frames(view).presentedRects;
            const auto wholeBefore = Frames(view).wholePresents;
            view->SendMessage(WM_TIMER, STAR_TIMER_ID);
            // The copy comes with the next frame of the window.
            QElapsedTimer waited;
            waited.start();
            // Events are run in short slices until the frame comes. After five seconds the loop
            // gives up and the checks below decide.
            while (Frames(view).wholePresents + Frames(view).presentedRects == copies &&
                   waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const QImage& after = view->GetSurfaceImage();
            const QRegion& shown = Frames(view).lastPresented;
            // Each changed pixel must lie in the region handed over. The reverse is not required,
            // so the region may cover unchanged pixels too.
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x)
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ASSERT_TRUE(shown.contains(QPoint(x, y)))
                            << stars << " stars, tick " << tick << " at " << x << "," << y;
                    }
            // The limit applies only when rectangles were used: at most 12 for 3 stars and 160 for
            // 40.
            if (stars <= 40 && Frames(view).wholePresents == wholeBefore) {
                EXPECT_LT(shown.rectCount(), int(stars) * 4 + 1) << stars;
            }
        }
    }
}

TEST_F(ZelviViewTest, ResizeClearsAndRepaintsOnce)
{
    ViewPtr view = MakeView();
    const auto paints = Frames(view).paints;
    const auto erases = Frames(view).erases;
    view->GetSafeWidget()->resize(300, 200);
    Flush();
    EXPECT_EQ(Frames(view).paints, paints + 1);
    EXPECT_EQ(Frames(view).erases, erases + 1);
    EXPECT_EQ(view->GetSurfaceImage().size(), QSize(300, 200));
}

TEST_F(ZelviViewTest, HiddenViewIsNotPaintedUntilShownAgain)
{
    ViewPtr view = MakeView();
    const auto paints = Frames(view).paints;
    view->GetSafeWidget()->hide();
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    EXPECT_EQ(Frames(view).paints, paints);
    view->GetSafeWidget()->show();
    Flush();
    // The tick while hidden and the showing together give one paint, not two.
    EXPECT_EQ(Frames(view).paints, paints + 1);
}

TEST_F(ZelviViewTest, TwoViewsKeepTheirOwnStateButShareSwitchesAndRandomSequence)
{
    // Views draw their speeds at construction, one sequence for all.
    const std::uint32_t start = GetStarRandState();
    // These two are only constructed and never get a window, so the deleter frees them directly
    // when a and b are reassigned below.
    ViewPtr a(static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject()));
    ViewPtr b(static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject()));
    SetStarRandState(start);
    // Skips the 500 draws that went to the first view, so the next number is the one the second
    // view used for its first star.
    for (int i = 0; i < 500; ++i)
        StarRand();
    EXPECT_EQ(b->m_pStars[0].m_nSpeed, 1u + unsigned(StarRand()) * 255 / 32767);
    a = MakeView(200, 100);
    b = MakeView(200, 100);

    a->OnStarsPause();
    b->OnStarsSmooth(); // smooth off, 200 ms: only b's period pairs with it
    b->OnStarsSmooth(); // smooth on, 50 ms
    EXPECT_TRUE(a->m_bPaused);
    EXPECT_FALSE(b->m_bPaused);
    EXPECT_EQ(a->m_nInterval, 200);
    EXPECT_EQ(b->m_nInterval, 50);
    EXPECT_EQ(a->GetTimerPeriod(STAR_TIMER_ID), 200u);
    EXPECT_EQ(b->GetTimerPeriod(STAR_TIMER_ID), 50u);
    EXPECT_NE(a->m_pStars, b->m_pStars);
    EXPECT_TRUE(g_bSmooth);
}

TEST_F(ZelviViewTest, WithoutMemoryForStarsTheViewHasNoneAndPaintsNothing)
{
    // Set before the view is made, because the constructor is what allocates the stars.
    CZelviView::s_pfnAllocateStars = [](UINT) -> CStar* { return nullptr; };
    ViewPtr view = MakeView();
    EXPECT_EQ(view->m_nStars, 0u);
    EXPECT_EQ(view->m_pStars, nullptr);
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();

    CZelviView::s_pfnAllocateStars = [](UINT n) -> CStar* { return new CStar[n]; };
    // The failed allocation left the count at 0, so it has to be set again before asking for a new
    // array.
    view->m_nStars = 20;
    view->ReplaceStars();
    EXPECT_EQ(view->m_nStars, 20u);
    ASSERT_NE(view->m_pStars, nullptr);

    // This time the allocation fails while an array of 20 exists. Count and pointer must both be
    // reset, since a paint with a count of 1000 and no array would read through null.
    CZelviView::s_pfnAllocateStars = [](UINT) -> CStar* { return nullptr; };
    view->m_nStars = 1000;
    view->ReplaceStars();
    EXPECT_EQ(view->m_nStars, 0u) << "never a count larger than the array";
    EXPECT_EQ(view->m_pStars, nullptr) << "never the released array";
    view->Invalidate(TRUE);
    Flush();
}

TEST_F(ZelviViewTest, DocumentClosingReachesTheViewThroughItsDocument)
{
    // Declared before the view so that it is destroyed after it, and the view never holds a dead
    // document.
    TestDocument doc;
    ViewPtr view = MakeView(200, 100, &doc);
    ASSERT_EQ(view->GetDocument(), &doc);
    doc.UpdateAllViews(nullptr, HINT_DOC_CLOSING, nullptr);
    EXPECT_FALSE(g_bBlue);
    EXPECT_FALSE(g_bSmooth);
    // Destroying the window deletes the view, which must take itself off the document's list. The
    // document itself stays, so the list can still be read.
    view.reset();
    EXPECT_TRUE(doc.GetViews().empty());
}

} // namespace
