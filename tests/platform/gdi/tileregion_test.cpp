// The banded rectangle list built from a dirty-tile map: its form (what
// QRegion::setRects relies on without checking), what it covers, and a
// buffer too small for it.
#include "platform/gdi/memorysurface.h"
#include "platform/gdi/tileregion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Side of a default tile. It holds only for surfaces made without a shift of their own, so the
// test with finer tiles spells out its numbers.
constexpr int kTile = 1 << DeviceContextState::kTileShift;

// Sets a flag directly in the row-major map instead of drawing, which lets a test choose tiles
// exactly. Column and row are not checked, so they must lie within the map.
void MarkTile(CMemorySurface& surface, int column, int row)
{
    HDC hdc = surface.GetHDC();
    hdc->dirtyTiles[std::ptrdiff_t(row) * hdc->tileColumns + column] = 1;
}

// Every band rule, with the rectangle that breaks it named.
void ExpectBanded(const std::vector<TileRect>& rects, int width, int height,
                  const std::string& what)
{
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test
    // carries on with its own checks.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const TileRect& r = rects[i];
        ASSERT_GT(r.width, 0) << what << " #" << i;
        ASSERT_GT(r.height, 0) << what << " #" << i;
        ASSERT_GE(r.x, 0) << what << " #" << i;
        ASSERT_GE(r.y, 0) << what << " #" << i;
        ASSERT_LE(r.x + r.width, width) << what << " #" << i;
        ASSERT_LE(r.y + r.height, height) << what << " #" << i;
        if (i == 0)
            continue;
        const TileRect& p = rects[i - 1];
        // Compares y first, then x. Two rectangles with the same origin get past this check but
        // fail the sideways one below, since widths are positive.
        ASSERT_LE(std::tie(p.y, p.x), std::tie(r.y, r.x)) << what << " #" << i << " out of order";
        if (p.y == r.y) {
            ASSERT_EQ(p.height, r.height) << what << " #" << i << " height differs in its band";
            // Strictly less, because neighbours that touch should have been one run: x 0 width 16
            // followed by x 16 is an error, followed by x 32 it is fine.
            ASSERT_LT(p.x + p.width, r.x) << what << " #" << i << " overlaps or touches sideways";
        } else {
            // Bands may touch, so equality is allowed here; whether touching bands should have
            // been merged is decided by the second pass.
            ASSERT_LE(p.y + p.height, r.y) << what << " #" << i << " overlaps the band above";
        }
    }
    // Bands that touch vertically differ, or they would have been one band.
    std::size_t begin = 0;
    std::vector<std::pair<int, int>> previousRuns;
    // No rectangle starts at -1, so the first band is never compared with a predecessor.
    int previousBottom = -1;
    while (begin < rects.size()) {
        std::size_t end = begin;
        std::vector<std::pair<int, int>> runs;
        // Collects one band as its x and width pairs. Heights can be left out, as the first pass
        // has found them equal within a band.
        while (end < rects.size() && rects[end].y == rects[begin].y) {
            runs.emplace_back(rects[end].x, rects[end].width);
            ++end;
        }
        // Equal runs are wrong only when nothing lies between the bands. A run at x 0 in y 0..16
        // and again in y 16..32 should be one band; with the second at y 32 they rightly stay two.
        if (rects[begin].y == previousBottom) {
            ASSERT_NE(runs, previousRuns) << what << " band at " << rects[begin].y << " not merged";
        }
        previousRuns = runs;
        previousBottom = rects[begin].y + rects[begin].height;
        begin = end;
    }
}

// Each pixel lies in exactly one rectangle when its cell (cellPixels wide and
// high) was marked, in none otherwise. Returns the count of those pixels, or
// -1 after the first pixel that is wrong.
long long ExpectCoversExactly(const std::vector<TileRect>& rects, int width, int height,
                              int cellPixels, const std::vector<std::vector<bool>>& cells,
                              const std::string& what)
{
    // Counts instead of flags, so that an overlap shows up as 2 and not as covered.
    std::vector<int> cover(std::size_t(width) * height, 0);
    for (const TileRect& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                ++cover[std::size_t(y) * width + x];
    long long area = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Dividing the pixel position finds its cell, and cut cells need no special case: at
            // width 333 with cells of 16, column 20 simply has the 13 pixels 320..332.
            const int want = cells[y / cellPixels][x / cellPixels] ? 1 : 0;
            area += want;
            const int got = cover[std::size_t(y) * width + x];
            if (got != want) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " covered " << got
                              << " times";
                // Stops at the first wrong pixel to avoid a flood of failures. The value is
                // negative because 0 is the proper area of an empty map.
                return -1;
            }
        }
    return area;
}

// Builds the list of the surface's map and checks it against the tiles marked.
std::vector<TileRect> BuildAndCheck(CMemorySurface& surface,
                                    const std::vector<std::vector<bool>>& marked,
                                    const std::string& what)
{
    // Ample for the maps used here: a rectangle holds at least one tile, and the largest surface,
    // 641 x 479, has 41 x 30 = 1230 of them. An incomplete list is therefore always an error.
    std::vector<TileRect> buffer(4096);
    const TileRegion built = BuildTileRegion(*surface.GetHDC(), buffer.data(), buffer.size());
    EXPECT_TRUE(built.complete) << what;
    buffer.resize(built.count);
    ExpectBanded(buffer, surface.Width(), surface.Height(), what);
    const long long area =
        ExpectCoversExactly(buffer, surface.Width(), surface.Height(), kTile, marked, what);
    if (area < 0)
        return buffer;
    // The area is in pixels, with cut tiles counted at their real size, so it must agree with the
    // pixel by pixel count.
    EXPECT_EQ(built.area, area) << what;
    // Building consumes the map. The random test depends on it, as it marks the next frame on the
    // same surface without clearing anything.
    EXPECT_EQ(surface.CountDirtyTiles(), 0) << what << ": the map is cleared";
    return buffer;
}

struct Size
{
    int width, height;
};

TEST(TileRegionTest, RandomMapsGiveBandedListsOfExactlyTheirTiles)
{
    // A fixed seed repeats the same maps on each run, so the size and frame named in a failure are
    // enough to find the map again.
    std::mt19937 random(99);
    // Whole tiles and cut ones at the right and lower edges.
    for (Size size : {Size{320, 240}, Size{333, 250}, Size{17, 1}, Size{1, 40}, Size{641, 479}}) {
        CMemorySurface surface(size.width, size.height, true);
        const int columns = surface.TileColumns(), rows = surface.TileRows();
        for (int frame = 0; frame < 60; ++frame) {
            // From a few tiles to nearly all of them, in clusters or alone.
            const double density = std::uniform_real_distribution<double>(0.01, 0.95)(random);
            std::bernoulli_distribution dirty(density);
            std::vector<std::vector<bool>> marked(rows, std::vector<bool>(columns, false));
            const bool copyRows = frame % 3 == 0; // many identical rows, to merge
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    // In a copying frame a row repeats the one above unless its number is a
                    // multiple of 5: rows 0 to 4 are alike, then 5 to 9, and so on. This yields
                    // bands several tiles high, which independent rows would seldom give.
                    marked[r][c] = copyRows && r > 0 && r % 5 ? marked[r - 1][c] : dirty(random);
                    if (marked[r][c])
                        MarkTile(surface, c, r);
                }
            BuildAndCheck(surface, marked,
                          std::to_string(size.width) + "x" + std::to_string(size.height) +
                              " frame " + std::to_string(frame));
        }
    }
}

// Cells of 2^coarse tiles a side: banded, each pixel once where a tile of
// its cell is marked, and the map left as it was.
TEST(TileRegionTest, CoarseListsCoverExactlyTheCellsOfTheirTiles)
{
    std::mt19937 random(5);
    for (Size size : {Size{333, 250}, Size{1000, 70}, Size{40, 17}}) {
        for (int coarse = 1; coarse <= 4; ++coarse) {
            CMemorySurface surface(size.width, size.height, true);
            const int columns = surface.TileColumns(), rows = surface.TileRows();
            // From 32 pixels for coarse 1 up to 256 for coarse 4, more than some of these surfaces
            // measure, so a single cut cell may span a whole side.
            const int cellPixels = kTile << coarse;
            std::bernoulli_distribution dirty(0.04 * coarse);
            // Sized by tiles, which is more than the cells need; only the first rows and columns
            // are ever set.
            std::vector<std::vector<bool>> cells(rows, std::vector<bool>(columns, false));
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (dirty(random)) {
                        MarkTile(surface, c, r);
                        // Tiles of one cell share a flag: with coarse 2, the tiles at column 4 and
                        // column 7 of row 3 both set cell row 0, column 1.
                        cells[r >> coarse][c >> coarse] = true;
                    }
            // Taken before building, since the coarse builder must leave the map alone, unlike
            // BuildTileRegion, which clears it.
            const int marked = surface.CountDirtyTiles();
            const std::string what = std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + " coarse " +
                                     std::to_string(coarse);
            std::vector<TileRect> buffer(4096);
            const TileRegion built =
                BuildCoarseTileRegion(*surface.GetHDC(), coarse, buffer.data(), buffer.size());
            ASSERT_TRUE(built.complete) << what;
            buffer.resize(built.count);
            ExpectBanded(buffer, surface.Width(), surface.Height(), what);
            for (const TileRect& r : buffer) {
                // Only the origin has to lie on the cell grid; width and height may be cut short
                // by the surface's edge.
                EXPECT_EQ(r.x % cellPixels, 0) << what;
                EXPECT_EQ(r.y % cellPixels, 0) << what;
            }
            const long long area = ExpectCoversExactly(buffer, surface.Width(), surface.Height(),
                                                       cellPixels, cells, what);
            ASSERT_GE(area, 0);
            // The area is that of whole cells, unmarked tiles within them included, so it can be
            // much larger than the marked tiles.
            EXPECT_EQ(built.area, area) << what;
            EXPECT_EQ(surface.CountDirtyTiles(), marked) << what << ": the map is only read";
        }
    }
}

TEST(TileRegionTest, EqualRowsShareABandAndOthersStartOne)
{
    CMemorySurface surface(160, 100, true); // 10 x 7 tiles, the last row 4 pixels high
    std::vector<std::vector<bool>> marked(7, std::vector<bool>(10, false));
    // Keeps the expected table and the surface's map in step.
    auto mark = [&](int c, int r) {
        marked[r][c] = true;
        MarkTile(surface, c, r);
    };
    // Three equal rows become one band 48 high with two runs: columns 1 and 2 join as x 16 width
    // 32, column 5 stands alone at x 80.
    for (int r = 0; r < 3; ++r) {
        mark(1, r);
        mark(2, r);
        mark(5, r);
    }
    // It touches the band above but lacks that band's first run, so a new band has to start at y
    // 48.
    mark(5, 3);             // a row with fewer runs
    mark(0, 5), mark(9, 5); // after an empty row
    mark(0, 6), mark(9, 6); // the cut last row joins the band above
    const std::vector<TileRect> rects = BuildAndCheck(surface, marked, "rows");
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(std::tie(rects[0].x, rects[0].y, rects[0].width, rects[0].height),
              std::make_tuple(16, 0, 32, 48));
    EXPECT_EQ(std::tie(rects[1].x, rects[1].y, rects[1].width, rects[1].height),
              std::make_tuple(80, 0, 16, 48));
    EXPECT_EQ(std::tie(rects[2].x, rects[2].y, rects[2].width, rects[2].height),
              std::make_tuple(80, 48, 16, 16));
    // Rows 5 and 6 start at 5 * 16 = 80 and are 16 + 4 = 20 high together.
    EXPECT_EQ(std::tie(rects[3].x, rects[3].y, rects[3].width, rects[3].height),
              std::make_tuple(0, 80, 16, 20));
    EXPECT_EQ(std::tie(rects[4].x, rects[4].y, rects[4].width, rects[4].height),
              std::make_tuple(144, 80, 16, 20));
}

TEST(TileRegionTest, FullBufferIsReportedAndTheMapStillCleared)
{
    CMemorySurface surface(320, 320, true);
    for (int r = 0; r < 20; ++r)
        for (int c = r % 2; c < 20; c += 2)
            MarkTile(surface, c, r); // a checkerboard: no band merges, 10 rectangles a row
    // One entry more than the capacity passed below. Its -1 can't come from a real rectangle, so
    // it reveals a write past the end.
    std::vector<TileRect> buffer(25, TileRect{-1, -1, -1, -1});
    // The 200 rectangles of the checkerboard run out of room in the third row, after 10 + 10 + 4.
    // The count tells what was written, not what was needed, and as the map is cleared regardless,
    // the complete flag is the only sign that tiles are left out.
    TileRegion built = BuildTileRegion(*surface.GetHDC(), buffer.data(), 24);
    EXPECT_FALSE(built.complete);
    EXPECT_EQ(built.count, 24u);
    EXPECT_EQ(buffer[24].x, -1) << "nothing written past the capacity";
    EXPECT_EQ(surface.CountDirtyTiles(), 0);
    // The next frame starts from an empty map.
    built = BuildTileRegion(*surface.GetHDC(), buffer.data(), 24);
    // Nothing dirty is a complete list of no rectangles, which keeps it apart from the overflow
    // above.
    EXPECT_TRUE(built.complete);
    EXPECT_EQ(built.count, 0u);
    EXPECT_EQ(built.area, 0);
}

TEST(TileRegionTest, FinerTilesGiveRectanglesOfTheirSide)
{
    CMemorySurface surface(30, 20, true, 3); // tiles of 8: 4 x 3, the last ones cut
    // Tiles in the same column of rows 0 and 1 merge into one rectangle 16 high. The corner tile
    // is cut both ways, to 30 - 24 = 6 by 20 - 16 = 4.
    MarkTile(surface, 1, 0);
    MarkTile(surface, 1, 1);
    MarkTile(surface, 3, 2);
    std::vector<TileRect> rects(8);
    const TileRegion built = BuildTileRegion(*surface.GetHDC(), rects.data(), rects.size());
    ASSERT_TRUE(built.complete);
    ASSERT_EQ(built.count, 2u);
    EXPECT_EQ(std::tie(rects[0].x, rects[0].y, rects[0].width, rects[0].height),
              std::make_tuple(8, 0, 8, 16));
    EXPECT_EQ(std::tie(rects[1].x, rects[1].y, rects[1].width, rects[1].height),
              std::make_tuple(24, 16, 6, 4));
    EXPECT_EQ(built.area, 8 * 16 + 6 * 4);
    EXPECT_EQ(surface.CountDirtyTiles(), 0);
}

TEST(TileRegionTest, SurfacesWithoutAMapOrPixelsGiveNothing)
{
    // Three ways to have nothing: pixels but no map, no size at all, and a height without a width.
    CMemorySurface noMap(64, 64, false), empty(0, 0, true), noColumns(0, 50, true);
    TileRect rect;
    for (CMemorySurface* surface : {&noMap, &empty, &noColumns}) {
        const TileRegion built = BuildTileRegion(*surface->GetHDC(), &rect, 1);
        EXPECT_EQ(built.count, 0u);
        EXPECT_TRUE(built.complete);
    }
}

} // namespace
