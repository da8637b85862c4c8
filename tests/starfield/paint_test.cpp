/*
 * Tests how a star is painted and erased: which pixels it touches, in what order and colour, and
 * which tiles of the surface it marks. RecordPaint yields the pixels in painting order, while
 * ChangedPixels reads back what really changed on a memory surface. Many tests compare the two,
 * after sorting the recorded pixels by row. The recorded list is itself held against the literal
 * pattern and the ring rule, so both sides cannot drift together. The colour switches g_bRed,
 * g_bGreen and g_bBlue are globals, and tests that depend on them set them before painting.
 */
#include "starfieldtest.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

// Every pixel of the full pattern, in painting order, as (dx, dy).
const std::vector<std::pair<int, int>> kFullPattern = {
    {0, 0},                              // centre
    {-1, -1}, {-1, 1}, {1, -1}, {1, 1},  // ring 1, diagonal
    {1, 0},   {-1, 0}, {0, 1},  {0, -1}, // ring 2, straight
    {-2, -2}, {-2, 2}, {2, -2}, {2, 2},  // ring 3
    {2, 0},   {-2, 0}, {0, 2},  {0, -2}, // ring 4
    {-3, -3}, {-3, 3}, {3, -3}, {3, 3},  // ring 5
    {3, 0},   {-3, 0}, {0, 3},  {0, -3}, // ring 6
    {-4, -4}, {-4, 4}, {4, -4}, {4, 4},  // ring 7
    {4, 0},   {-4, 0}, {0, 4},  {0, -4}, // ring 8
    {-5, -5}, {-5, 5}, {5, -5}, {5, 5},  // ring 9
};

// The widest pattern reaches 5 pixels from its centre, so here it spans 15 to 25 across and 25 to
// 35 down and stays inside the 64 x 64 surfaces.
constexpr int kX = 20, kY = 30;
// Not black, because erasing writes black and would otherwise leave no visible change. The three
// channels differ, so a swapped channel would show.
constexpr COLORREF kBackground = RGB(1, 2, 3);

struct CountCase
{
    std::uint32_t speed;
    std::size_t pixels;
};

// Ring k appears once the speed is above 25 k, and each ring adds four pixels to the centre. The
// speeds sit on both sides of the limits: 225 gives 8 rings and 1 + 4 * 8 = 33 pixels, 226 gives
// the ninth ring and 37.
const CountCase kCountCases[] = {
    {1, 1},    {25, 1},   {26, 5},   {50, 5},   {51, 9},   {75, 9},   {76, 13},
    {100, 13}, {101, 17}, {200, 29}, {201, 33}, {225, 33}, {226, 37}, {256, 37},
};

class RingTest : public StarfieldParamTest<CountCase>
{
};

// Puts pixels in order of y, then x, the order in which ChangedPixels is compared. The list is
// taken by value, so the caller's painting order is left as it was.
std::vector<RecordedPixel> SortedByRow(std::vector<RecordedPixel> pixels)
{
    std::sort(pixels.begin(), pixels.end(),
              [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return pixels;
}

} // namespace

TEST_P(RingTest, PaintsAPrefixOfThePatternInOrder)
{
    const CountCase& c = GetParam();
    const CStar star = PlacedStar(kX, kY, c.speed);
    // Painting and erasing must visit the same pixels in the same order, so both modes are held
    // against the one list.
    for (bool bDraw : {true, false}) {
        const std::vector<RecordedPixel> pixels = RecordPaint(star, 0, 0, 0, bDraw);
        // Must hold before the loop, which uses the same index in kFullPattern with its 37
        // entries.
        ASSERT_EQ(pixels.size(), c.pixels);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            EXPECT_EQ(pixels[i].x, kX + kFullPattern[i].first) << "pixel " << i;
            EXPECT_EQ(pixels[i].y, kY + kFullPattern[i].second) << "pixel " << i;
        }
    }
}

TEST_P(RingTest, PaintWritesExactlyTheRecordedPixels)
{
    const CountCase& c = GetParam();
    const CStar star = PlacedStar(kX, kY, c.speed);
    // Cleared before painting, so that a pixel differing from the background afterwards was
    // written by the star.
    CMemorySurface surface(64, 64);
    surface.Clear(kBackground);
    CDC dc;
    surface.AttachDC(dc);

    star.Paint(&dc, c.speed, c.speed, c.speed, true);

    EXPECT_EQ(ChangedPixels(surface, kBackground),
              SortedByRow(RecordPaint(star, c.speed, c.speed, c.speed, true)));
}

INSTANTIATE_TEST_SUITE_P(Paint, RingTest, ::testing::ValuesIn(kCountCases), [](const auto& info) {
    return "Speed" + std::to_string(info.param.speed);
});

namespace {

struct ColourCase
{
    const char* name;
    bool red, green, blue;
    std::uint32_t speed;
    std::vector<COLORREF> rings; // centre first, then each painted ring
};

// Builds the expected colours for the centre and each ring the speed allows. The centre is added
// even if the speed reaches no ring, and the list ends at ring 9.
std::vector<COLORREF> Greys(std::uint32_t speed, bool red, bool green, bool blue)
{
    std::vector<COLORREF> rings;
    for (std::uint32_t k = 0; k == 0 || (k <= 9 && speed > 25 * k); ++k) {
        // The fade is 10 per ring and only the low byte is kept: speed 256 gives 0 at the centre
        // but 246 in ring 1, so the centre is the darkest point. A ring exists only above 25 k, so
        // the subtraction does not go below zero.
        const BYTE grey = BYTE((speed - 10 * k) & 0xFF);
        rings.push_back(RGB(red ? 255 : grey, green ? 255 : grey, blue ? 255 : grey));
    }
    return rings;
}

// Some lists are written out by hand and some come from Greys. The two rows for speed 256 with red
// and green off check the same fade both ways. With every switch on, the fade cannot be seen and
// all rings are white.
const ColourCase kColourCases[] = {
    {"BlueOnly100",
     false,
     false,
     true,
     100,
     {RGB(100, 100, 255), RGB(90, 90, 255), RGB(80, 80, 255), RGB(70, 70, 255)}},
    {"AllOff256",
     false,
     false,
     false,
     256,
     {RGB(0, 0, 0), RGB(246, 246, 246), RGB(236, 236, 236), RGB(226, 226, 226), RGB(216, 216, 216),
      RGB(206, 206, 206), RGB(196, 196, 196), RGB(186, 186, 186), RGB(176, 176, 176),
      RGB(166, 166, 166)}},
    {"BlueOnly256", false, false, true, 256, Greys(256, false, false, true)},
    {"AllOn1", true, true, true, 1, {RGB(255, 255, 255)}},
    {"AllOn100", true, true, true, 100, std::vector<COLORREF>(4, RGB(255, 255, 255))},
    {"AllOn256", true, true, true, 256, std::vector<COLORREF>(10, RGB(255, 255, 255))},
    {"RedOnly60", true, false, false, 60, {RGB(255, 60, 60), RGB(255, 50, 50), RGB(255, 40, 40)}},
    {"GreenOnly30", false, true, false, 30, {RGB(30, 255, 30), RGB(20, 255, 20)}},
    {"RedGreen226", true, true, false, 226, Greys(226, true, true, false)},
    {"GreenBlue26", false, true, true, 26, {RGB(26, 255, 255), RGB(16, 255, 255)}},
    {"AllOff25", false, false, false, 25, {RGB(25, 25, 25)}},
};

class ColourTest : public StarfieldParamTest<ColourCase>
{
};

} // namespace

TEST_P(ColourTest, RingsFadeByTenAndSwitchesForceFullChannels)
{
    const ColourCase& c = GetParam();
    g_bRed = c.red;
    g_bGreen = c.green;
    g_bBlue = c.blue;
    const CStar star = PlacedStar(kX, kY, c.speed);
    const std::vector<RecordedPixel> pixels = RecordPaint(star, c.speed, c.speed, c.speed, true);
    // The first colour belongs to the single centre pixel and each further one to four pixels, so
    // 4 colours mean 1 + 4 * 3 = 13 pixels.
    ASSERT_EQ(pixels.size(), 1 + 4 * (c.rings.size() - 1));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Maps painting order to rings: pixel 0 gives 0, pixels 1 to 4 give 1, pixels 5 to 8 give
        // 2, and the last one, 36, gives 39 / 4 = 9.
        const std::size_t ring = (i + 3) / 4;
        EXPECT_EQ(pixels[i].colour, c.rings[ring]) << "pixel " << i << " ring " << ring;
    }

    // The same colours arrive on a surface.
    CMemorySurface surface(64, 64);
    CDC dc;
    surface.AttachDC(dc);
    star.Paint(&dc, c.speed, c.speed, c.speed, true);
    EXPECT_EQ(surface.GetPixel(kX, kY), c.rings[0]);
    // This neighbour belongs to ring 1. At speed 25 or less it is not painted and keeps the black
    // of the new surface.
    EXPECT_EQ(surface.GetPixel(kX + 1, kY + 1), c.rings.size() > 1 ? c.rings[1] : RGB(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Paint, ColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

using PaintTest = StarfieldTest;

TEST_F(PaintTest, PlainColourIgnoresSwitchesAndFade)
{
    const CStar star = PlacedStar(kX, kY, 256);
    for (bool on : {false, true}) {
        g_bRed = g_bGreen = g_bBlue = on;
        // With bDraw false the values are used as given except for the cut to one byte: 300
        // becomes 44 and 0x1FF becomes 255, the same in every ring and with the switches on or
        // off.
        for (const RecordedPixel& p : RecordPaint(star, 300, 0x1FF, 5, false))
            EXPECT_EQ(p.colour, RGB(44, 255, 5));
    }
}

TEST_F(PaintTest, ValuesAreTakenModulo256BeforeAndAfterTheFade)
{
    // With its switch on, blue would be forced to 255 and the wrap below zero could not be seen.
    g_bBlue = false;
    const CStar star = PlacedStar(kX, kY, 256);
    // 0x10A is 266, whose low byte is 10. Ring 1 then has 10 - 10 = 0 in green, while red and blue
    // go below zero and wrap to 251 and 246.
    const std::vector<RecordedPixel> pixels = RecordPaint(star, 5, 0x10A, 0, true);
    EXPECT_EQ(pixels[0].colour, RGB(5, 10, 0));
    EXPECT_EQ(pixels[1].colour, RGB(251, 0, 246)); // 5 - 10, 266 - 10, 0 - 10
}

TEST_F(PaintTest, EraseCoversExactlyThePaintedPatternWhateverTheSwitches)
{
    for (int switches = 0; switches < 8; ++switches) {
        // The three low bits of the counter give all eight combinations; 5, for example, turns on
        // red and blue.
        g_bRed = switches & 1;
        g_bGreen = switches & 2;
        g_bBlue = switches & 4;
        for (std::uint32_t speed : {1u, 25u, 26u, 100u, 101u, 226u, 256u}) {
            const CStar star = PlacedStar(kX, kY, speed);
            CMemorySurface surface(64, 64);
            surface.Clear(kBackground);
            CDC dc;
            surface.AttachDC(dc);
            star.Paint(&dc, speed, speed, speed, true);
            const std::vector<RecordedPixel> painted = ChangedPixels(surface, kBackground);

            // The painted star is wiped first, so the second list holds what the erase wrote by
            // itself and not what was left from painting.
            surface.Clear(kBackground);
            star.Paint(&dc, 0, 0, 0, false);
            std::vector<RecordedPixel> erased = ChangedPixels(surface, kBackground);

            // A pixel missed by the erase would stay behind as a trail when the star moves. The
            // sizes must agree before the lists are compared by index.
            ASSERT_EQ(erased.size(), painted.size())
                << "switches " << switches << " speed " << speed;
            for (std::size_t i = 0; i < erased.size(); ++i) {
                EXPECT_EQ(erased[i].x, painted[i].x);
                EXPECT_EQ(erased[i].y, painted[i].y);
                EXPECT_EQ(erased[i].colour, RGB(0, 0, 0));
            }
        }
    }
}

TEST_F(PaintTest, PixelsOutsideTheClipAreDroppedAndTheRestPainted)
{
    struct Case
    {
        const char* name;
        std::int32_t x, y;
        RECT clip;
    };
    // "PastFarEdge" has its centre off the surface at x = 66, but the pattern reaches back to 61,
    // so columns 61 to 63 still have to be painted. Skipping a star because its centre is outside
    // would fail here.
    const Case cases[] = {
        {"TopLeftCorner", 0, 0, {0, 0, 64, 64}},
        {"BottomRightCorner", 63, 63, {0, 0, 64, 64}},
        {"PastFarEdge", 66, 10, {0, 0, 64, 64}},
        {"SmallClip", 20, 20, {18, 19, 23, 21}},
        {"ClipLargerThanSurface", 62, 1, {-10, -10, 100, 100}},
    };
    for (const Case& c : cases) {
        const CStar star = PlacedStar(c.x, c.y, 256);
        CMemorySurface surface(64, 64);
        surface.Clear(kBackground);
        CDC dc;
        surface.AttachDC(dc, c.clip);
        star.Paint(&dc, 256, 256, 256, true);

        // What may appear is the recorded pattern cut to both the clip and the surface. The right
        // and bottom edges are exclusive, so "SmallClip" admits x from 18 to 22 and y from 19 to
        // 20.
        std::vector<RecordedPixel> expected;
        for (const RecordedPixel& p : RecordPaint(star, 256, 256, 256, true))
            if (p.x >= std::max(0, int(c.clip.left)) && p.x < std::min(64, int(c.clip.right)) &&
                p.y >= std::max(0, int(c.clip.top)) && p.y < std::min(64, int(c.clip.bottom)))
                expected.push_back(p);
        EXPECT_EQ(ChangedPixels(surface, kBackground), SortedByRow(expected)) << c.name;
    }
}

TEST_F(PaintTest, PatternNearTheEndOfTheRangeIsDropped)
{
    CMemorySurface surface(64, 64, true);
    CDC dc;
    surface.AttachDC(dc);
    // Adding an offset of up to 5 to these positions leaves the 32-bit range: INT32_MAX - 3 + 5
    // overflows. Such a star must be dropped as a whole, not wrapped to the other side.
    for (std::int32_t x : {INT32_MAX, INT32_MAX - 3, INT32_MIN, INT32_MIN + 2}) {
        for (std::int32_t y : {10, INT32_MAX, INT32_MIN + 1}) {
            const CStar star = PlacedStar(x, y, 256);
            star.Paint(&dc, 256, 256, 256, true);
            // The same pair with its axes exchanged, and in erase mode, so that both coordinates
            // and both modes meet the limits.
            PlacedStar(y, x, 256).Paint(&dc, 0, 0, 0, false);
        }
    }
    EXPECT_TRUE(ChangedPixels(surface, RGB(0, 0, 0)).empty());
    // A dropped star must not mark a tile either, even though no pixel shows the difference.
    EXPECT_EQ(surface.CountDirtyTiles(), 0);
}

TEST_F(PaintTest, MarksTheSameTilesAndPixelsAsOneSetPixelVPerPixel)
{
    // Positions on both sides of tile borders, wholly inside and partly
    // outside the surface.
    for (std::uint32_t speed : {1u, 26u, 51u, 76u, 101u, 126u, 226u, 256u}) {
        // The surface has two tiles of 16 pixels each way. With a reach of 5, a star at 10 ends at
        // 15 and stays in the first tile, while one at 11 reaches 16 and touches the second. At -6
        // and 37 even the widest star lies wholly outside.
        for (std::int32_t y = -6; y <= 38; ++y) {
            for (std::int32_t x :
                 {-6, -1, 0, 4, 5, 6, 10, 11, 12, 15, 16, 20, 21, 26, 27, 31, 32, 37}) {
                const CStar star = PlacedStar(x, y, speed);
                // Fresh surfaces for each position, because marks and pixels left by an earlier
                // star would hide a missing one. The third argument is set in the tests that ask
                // about dirty tiles.
                CMemorySurface painted(32, 32, true), reference(32, 32, true);
                CDC dc, referenceDc;
                painted.AttachDC(dc);
                reference.AttachDC(referenceDc);
                star.Paint(&dc, speed, speed, speed, true);
                // The reference writes the recorded pixels singly, so it marks a tile only if a
                // pixel lands in it. Any shortcut Paint takes for a star that lies inside one tile
                // must give the same result.
                for (const RecordedPixel& p : RecordPaint(star, speed, speed, speed, true))
                    referenceDc.SetPixelV(p.x, p.y, p.colour);

                for (int ty = 0; ty < 2; ++ty)
                    for (int tx = 0; tx < 2; ++tx)
                        ASSERT_EQ(painted.IsTileDirty(tx, ty), reference.IsTileDirty(tx, ty))
                            << "speed " << speed << " at " << x << "," << y << " tile " << tx << ","
                            << ty;
                // Compares the entire 32 x 32 surface, so a stray pixel away from the star is
                // noticed too.
                ASSERT_TRUE(std::equal(painted.Bits(), painted.Bits() + 32 * 32, reference.Bits()))
                    << "speed " << speed << " at " << x << "," << y;
            }
        }
    }
}

// Every speed a star can be given, the public member set by hand included:
// the pattern follows the literal rule, ring k only while the speed is above
// 25 k, and the surface changes in exactly those pixels.
TEST_F(PaintTest, EverySpeedPaintsTheRingsOfTheRule)
{
    for (std::uint32_t speed = 0; speed <= 400; ++speed) {
        // Counts rings by the rule itself: speed 0 gives none and still paints the centre, 51
        // gives two, and from 226 up to 400 the count stays at nine.
        std::size_t rings = 0;
        while (rings < 9 && speed > 25 * (rings + 1))
            ++rings;
        const CStar star = PlacedStar(kX, kY, speed);
        for (bool bDraw : {true, false}) {
            const UINT value = bDraw ? speed : 0;
            CMemorySurface surface(64, 64);
            surface.Clear(kBackground);
            CDC dc;
            surface.AttachDC(dc);
            star.Paint(&dc, value, value, value, bDraw);
            const std::vector<RecordedPixel> expected =
                SortedByRow(RecordPaint(star, value, value, value, bDraw));
            // Holds the recorded list against the rule before the surface is held against the
            // list. Without this step, an error shared by recording and painting would go
            // unnoticed.
            ASSERT_EQ(expected.size(), 1 + 4 * rings) << "speed " << speed;
            ASSERT_EQ(ChangedPixels(surface, kBackground), expected)
                << "speed " << speed << (bDraw ? " paint" : " erase");
        }
    }
}

// Tiles of 8 x 8 are narrower than the widest pattern (11 x 11), which can
// then lie over three columns and three rows of them: each tile a pixel of
// it lands in is marked, and none beyond its square.
TEST_F(PaintTest, OnEightPixelTilesEveryTileUnderAWideStarIsMarked)
{
    // Gives five tiles of 8 pixels each way. Centres from 5 to 24 keep the widest star between 0
    // and 29, so nothing is clipped and the tile divisions below have no negative operand, which
    // would round towards zero.
    constexpr int kSide = 40;
    // These speeds give patterns reaching 2, 4, 5 and 5 pixels from the centre. At x = 11 a reach
    // of 5 covers 6 to 16, which lies over tile columns 0, 1 and 2, so marking only the tiles at
    // the two ends would miss the middle one.
    for (std::uint32_t speed : {101u, 176u, 226u, 256u}) {
        for (std::int32_t y = 5; y <= 24; ++y) {
            for (std::int32_t x = 5; x <= 24; ++x) {
                const CStar star = PlacedStar(x, y, speed);
                CMemorySurface painted(kSide, kSide, true, 3), reference(kSide, kSide, true, 3);
                // The last constructor argument, 3, gives tiles of 2^3 = 8 pixels. The literal 8
                // in the divisions below relies on this.
                ASSERT_EQ(painted.TileSide(), 8);
                CDC dc, referenceDc;
                painted.AttachDC(dc);
                reference.AttachDC(referenceDc);
                star.Paint(&dc, speed, speed, speed, true);
                int reach = 0;
                for (const RecordedPixel& p : RecordPaint(star, speed, speed, speed, true)) {
                    referenceDc.SetPixelV(p.x, p.y, p.colour);
                    // The reach is taken from the pixels recorded, so the square fits the rings
                    // that were really painted at this speed.
                    reach = std::max({reach, std::abs(p.x - x), std::abs(p.y - y)});
                }
                for (int ty = 0; ty < painted.TileRows(); ++ty) {
                    for (int tx = 0; tx < painted.TileColumns(); ++tx) {
                        const bool underSquare = tx >= (x - reach) / 8 && tx <= (x + reach) / 8 &&
                                                 ty >= (y - reach) / 8 && ty <= (y + reach) / 8;
                        // Tested in one direction only: a tile that holds a pixel must be marked,
                        // but a marked tile need not hold one. This lets Paint mark all tiles
                        // under its square without looking at single pixels.
                        if (reference.IsTileDirty(tx, ty)) {
                            ASSERT_TRUE(painted.IsTileDirty(tx, ty))
                                << "speed " << speed << " at " << x << "," << y << " tile " << tx
                                << "," << ty << " missed";
                        }
                        // Sets the upper limit: a mark beyond the square would mean more work for
                        // whoever handles dirty tiles, with nothing changed there.
                        if (!underSquare) {
                            ASSERT_FALSE(painted.IsTileDirty(tx, ty))
                                << "speed " << speed << " at " << x << "," << y << " tile " << tx
                                << "," << ty << " outside the star";
                        }
                    }
                }
            }
        }
    }
}
