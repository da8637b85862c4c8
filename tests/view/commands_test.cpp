// The Stars commands and the two double-click gestures of the star view:
// which switches and view members change, the check marks, and which view
// repaints.
#include "viewtestsupport.h"

#include "platform/resources/resources.h"
#include "res/resource.h"
#include "res/resourcetables.h"
#include "starfield/switches.h"
#include "support/modaldriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using modaldriver::WhenModal;

// The check mark an update-UI handler set, or -1 when it set none.
class CheckRecorder : public CCmdUI
{
public:
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
    int m_nCheck = -1;
};

// A new recorder goes through the view's own update routing, as a menu would do it, so the result
// stays -1 unless a handler calls SetCheck. TRUE is the framework's flag to disable an item that
// has no handler.
int CheckOf(CZelviView& view, UINT id)
{
    CheckRecorder ui;
    ui.m_nID = id;
    ui.DoUpdate(&view, TRUE);
    return ui.m_nCheck;
}

// A snapshot of the three tint switches, so that a test compares them in one step. The member
// order must match the braces in kColourCases and in NowColours.
struct Colours
{
    bool red, green, blue;
    bool operator==(const Colours&) const = default;
};
Colours NowColours()
{
    return {g_bRed, g_bGreen, g_bBlue};
}

class CommandsTest : public ViewTest
{
protected:
    // Sends the command as a message, so the message map is tested along with the handler. It
    // returns once the handler is done, which for a dialog command means once the dialog has
    // closed.
    static void Command(CZelviView& view, UINT id) { view.SendMessage(WM_COMMAND, id); }

    // Whether the command left the view marked for an erasing repaint.
    static bool Repainted(CZelviView& view)
    {
        // The count is copied, because Frames returns a reference to the live record. The flush
        // uses up the pending paint, so a second call without a new command in between gives
        // false, and two erases count as failure too.
        const auto erases = Frames(&view).erases;
        Flush();
        return Frames(&view).erases == erases + 1;
    }
};

TEST_F(CommandsTest, CheckMarksAtStart)
{
    ViewPtr view = MakeView();
    const struct
    {
        UINT id;
        int check;
    } rows[] = {
        {ID_COLOR_NONE, 0},
        {ID_COLOR_RED, 0},
        {ID_COLOR_GREEN, 0},
        {ID_COLOR_BLUE, 1},
        {ID_STARS_REVERSE, 0},
        {ID_STARS_VERTICAL, 0},
        {ID_STARS_SMOOTH, 1},
        {ID_STARS_PAUSE, 0},
        // No update-UI handler: nothing is checked.
        {ID_STARS_DENSITY, -1},
        {ID_STARS_VELOCITY, -1},
        {ID_RESTART_HORIZONTAL, -1},
        {ID_RESTART_VERTICAL, -1},
    };
    // The marks follow the switches at their start values: blue is the tint and smooth motion is
    // on.
    for (const auto& row : rows)
        EXPECT_EQ(CheckOf(*view, row.id), row.check) << row.id;
}

struct ColourCase
{
    const char* name;
    Colours before;
    UINT command;
    Colours after;
    bool repainted;
};

class ColourCommandTest : public CommandsTest, public ::testing::WithParamInterface<ColourCase>
{
};

// Each case forces the switches to a known state and sends one command. In RedTwice red is on, the
// red command turns it off, and with no colour left None's mark must read 1.
TEST_P(ColourCommandTest, SetsTheTintAndTheCheckMarks)
{
    const ColourCase& c = GetParam();
    ViewPtr view = MakeView();
    g_bRed = c.before.red;
    g_bGreen = c.before.green;
    g_bBlue = c.before.blue;
    Command(*view, c.command);
    EXPECT_EQ(NowColours(), c.after);
    // Asked before the check marks are read, while the command's paint is still pending.
    EXPECT_EQ(Repainted(*view), c.repainted);

    // At most one colour is on, and exactly its mark (or None's) is shown.
    const int on = int(c.after.red) + int(c.after.green) + int(c.after.blue);
    ASSERT_LE(on, 1);
    EXPECT_EQ(CheckOf(*view, ID_COLOR_NONE), on == 0 ? 1 : 0);
    EXPECT_EQ(CheckOf(*view, ID_COLOR_RED), c.after.red ? 1 : 0);
    EXPECT_EQ(CheckOf(*view, ID_COLOR_GREEN), c.after.green ? 1 : 0);
    EXPECT_EQ(CheckOf(*view, ID_COLOR_BLUE), c.after.blue ? 1 : 0);
}

// Choosing another colour replaces the current one, and choosing the current one turns it off.
// None with no colour on changes nothing, so it is the one case that expects no repaint.
const ColourCase kColourCases[] = {
    {"RedFromBlue", {false, false, true}, ID_COLOR_RED, {true, false, false}, true},
    {"RedTwice", {true, false, false}, ID_COLOR_RED, {false, false, false}, true},
    {"GreenWhileBlue", {false, false, true}, ID_COLOR_GREEN, {false, true, false}, true},
    {"GreenTwice", {false, true, false}, ID_COLOR_GREEN, {false, false, false}, true},
    {"BlueFromGreen", {false, true, false}, ID_COLOR_BLUE, {false, false, true}, true},
    {"BlueTwice", {false, false, true}, ID_COLOR_BLUE, {false, false, false}, true},
    {"BlueFromNone", {false, false, false}, ID_COLOR_BLUE, {false, false, true}, true},
    {"NoneWhileBlue", {false, false, true}, ID_COLOR_NONE, {false, false, false}, true},
    {"NoneWithNoColour", {false, false, false}, ID_COLOR_NONE, {false, false, false}, false},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Colours, ColourCommandTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, SwitchCommandsToggleAndAlwaysRepaint)
{
    ViewPtr view = MakeView();
    const struct
    {
        UINT id;
        bool* flag;
    } rows[] = {{ID_STARS_REVERSE, &g_bReverse},
                {ID_STARS_VERTICAL, &g_bVertical},
                {ID_STARS_SMOOTH, &g_bSmooth}};
    for (const auto& row : rows) {
        // Two rounds bring each switch back to the value it had, for example reverse from false to
        // true to false, so one row does not disturb the next.
        for (int round = 0; round < 2; ++round) {
            const bool before = *row.flag;
            Command(*view, row.id);
            EXPECT_EQ(*row.flag, !before) << row.id;
            EXPECT_TRUE(Repainted(*view)) << row.id;
            EXPECT_EQ(CheckOf(*view, row.id), *row.flag ? 1 : 0) << row.id;
        }
    }
}

// The switch is shared by the views but the timer period belongs to each one. The view starts at
// 200 ms with smooth on, so only the second use of the command brings it to 50 ms, and b stays at
// 200 ms throughout.
TEST_F(CommandsTest, SmoothPairsThePeriodWithTheSwitchInThisViewOnly)
{
    ViewPtr a = MakeView(), b = MakeView();
    Command(*a, ID_STARS_SMOOTH); // on at start: first use turns it off
    EXPECT_FALSE(g_bSmooth);
    EXPECT_EQ(a->m_nInterval, 200);
    EXPECT_EQ(a->GetTimerPeriod(STAR_TIMER_ID), 200u);
    Command(*a, ID_STARS_SMOOTH);
    EXPECT_TRUE(g_bSmooth);
    EXPECT_EQ(a->m_nInterval, 50);
    EXPECT_EQ(a->GetTimerPeriod(STAR_TIMER_ID), 50u);
    EXPECT_EQ(b->m_nInterval, 200);
    EXPECT_EQ(b->GetTimerPeriod(STAR_TIMER_ID), 200u);
}

TEST_F(CommandsTest, PauseAndTheLeftDoubleClickActOnOneViewOnly)
{
    ViewPtr a = MakeView(), b = MakeView();
    Command(*a, ID_STARS_PAUSE);
    EXPECT_TRUE(a->m_bPaused);
    EXPECT_FALSE(b->m_bPaused);
    EXPECT_TRUE(Repainted(*a));
    EXPECT_EQ(CheckOf(*a, ID_STARS_PAUSE), 1);
    EXPECT_EQ(CheckOf(*b, ID_STARS_PAUSE), 0);

    // A real double-click on b's window: b pauses, a stays as it was.
    QTest::mouseDClick(b->GetSafeWidget(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(b->m_bPaused);
    EXPECT_TRUE(a->m_bPaused);
    EXPECT_TRUE(Repainted(*b));
    QTest::mouseDClick(b->GetSafeWidget(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(b->m_bPaused);
}

TEST_F(CommandsTest, RightDoubleClickReversesForAllButRepaintsOnlyTheClickedView)
{
    ViewPtr a = MakeView(), b = MakeView();
    Flush();
    const auto erasesA = Frames(a).erases;
    QTest::mouseDClick(b->GetSafeWidget(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(g_bReverse);
    // Must come before Repainted, whose flush would use up a paint wrongly pending on a.
    EXPECT_FALSE(a->HasPendingPaint());
    EXPECT_TRUE(Repainted(*b));
    EXPECT_EQ(Frames(a).erases, erasesA);
}

TEST_F(CommandsTest, SharedSwitchesReachOtherViewsAtTheirNextTickWithoutAClear)
{
    ViewPtr a = MakeView(), b = MakeView();
    // The command toggles, so the switch has to be off first for a's command to turn it on.
    g_bSmooth = false;
    Command(*a, ID_STARS_SMOOTH);  // smooth on again, from a
    Command(*a, ID_STARS_REVERSE); // reverse, from a
    Command(*a, ID_COLOR_RED);
    EXPECT_FALSE(b->HasPendingPaint()) << "only the commanded view repaints";
    Flush();

    g_bSmooth = false; // whole steps, to see the direction
    std::vector<int> before;
    for (UINT i = 0; i < b->m_nStars; ++i)
        before.push_back(b->m_pStars[i].m_x);
    const auto erases = Frames(b).erases;
    // Sends the tick directly instead of waiting for b's 200 ms period to pass.
    b->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    EXPECT_EQ(Frames(b).erases, erases) << "a tick never clears";
    // Every star of b moved left by its speed, or left the field at the
    // left edge and came back on or past the right one.
    for (UINT i = 0; i < b->m_nStars; ++i) {
        // In reverse a star at 100 with speed 4 must now be at 96. A star that left the field
        // comes back at 320 or beyond, where the first comparison need not hold.
        const int x = b->m_pStars[i].m_x;
        ASSERT_TRUE(x == before[i] - int(b->m_pStars[i].m_nSpeed) || x >= 320)
            << "star " << i << " from " << before[i] << " to " << x;
    }
    const CStar& last = b->m_pStars[b->m_nStars - 1];
    // A star can lie outside the 320 by 240 field, where there is no pixel to read.
    if (last.m_x >= 0 && last.m_x < 320 && last.m_y >= 0 && last.m_y < 240) {
        EXPECT_EQ(GetRValue(b->GetSurfacePixel(last.m_x, last.m_y)), 255) << "red reached b";
    }
}

TEST_F(CommandsTest, AfterTheClosingHintOnlyNoneIsChecked)
{
    ViewPtr view = MakeView();
    // Both are set by hand so that their marks start out on. Otherwise the zeros below would not
    // show that the hint had cleared them.
    g_bReverse = g_bVertical = true;
    view->OnUpdate(nullptr, HINT_DOC_CLOSING, nullptr);
    EXPECT_EQ(CheckOf(*view, ID_COLOR_NONE), 1);
    for (UINT id : {ID_COLOR_RED, ID_COLOR_GREEN, ID_COLOR_BLUE, ID_STARS_REVERSE,
                    ID_STARS_VERTICAL, ID_STARS_SMOOTH})
        EXPECT_EQ(CheckOf(*view, id), 0) << id;
}

TEST_F(CommandsTest, RestartsPutEveryStarOnTheEdgeAndRepaint)
{
    ViewPtr view = MakeView();
    // Whole steps make the next paint carry a star at x = 1 past the left edge.
    g_bSmooth = false;
    g_bReverse = true;
    view->OnRestartHorizontal(); // along the axis of motion: x = 1
    for (UINT i = 0; i < view->m_nStars; ++i)
        ASSERT_EQ(view->m_pStars[i].m_x, 1) << i;
    // In reverse motion every star then wraps at the next paint, which the
    // command's own repaint is.
    Flush();
    // The lower bound is 319, the last column of the field, so a star may reappear on the right
    // edge or beyond it.
    for (UINT i = 0; i < view->m_nStars; ++i)
        ASSERT_GE(view->m_pStars[i].m_x, 320 - 1) << i;

    // Taken after the flush, since that paint moved the stars. The positions are compared below
    // before Repainted paints and moves them again.
    std::vector<int> xs;
    for (UINT i = 0; i < view->m_nStars; ++i)
        xs.push_back(view->m_pStars[i].m_x);
    view->OnRestartVertical(); // across it: y = 1, x untouched
    for (UINT i = 0; i < view->m_nStars; ++i) {
        ASSERT_EQ(view->m_pStars[i].m_y, 1) << i;
        ASSERT_EQ(view->m_pStars[i].m_x, xs[i]) << i;
    }
    EXPECT_TRUE(Repainted(*view));
}

TEST_F(CommandsTest, DensityZeroLeavesABlackWindowOnWhichRestartOnlyRepaints)
{
    ViewPtr view = MakeView();
    // Queued before the command, because the command does not return until the dialog closes. The
    // assertion inside leaves only this step, not the test.
    WhenModal([](QWidget* dialog) {
        QLineEdit* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText("0");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Command(*view, ID_STARS_DENSITY);
    EXPECT_EQ(view->m_nStars, 0u);
    Flush();
    // With no stars there is nothing to place on an edge, yet each restart must still clear the
    // window once.
    for (UINT id : {ID_RESTART_HORIZONTAL, ID_RESTART_VERTICAL}) {
        Command(*view, id);
        EXPECT_TRUE(Repainted(*view)) << id;
    }
    // A tick must also cope with an empty field and leave nothing behind on the surface.
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    const QImage& image = view->GetSurfaceImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(view->GetSurfacePixel(x, y), RGB(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), 200u) << "the timer keeps running";
}

TEST_F(CommandsTest, CancelledDialogsStillClearAndMoveEveryStarOneStep)
{
    for (UINT id : {ID_STARS_DENSITY, ID_STARS_VELOCITY}) {
        ViewPtr view = MakeView();
        g_bSmooth = false;
        // Gets any earlier paint out of the way, so that the positions saved next differ from the
        // final ones by exactly one step.
        Flush();
        // Kept to show that cancelling leaves the same array in place, and not a new one of equal
        // size.
        CStar* stars = view->m_pStars;
        std::vector<int> xs;
        for (UINT i = 0; i < view->m_nStars; ++i)
            xs.push_back(view->m_pStars[i].m_x);
        WhenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        Command(*view, id);
        EXPECT_EQ(view->m_pStars, stars) << id;
        EXPECT_EQ(view->m_nStars, 500u) << id;
        EXPECT_EQ(view->m_nInterval, 200) << id;
        EXPECT_TRUE(Repainted(*view)) << id;
        for (UINT i = 0; i < view->m_nStars; ++i) {
            // Motion is forward here: a star at 100 with speed 5 must end at 105. A wrapped star
            // lands left of where it was, which the second half of the check allows.
            const int moved = xs[i] + int(view->m_pStars[i].m_nSpeed);
            const int x = view->m_pStars[i].m_x;
            // One step on, or wrapped (with a new speed) past the edge.
            ASSERT_TRUE(x == moved || x < xs[i]) << id << " star " << i;
        }
        ResetStarfield();
    }
}

} // namespace
