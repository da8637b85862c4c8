/*
 * Checks how a star is placed, moved, wrapped and painted, and that updating a whole field at once
 * equals updating its stars one by one. Most tests place a star by hand, set the generator to a
 * known state, run Update on a memory surface and compare position, speed, pixels and the number
 * of draws used. The draw count matters because all stars share one generator: a single extra or
 * missing draw would change every later star. The switches are globals as well, so they must be
 * set before the Update they are meant to affect.
 */
#include "starfieldtest.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <type_traits>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// A placed star, non-smooth motion by its speed, on a 640-wide window.
struct MoveCase
{
    const char* name;
    bool vertical;
    bool reverse;
    RECT rect;
    std::int32_t along; // coordinate on the axis of motion before the frame
    std::uint32_t speed;
    std::int32_t expected; // that coordinate after the frame
    bool wrapped;
};

// Horizontal cases keep 1000 rows and vertical ones 1000 columns, so that the
// cross coordinate drawn on a wrap (draw 41) is 1, not 0.
const MoveCase kMoveCases[] = {
    {"ForwardReachesExtentWrapsToZero", false, false, {0, 0, 640, 1000}, 630, 10, 0, true},
    {"ForwardStopsJustInside", false, false, {0, 0, 640, 1000}, 630, 9, 639, false},
    {"ForwardCarriesOvershoot", false, false, {0, 0, 640, 1000}, 630, 13, 3, true},
    {"ForwardFromBeyondEdge", false, false, {0, 0, 640, 1000}, 640, 1, 1, true},
    {"ReverseStopsAtOne", false, true, {0, 0, 640, 1000}, 10, 9, 1, false},
    {"ReverseAtZeroWrapsToExtent", false, true, {0, 0, 640, 1000}, 10, 10, 640, true},
    {"ReverseAddsOvershootPastExtent", false, true, {0, 0, 640, 1000}, 10, 13, 643, true},
    {"OffsetRectForwardWraps", false, false, {100, 50, 740, 1050}, 630, 10, 0, true},
    {"OffsetRectReverseWraps", false, true, {100, 50, 740, 1050}, 10, 13, 643, true},
    {"VerticalForwardWraps", true, false, {0, 0, 1000, 640}, 630, 10, 0, true},
    {"VerticalForwardStops", true, false, {0, 0, 1000, 640}, 630, 9, 639, false},
    {"VerticalReverseStops", true, true, {0, 0, 1000, 640}, 10, 9, 1, false},
    {"VerticalReverseWrapsToExtent", true, true, {0, 0, 1000, 640}, 10, 10, 640, true},
    {"VerticalReverseAddsOvershoot", true, true, {0, 0, 1000, 640}, 10, 13, 643, true},
    // Positions wrap around the 32-bit range instead of overflowing.
    {"ForwardPastInt32Max",
     false,
     false,
     {0, 0, 640, 1000},
     INT32_MAX - 5,
     10,
     INT32_MIN + 4,
     false},
    {"ReversePastInt32Min",
     false,
     true,
     {0, 0, 640, 1000},
     INT32_MIN + 3,
     10,
     INT32_MAX - 6,
     false},
    {"ReverseWrapPastInt32Max",
     false,
     true,
     {0, 0, 640, 1000},
     INT32_MIN + 12,
     10,
     INT32_MIN + 638,
     true},
    {"ReverseFromNegative", false, true, {0, 0, 640, 1000}, -5, 10, 655, true},
};

class MoveTest : public StarfieldParamTest<MoveCase>
{
};

} // namespace

// Forward motion computes n = position + speed and wraps to n - extent once n >= extent: 630 + 13
// = 643 becomes 3. Reverse computes n = position - speed and wraps to extent - n once n <= 0: 10 -
// 13 = -3 becomes 643. A wrap then draws the cross coordinate first and the new speed second;
// swapping these two draws would change both values.
TEST_P(MoveTest, StoresOrWrapsAndRedrawsCrossThenSpeed)
{
    const MoveCase& c = GetParam();
    g_bSmooth = false;
    g_bVertical = c.vertical;
    g_bReverse = c.reverse;
    // The cross coordinate 77 differs from the 1 that a wrap draws, so an unwanted redraw shows up
    // in the cases without a wrap.
    CStar star = c.vertical ? PlacedStar(77, c.along, c.speed) : PlacedStar(c.along, 77, c.speed);
    CMemorySurface surface(64, 64);
    CDC dc;
    surface.AttachDC(dc);
    // Must come after the star is built, because its constructor takes a draw of its own.
    SetStarRandState(1); // next draws: 41, 18467

    star.Update(&dc, c.rect);

    const std::int32_t along = c.vertical ? star.m_y : star.m_x;
    const std::int32_t across = c.vertical ? star.m_x : star.m_y;
    EXPECT_EQ(along, c.expected);
    EXPECT_FALSE(star.m_bFresh);
    if (c.wrapped) {
        EXPECT_EQ(across, 1);           // 41 across 1000
        EXPECT_EQ(star.m_nSpeed, 144u); // from 18467
        // Exactly two draws, since non-smooth motion takes none for the step itself.
        EXPECT_EQ(GetStarRandState(), StateAfterDraws(1, 2));
    } else {
        EXPECT_EQ(across, 77);
        EXPECT_EQ(star.m_nSpeed, c.speed);
        EXPECT_EQ(GetStarRandState(), 1u);
    }
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Star, MoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// One forced draw and the cross coordinate it must give: the fraction draw / 32767 times the
// extent, cut to an integer. Draw 18467 over 640 gives 360. The largest draw gives the extent
// itself, so the range includes both ends, and an extent of 0 always gives 0.
struct CoordinateCase
{
    std::int32_t extent;
    int draw;
    std::int32_t expected;
};

// The double-precision fraction, not integer division (93 * 17969 / 32767 is 51).
const CoordinateCase kCoordinateCases[] = {
    {93, 17969, 50},   {640, 32767, 640}, {480, 32767, 480},
    {1, 32767, 1},     {0, 32767, 0},     {1080, 32767, 1080},
    {93, 0, 0},        {1000, 41, 1},     {INT32_MAX, 32767, INT32_MAX},
    {640, 18467, 360}, {480, 6334, 92},
};

class CoordinateTest : public StarfieldParamTest<CoordinateCase>
{
};

} // namespace

TEST_P(CoordinateTest, WrapDrawsCrossCoordinateFromTheFraction)
{
    const CoordinateCase& c = GetParam();
    g_bSmooth = false;
    // 630 + 10 reaches 640 exactly, so x becomes 0 and the forced draw is spent on y. The speed
    // drawn next does not matter here.
    CStar star = PlacedStar(630, 5, 10); // wraps this frame
    CMemorySurface surface(16, 16);
    CDC dc;
    surface.AttachDC(dc);
    SetStarRandState(StateBeforeDraw(c.draw));

    star.Update(&dc, RECT{0, 0, 640, c.extent});

    EXPECT_EQ(star.m_x, 0);
    EXPECT_EQ(star.m_y, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Star, CoordinateTest, ::testing::ValuesIn(kCoordinateCases));

namespace {

// One smooth frame: the speed, the forced draw and whether the star moves by 1 or 0. Faster stars
// pass the threshold more often, so in smooth mode speed sets how frequently a star moves rather
// than how far.
struct SmoothCase
{
    std::uint32_t speed;
    int draw;
    std::int32_t step;
};

// The threshold is draw * 255 / 32767; a speed at or above it steps.
const SmoothCase kSmoothCases[] = {
    {1, 0, 1},       {1, 256, 1},     {1, 257, 0},     {1, 32767, 0},
    {100, 12978, 1}, {100, 12979, 0}, {254, 32766, 1}, {254, 32767, 0},
    {255, 32767, 1}, {256, 32767, 1}, {256, 0, 1},
};

class SmoothTest : public StarfieldParamTest<SmoothCase>
{
};

} // namespace

// The threshold is cut to an integer before the comparison. For speed 1, draw 256 gives 65280 /
// 32767 = 1 and the star steps, while draw 257 gives 2 and it stays. The threshold never exceeds
// 255, so speeds 255 and 256 step on every frame.
TEST_P(SmoothTest, StepsOneWhenSpeedReachesThreshold)
{
    const SmoothCase& c = GetParam();
    // Position 100 is far from both edges, so no wrap can add draws to the one being counted.
    CStar star = PlacedStar(100, 50, c.speed);
    CMemorySurface surface(16, 16);
    CDC dc;
    surface.AttachDC(dc);
    SetStarRandState(StateBeforeDraw(c.draw));

    star.Update(&dc, RECT{0, 0, 640, 480});

    EXPECT_EQ(star.m_x, 100 + c.step);
    EXPECT_EQ(star.m_y, 50);
    EXPECT_EQ(star.m_nSpeed, c.speed);
    // StateBeforeDraw picks the state whose successor is draw << 16, so finding that value here
    // means the generator stepped once.
    EXPECT_EQ(GetStarRandState(), std::uint32_t(c.draw) << 16) << "one draw only";
}

INSTANTIATE_TEST_SUITE_P(Star, SmoothTest, ::testing::ValuesIn(kSmoothCases));

using StarTest = StarfieldTest;

// The wrap test looks at the resulting position, not at whether the star moved: 0 - 0 = 0 still
// satisfies n <= 0, and the star lands on 640 - 0.
TEST_F(StarTest, SmoothReverseOnZeroWrapsEvenWithoutAStep)
{
    g_bReverse = true;
    CStar star = PlacedStar(0, 50, 1);
    CMemorySurface surface(16, 16);
    CDC dc;
    surface.AttachDC(dc);
    SetStarRandState(StateBeforeDraw(32767)); // step 0 for speed 1

    star.Update(&dc, RECT{0, 0, 640, 480});

    EXPECT_EQ(star.m_x, 640);
    // Three draws in order: the smooth threshold, the cross coordinate and the new speed.
    EXPECT_EQ(GetStarRandState(), StateAfterDraws(StateBeforeDraw(32767), 3));
}

TEST_F(StarTest, FirstUpdatePlacesXThenYAndStepsInTheSameFrame)
{
    struct Case
    {
        bool smooth;
        std::int32_t x;
        int draws;
    };
    // Draws after the constructor's 41: 18467 -> x 360, 6334 -> y 92, then
    // smooth draws 26500 (threshold 206, no step for speed 1).
    for (const Case& c : {Case{false, 361, 3}, Case{true, 360, 4}}) {
        // Puts the generator back to 1 for each case; otherwise the second star would continue the
        // first one's sequence.
        ResetStarfield();
        g_bSmooth = c.smooth;
        CStar star;
        ASSERT_EQ(star.m_nSpeed, 1u);
        CMemorySurface surface(640, 480);
        // Erasing paints black, which would be invisible on a black surface. On this grey a stray
        // erase would be reported as a changed pixel.
        surface.Clear(RGB(9, 9, 9));
        CDC dc;
        surface.AttachDC(dc);

        star.Update(&dc, RECT{0, 0, 640, 480});

        EXPECT_FALSE(star.m_bFresh);
        EXPECT_EQ(star.m_x, c.x);
        EXPECT_EQ(star.m_y, 92);
        EXPECT_EQ(GetStarRandState(), StateAfterDraws(1, c.draws));
        // Nothing erased: the one changed pixel is the new centre.
        const std::vector<RecordedPixel> expected = {{c.x, 92, RGB(1, 1, 255)}};
        EXPECT_EQ(ChangedPixels(surface, RGB(9, 9, 9)), expected);
    }
}

// The star moves from 100 to 200 on a 400-wide window, so it neither wraps nor changes speed.
// Whatever remains of the old pattern would appear as extra pixels beside the new one.
TEST_F(StarTest, UpdateErasesOldPatternAndPaintsNewOne)
{
    g_bSmooth = false;
    CMemorySurface surface(400, 200);
    CDC dc;
    surface.AttachDC(dc);
    CStar star = PlacedStar(100, 100, 100);
    // Paints the star where it stands, because PlacedStar only sets fields and Update would
    // otherwise have nothing to erase.
    star.Paint(&dc, 100, 100, 100, true);
    const std::uint32_t state = GetStarRandState();

    star.Update(&dc, RECT{0, 0, 400, 200});

    EXPECT_EQ(star.m_x, 200);
    EXPECT_EQ(GetStarRandState(), state) << "no wrap, no smooth: no draw";
    // Recorded after Update, so the pattern is taken at the new position.
    std::vector<RecordedPixel> expected = RecordPaint(star, 100, 100, 100, true);
    // ChangedPixels lists pixels row by row, while the recording keeps painting order, so both
    // need the same order before they are compared.
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    EXPECT_EQ(ChangedPixels(surface, kBlack), expected);
}

// Frames of a crowded field, stars overlapping one another and the edges,
// against the rule taken literally one star at a time: erase where it was,
// move, paint where it is.
struct FieldCase
{
    const char* name;
    bool smooth, vertical, reverse;

    // The display switches of this case, for every star from now on.
    void Apply() const
    {
        g_bSmooth = smooth;
        g_bVertical = vertical;
        g_bReverse = reverse;
    }
};

class FieldFrameTest : public StarfieldParamTest<FieldCase>
{
};

// Overlap makes the order visible: erasing one star can black out pixels of a star painted earlier
// in the same frame. Erasing all stars first and painting them afterwards would therefore give a
// different picture.
TEST_P(FieldFrameTest, EveryFrameEqualsEraseMovePaintStarByStar)
{
    const FieldCase& c = GetParam();
    c.Apply();
    const RECT rect{0, 0, 64, 48};
    CMemorySurface surface(64, 48, true), reference(64, 48);
    CDC dc, referenceDc, moveOnly; // moveOnly has no surface: it moves stars, paints nothing
    surface.AttachDC(dc);
    reference.AttachDC(referenceDc);
    std::vector<CStar> stars(150);
    for (CStar& star : stars)
        star.Update(&dc, rect); // placement and a first frame
    // Fresh stars erase nothing on their first frame, so painting them in array order on the
    // reference must give the same pixels. The model then starts from equal stars and an equal
    // picture.
    for (const CStar& star : stars)
        star.Paint(&referenceDc, star.m_nSpeed, star.m_nSpeed, star.m_nSpeed, true);
    ASSERT_TRUE(std::equal(surface.Bits(), surface.Bits() + 64 * 48, reference.Bits()));
    std::vector<CStar> model = stars;
    for (int frame = 0; frame < 60; ++frame) {
        const std::uint32_t state = GetStarRandState();
        for (CStar& star : stars)
            star.Update(&dc, rect);
        const std::uint32_t after = GetStarRandState();
        // Rewinds the generator so that the model spends the very draws the real stars spent in
        // this frame.
        SetStarRandState(state);
        for (CStar& star : model) {
            // Update overwrites the position and, on a wrap, the speed, so the old star must be
            // kept to erase it where it was.
            const CStar before = star;
            star.Update(&moveOnly, rect);
            before.Paint(&referenceDc, 0, 0, 0, false);
            star.Paint(&referenceDc, star.m_nSpeed, star.m_nSpeed, star.m_nSpeed, true);
        }
        ASSERT_EQ(GetStarRandState(), after) << "frame " << frame;
        for (std::size_t i = 0; i < stars.size(); ++i)
            ASSERT_TRUE(stars[i].m_x == model[i].m_x && stars[i].m_y == model[i].m_y &&
                        stars[i].m_nSpeed == model[i].m_nSpeed)
                << "star " << i << ", frame " << frame;
        // Against RGB(1, 2, 3) black pixels are listed too, so a pixel erased on only one surface
        // makes the lists differ. A failure also prints coordinates and colours.
        ASSERT_EQ(ChangedPixels(surface, RGB(1, 2, 3)), ChangedPixels(reference, RGB(1, 2, 3)))
            << "frame " << frame;
    }
}

const FieldCase kFieldCases[] = {
    {"Smooth", true, false, false},
    {"NotSmooth", false, false, false},
    {"SmoothVertical", true, true, false},
    {"SmoothReverse", true, false, true},
    {"NotSmoothVerticalReverse", false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Star, FieldFrameTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh star is placed only when the device reports RC_BITBLT. Until then Update leaves it fresh
// at 0, 0 and takes no draw, so the random sequence does not depend on how many frames were
// refused.
TEST_F(StarTest, SurfaceWithoutBitBltKeepsFreshStarsAway)
{
    CStar star;
    CMemorySurface surface(64, 64, true);
    surface.SetRasterCaps(0);
    CDC dc;
    surface.AttachDC(dc);
    const std::uint32_t state = GetStarRandState();

    for (int frame = 0; frame < 3; ++frame)
        star.Update(&dc, RECT{0, 0, 64, 64});

    EXPECT_TRUE(star.m_bFresh);
    EXPECT_EQ(star.m_x, 0);
    EXPECT_EQ(star.m_y, 0);
    EXPECT_EQ(GetStarRandState(), state);
    EXPECT_TRUE(ChangedPixels(surface, kBlack).empty());
    EXPECT_EQ(surface.CountDirtyTiles(), 0);

    surface.SetRasterCaps(RC_BITBLT);
    // With the sequence untouched, the next draws are 18467 and 6334, which place the star at 36,
    // 12, inside the surface.
    star.Update(&dc, RECT{0, 0, 64, 64});
    EXPECT_FALSE(star.m_bFresh);
    EXPECT_FALSE(ChangedPixels(surface, kBlack).empty());
}

TEST_F(StarTest, CapabilityComesFromAttributeDevicePixelsGoToOutput)
{
    g_bSmooth = false;
    CMemorySurface output(64, 64), attribute(64, 64);
    CDC dc;
    // The two handles are set separately so that they name different surfaces, which shows which
    // one is asked for its capabilities and which one receives the pixels.
    dc.m_hDC = output.GetHDC();
    dc.m_hAttribDC = attribute.GetHDC();

    output.SetRasterCaps(0);
    CStar first;
    first.Update(&dc, RECT{0, 0, 64, 64});
    EXPECT_FALSE(first.m_bFresh) << "output device caps must not be asked";
    EXPECT_FALSE(ChangedPixels(output, kBlack).empty());
    EXPECT_TRUE(ChangedPixels(attribute, kBlack).empty());

    output.SetRasterCaps(RC_BITBLT);
    attribute.SetRasterCaps(0);
    CStar second;
    second.Update(&dc, RECT{0, 0, 64, 64});
    EXPECT_TRUE(second.m_bFresh);
    // Only a fresh star asks: a placed one keeps moving.
    const std::int32_t x = first.m_x;
    first.Update(&dc, RECT{0, 0, 64, 64});
    EXPECT_NE(first.m_x, x);
}

// The axis is relative to the motion: RestartHorizontal sets the coordinate along it to 1 and
// RestartVertical the one across it. With vertical motion RestartHorizontal therefore changes y,
// and 300, 200 becomes 300, 1. Speed, the fresh flag and the generator stay as they were.
TEST_F(StarTest, RestartsSetOneAlongOrAcrossTheAxis)
{
    struct Case
    {
        bool vertical;
        bool horizontalRestart;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {false, true, 1, 200}, {false, false, 300, 1}, {true, true, 300, 1}, {true, false, 1, 200}};
    for (const Case& c : cases) {
        g_bVertical = c.vertical;
        for (bool fresh : {false, true}) {
            CStar star = PlacedStar(300, 200, 50);
            star.m_bFresh = fresh;
            const std::uint32_t state = GetStarRandState();
            if (c.horizontalRestart)
                star.RestartHorizontal();
            else
                star.RestartVertical();
            EXPECT_EQ(star.m_x, c.x);
            EXPECT_EQ(star.m_y, c.y);
            EXPECT_EQ(star.m_nSpeed, 50u);
            EXPECT_EQ(star.m_bFresh, fresh);
            EXPECT_EQ(GetStarRandState(), state);
        }
    }
}

TEST_F(StarTest, ReverseRestartWrapsEveryStarOnTheNextFrame)
{
    for (bool vertical : {false, true}) {
        // Needed in each round, because the previous one leaves g_bReverse on and the generator
        // advanced.
        ResetStarfield();
        g_bSmooth = false;
        g_bVertical = vertical;
        const RECT rect{0, 0, 640, 480};
        const std::int32_t extent = vertical ? 480 : 640;
        CMemorySurface surface(640, 480);
        CDC dc;
        surface.AttachDC(dc);
        std::vector<CStar> stars(200);
        // Takes the stars out of the fresh state first; a fresh star would be placed at random on
        // its next Update and lose the restart position.
        for (CStar& s : stars)
            s.Update(&dc, rect);

        g_bReverse = true;
        for (CStar& s : stars)
            s.RestartHorizontal();
        for (CStar& s : stars) {
            // Read before Update, because the wrap draws a new speed. A star of speed 144 on the
            // 640 axis goes to 1 - 144 = -143 and lands on 640 + 143 = 783.
            const std::uint32_t speed = s.m_nSpeed;
            s.Update(&dc, rect);
            // n = 1 - speed <= 0, so the star lands on extent - n.
            EXPECT_EQ(vertical ? s.m_y : s.m_x, extent + std::int32_t(speed) - 1);
        }
    }
}

// With an extent of 0 the wrap subtracts nothing, so the position keeps growing, yet every frame
// still redraws the cross coordinate and the speed. The first frame ends at x 1 with speed 150
// from draw 19169, so the second ends at 151.
TEST_F(StarTest, EmptyRectangleWrapsEveryFrameAndGrowsByTheStep)
{
    g_bSmooth = false;
    CMemorySurface surface(32, 32);
    CDC dc;
    surface.AttachDC(dc);
    CStar star;
    star.Update(&dc, RECT{0, 0, 0, 0});
    // Placed at 0, then stepped by the speed and wrapped (0 + speed >= 0).
    EXPECT_EQ(star.m_x, 1);
    EXPECT_EQ(star.m_y, 0);
    for (int frame = 0; frame < 20; ++frame) {
        const std::int32_t x = star.m_x;
        const std::uint32_t speed = star.m_nSpeed;
        const std::uint32_t state = GetStarRandState();
        star.Update(&dc, RECT{0, 0, 0, 0});
        EXPECT_EQ(star.m_x, x + std::int32_t(speed));
        EXPECT_EQ(star.m_y, 0);
        // Two draws per frame: the cross coordinate, which is 0 whatever is drawn, and the next
        // speed.
        EXPECT_EQ(GetStarRandState(), StateAfterDraws(state, 2));
    }
}

// Starts 2000 below the top of the range, so steps of up to 256 need at least eight frames to pass
// it. The loop ends on the frame that passes; its limit of 100 stops it if that never happens, and
// the check on passed then fails.
TEST_F(StarTest, LongRunPastInt32MaxWrapsAroundAndKeepsPainting)
{
    g_bSmooth = false;
    CMemorySurface surface(32, 32, true);
    CDC dc;
    surface.AttachDC(dc);
    CStar star = PlacedStar(INT32_MAX - 2000, 3, 256);
    bool passed = false;
    for (int frame = 0; frame < 100 && !passed; ++frame) {
        // Held in 64 bits so that the expected sum cannot overflow; past the top, 2^32 is taken
        // off to get the 32-bit result.
        const std::int64_t x = star.m_x;
        const std::int64_t speed = star.m_nSpeed;
        star.Update(&dc, RECT{0, 0, 0, 0});
        std::int64_t expected = x + speed;
        if (expected > INT32_MAX) {
            expected -= std::int64_t(1) << 32;
            passed = true;
        }
        ASSERT_EQ(star.m_x, expected);
        ASSERT_GE(star.m_nSpeed, 1u);
        ASSERT_LE(star.m_nSpeed, 256u);
    }
    EXPECT_TRUE(passed);
    EXPECT_LT(star.m_x, 0);
    // Every pixel lay far outside the surface.
    EXPECT_TRUE(ChangedPixels(surface, kBlack).empty());
    EXPECT_EQ(surface.CountDirtyTiles(), 0);
}

TEST_F(StarTest, NullDeviceContextIsIgnored)
{
    g_bSmooth = false;
    CStar star;
    const std::uint32_t state = GetStarRandState();
    star.Update(nullptr, RECT{0, 0, 64, 64});
    star.Paint(nullptr, 1, 1, 1, true);
    CDC unattached;
    // Cleared by hand so that the star counts as placed at 0, 0. Its speed of 1, from draw 41,
    // takes it to 1 without a wrap, so no draw is taken.
    star.m_bFresh = false;
    star.Update(&unattached, RECT{0, 0, 64, 64});
    EXPECT_EQ(star.m_x, 1) << "a placed star still moves";
    EXPECT_EQ(GetStarRandState(), state);
}

// The fields take 13 bytes, and 4-byte alignment pads the size to 16. Standard layout is what
// makes offsetof dependable here, and a virtual method would break it. Changing the type or order
// of a field stops the build or fails this test.
TEST(StarLayoutTest, FourPlainFieldsInOrder)
{
    static_assert(std::is_standard_layout_v<CStar>);
    static_assert(!std::is_polymorphic_v<CStar>);
    static_assert(std::is_same_v<decltype(CStar::m_x), std::int32_t>);
    static_assert(std::is_same_v<decltype(CStar::m_y), std::int32_t>);
    static_assert(std::is_same_v<decltype(CStar::m_nSpeed), std::uint32_t>);
    static_assert(std::is_same_v<decltype(CStar::m_bFresh), bool>);
    EXPECT_EQ(offsetof(CStar, m_x), 0u);
    EXPECT_EQ(offsetof(CStar, m_y), 4u);
    EXPECT_EQ(offsetof(CStar, m_nSpeed), 8u);
    EXPECT_EQ(offsetof(CStar, m_bFresh), 12u);
    EXPECT_EQ(sizeof(CStar), 16u);
}

namespace {

// The field's frame against the rule taken literally: Update of each star in
// array order, from the same point of the random sequence. Crowded, so that
// stars overlap each other and the edges; every few frames some stars are
// made afresh, and a frame goes to a device without a surface.
class FieldUpdateAllTest : public StarfieldParamTest<FieldCase>
{
};

// Flattens the dirty flags row by row, so that two surfaces of equal size can be compared in a
// single check.
std::vector<bool> Tiles(const CMemorySurface& surface)
{
    std::vector<bool> tiles;
    for (int row = 0; row < surface.TileRows(); ++row)
        for (int column = 0; column < surface.TileColumns(); ++column)
            tiles.push_back(surface.IsTileDirty(column, row));
    return tiles;
}

// UpdateAll may do its work in any way as long as stars, generator, pixels and dirty tiles all end
// up as a plain loop over Update leaves them. They are compared after every frame, so a failure
// names the first frame that differs.
TEST_P(FieldUpdateAllTest, EqualsUpdateOfEveryStarInOrder)
{
    const FieldCase& c = GetParam();
    c.Apply();
    const RECT rect{0, 0, 96, 64};
    CMemorySurface field(96, 64, true), literal(96, 64, true);
    CDC fieldDc, literalDc, noSurface;
    field.AttachDC(fieldDc);
    literal.AttachDC(literalDc);
    std::vector<CStar> stars(300);
    // Copied rather than constructed again, because new stars would take new draws and get other
    // speeds.
    std::vector<CStar> model = stars;
    for (int frame = 0; frame < 80; ++frame) {
        // Frames 5, 15, 25 and so on replace every 13th star, starting at an index that changes
        // with the frame: 5, 18, 31 in frame 5 and 1, 14, 27 in frame 15. A replaced star no
        // longer knows where it was painted, so its old pattern is left behind on both surfaces
        // alike.
        if (frame % 10 == 5)
            for (std::size_t i = frame % 7; i < stars.size(); i += 13)
                stars[i] = model[i] = CStar(); // fresh in both, one draw each
        // Stars still move in a frame without a surface, so the next painted frame erases at
        // positions that were never painted. Both sides must treat this the same way.
        CDC* const dc = frame % 10 == 7 ? &noSurface : &fieldDc;
        CDC* const modelDc = frame % 10 == 7 ? &noSurface : &literalDc;
        const std::uint32_t state = GetStarRandState();
        CStar::UpdateAll(stars.data(), stars.size(), dc, rect);
        const std::uint32_t after = GetStarRandState();
        // Replays the frame from the same state; without this the model would draw different
        // numbers.
        SetStarRandState(state);
        for (CStar& star : model)
            star.Update(modelDc, rect);
        ASSERT_EQ(GetStarRandState(), after) << "frame " << frame;
        for (std::size_t i = 0; i < stars.size(); ++i)
            ASSERT_TRUE(stars[i].m_x == model[i].m_x && stars[i].m_y == model[i].m_y &&
                        stars[i].m_nSpeed == model[i].m_nSpeed &&
                        stars[i].m_bFresh == model[i].m_bFresh)
                << "star " << i << ", frame " << frame;
        ASSERT_TRUE(std::equal(field.Bits(), field.Bits() + 96 * 64, literal.Bits()))
            << "frame " << frame;
        ASSERT_EQ(Tiles(field), Tiles(literal)) << "frame " << frame;
    }
    // A null device and an empty field change nothing and draw nothing.
    const std::uint32_t state = GetStarRandState();
    CStar::UpdateAll(stars.data(), stars.size(), nullptr, rect);
    CStar::UpdateAll(nullptr, 0, &fieldDc, rect);
    EXPECT_EQ(GetStarRandState(), state);
}

INSTANTIATE_TEST_SUITE_P(Star, FieldUpdateAllTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
