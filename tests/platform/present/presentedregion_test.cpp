// The region a view hands to Qt after a paint, checked against the tiles the
// paint wrote: Qt's repaint manager intersects and subtracts it, so it must
// hold exactly those tiles under region arithmetic too.
#include "platform/present/copycosts.h"
#include "platform/present/surfacecopier.h"
#include "platform/present/view.h"
#include "platform/present/viewpresenter.h"
#include "support/framerecorder.h"

#include <QCoreApplication>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTile = 1 << DeviceContextState::kTileShift;

// Rectangles always, whatever this machine's costs favour.
class RectanglesAlways : public CCopyCosts
{
public:
    bool PreferWhole(std::size_t, long long, long long) override { return false; }
    // Pixels alone count: the tiles' own list, never coarser cells.
    double RectsCost(std::size_t, long long area) const override { return double(area); }
};

// Rectangles always, each one dear beside its pixels.
class DearRectangles : public RectanglesAlways
{
public:
    double RectsCost(std::size_t rects, long long area) const override
    {
        return double(area) + 1e4 * double(rects);
    }
};

// A view whose paint writes one pixel in each tile it is given.
class CTileView : public CView
{
public:
    void OnDraw(CDC* pDC) override
    {
        for (const auto& [column, row] : m_tiles)
            pDC->SetPixelV(column * kTile, row * kTile, RGB(255, 255, 255));
    }

    std::vector<std::pair<int, int>> m_tiles;
};

using TileMap = std::vector<std::vector<bool>>; // [row][column]

class PresentRegionTest : public ::testing::Test
{
protected:
    // Width and height that end inside a tile, so the last tiles are partial.
    static constexpr int kWidth = 1917, kHeight = 1075;
    static constexpr int kColumns = (kWidth + kTile - 1) / kTile;
    static constexpr int kRows = (kHeight + kTile - 1) / kTile;

    void SetUp() override
    {
        // The region of rectangles is what is checked.
        CSurfaceCopier::Get().SetCosts(&m_costs);
        m_pView = new CTileView;
        ASSERT_TRUE(m_pView->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr));
        m_pView->GetSafeWidget()->resize(kWidth, kHeight);
        m_pView->GetSafeWidget()->show();
        m_pView->UpdateWindow();
        QCoreApplication::processEvents();
        // The first paint's copy is shown before the frames of a test begin.
        CViewPresenter::CopyAllPending();
    }
    void TearDown() override
    {
        CSurfaceCopier::Get().SetCosts(nullptr);
        if (m_pView && m_pView->IsWindow())
            m_pView->DestroyWindow();
    }

    // Paints the tiles of map and returns whether the view showed itself whole.
    bool Paint(const TileMap& map)
    {
        m_pView->m_tiles.clear();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (map[row][column])
                    m_pView->m_tiles.emplace_back(column, row);
        const auto whole = Frames(m_pView).wholePresents;
        m_pView->Invalidate(FALSE);
        m_pView->UpdateWindow();
        // The copy otherwise waits for the window's next frame.
        CViewPresenter::CopyAllPending();
        return Frames(m_pView).wholePresents != whole;
    }

    static QRegion Reference(const TileMap& map)
    {
        QRegion region;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (map[row][column])
                    region += QRect(column * kTile, row * kTile, kTile, kTile);
        return region & QRect(0, 0, kWidth, kHeight);
    }

    static bool Same(const QRegion& a, const QRegion& b) { return a.xored(b).isEmpty(); }

    // The presented region equals the tiles, alone and after the repaint
    // manager's operations with the given rectangles.
    void Check(const TileMap& map, const std::vector<QRect>& clips, const std::string& what)
    {
        const bool whole = Paint(map);
        const QRegion expected = whole ? QRegion(0, 0, kWidth, kHeight) : Reference(map);
        const QRegion shown = Frames(m_pView).lastPresented & QRect(0, 0, kWidth, kHeight);
        ASSERT_TRUE(Same(shown, expected)) << what;
        ASSERT_EQ(shown.boundingRect(), expected.boundingRect()) << what;
        for (std::size_t i = 0; i + 1 < clips.size(); i += 2) {
            ASSERT_TRUE(Same(shown & clips[i], expected & clips[i]))
                << what << ", intersected with clip " << i;
            ASSERT_TRUE(Same(shown - clips[i + 1], expected - clips[i + 1]))
                << what << ", less clip " << i + 1;
            ASSERT_TRUE(
                Same((shown & clips[i]) - clips[i + 1], (expected & clips[i]) - clips[i + 1]))
                << what << ", clips " << i << " and " << i + 1;
        }
        if (!whole)
            ++m_nPartial;
    }

    static TileMap Empty() { return TileMap(kRows, std::vector<bool>(kColumns, false)); }

    RectanglesAlways m_costs;
    CTileView* m_pView = nullptr;
    int m_nPartial = 0;
};

std::vector<QRect> RandomClips(std::mt19937& random, int count)
{
    std::uniform_int_distribution<int> x(-20, 1940), y(-20, 1100), size(1, 900);
    std::vector<QRect> clips;
    for (int i = 0; i < count; ++i)
        clips.emplace_back(x(random), y(random), size(random), size(random));
    return clips;
}

TEST_F(PresentRegionTest, RandomFramesShowExactlyTheirTiles)
{
    std::mt19937 random(20240611);
    // About as many tiles as a frame of a few dozen to a few hundred stars touches.
    for (int frame = 0; frame < 300; ++frame) {
        TileMap map = Empty();
        const int stars = std::uniform_int_distribution<int>(1, 200)(random);
        std::uniform_int_distribution<int> column(0, kColumns - 1), row(0, kRows - 1), spread(0, 1);
        for (int s = 0; s < stars; ++s) {
            // A star's rings reach into the tiles to its right and below.
            const int c = column(random), r = row(random);
            map[r][c] = true;
            if (spread(random) && c + 1 < kColumns)
                map[r][c + 1] = true;
            if (spread(random) && r + 1 < kRows)
                map[r + 1][c] = true;
        }
        Check(map, RandomClips(random, 6), "frame " + std::to_string(frame));
    }
    EXPECT_GT(m_nPartial, 250); // only a full rectangle list shows the whole view
}

TEST_F(PresentRegionTest, ShapesThatBreakBandsShowExactlyTheirTiles)
{
    struct Shape
    {
        const char* name;
        bool (*dirty)(int column, int row);
    };
    const Shape shapes[] = {
        {"one corner tile", [](int c, int r) { return c == 0 && r == 0; }},
        {"far corner tile (partial)",
         [](int c, int r) { return c == kColumns - 1 && r == kRows - 1; }},
        {"last column", [](int c, int) { return c == kColumns - 1; }},
        {"last row", [](int, int r) { return r == kRows - 1; }},
        {"tall bar beside short ones",
         [](int c, int r) { return (c == 3 && r < 20) || (c == 6 && r % 3 == 0 && r < 20); }},
        {"bars of different lengths side by side",
         [](int c, int r) { return c < 12 && c % 2 == 0 && r < 2 + c; }},
        {"staircase", [](int c, int r) { return r < 30 && (c == r || c == r + 1); }},
        {"runs that touch across rows", [](int c, int r) { return r < 20 && c >= r && c < r + 4; }},
        {"identical rows then a different one",
         [](int c, int r) { return r < 10 && (c % 5 == 1 || (r == 9 && c == 30)); }},
        {"rows with a gap between equal ones",
         [](int c, int r) { return r % 4 == 0 && c % 7 == 2; }},
        {"L and its mirror",
         [](int c, int r) {
             return (c == 10 && r < 15) || (r == 14 && c >= 10 && c < 20) ||
                    (c == 40 && r >= 5 && r < 20) || (r == 5 && c >= 30 && c <= 40);
         }},
        {"frame",
         [](int c, int r) { return (r == 0 || r == kRows - 1 || c == 0 || c == kColumns - 1); }},
        {"checkerboard patch", [](int c, int r) { return c < 16 && r < 16 && (c + r) % 2 == 0; }},
        {"whole map", [](int, int) { return true; }},
        {"nothing", [](int, int) { return false; }},
    };
    std::mt19937 random(7);
    for (const Shape& shape : shapes) {
        TileMap map = Empty();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                map[r][c] = shape.dirty(c, r);
        Check(map, RandomClips(random, 20), shape.name);
    }
}

TEST_F(PresentRegionTest, ManyRectanglesAreShownAsRectanglesNotWhole)
{
    struct Shape
    {
        const char* name;
        bool (*dirty)(int column, int row);
    };
    // Each well over a thousand rectangles, far less than the view.
    const Shape shapes[] = {
        {"checkerboard over the view", [](int c, int r) { return (c + r) % 2 == 0; }},
        {"every other tile of every other row", [](int c, int r) { return c % 2 + r % 2 == 0; }},
        {"a tile in three, every other row", [](int c, int r) { return r % 2 && c % 3 == 0; }},
    };
    std::mt19937 random(11);
    for (const Shape& shape : shapes) {
        TileMap map = Empty();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                map[r][c] = shape.dirty(c, r);
        const auto partial = m_nPartial;
        Check(map, RandomClips(random, 6), shape.name);
        EXPECT_EQ(m_nPartial, partial + 1) << shape.name << " was shown whole";
        EXPECT_GT(Frames(m_pView).lastPresented.rectCount(), 1000) << shape.name;
    }
}

TEST_F(PresentRegionTest, DearRectanglesAreMergedIntoCellsAroundTheirTiles)
{
    DearRectangles dear;
    CSurfaceCopier::Get().SetCosts(&dear);
    // Checkerboards of 4 x 4 tiles, 16 tiles apart.
    TileMap map = Empty();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            map[r][c] = c % 16 < 4 && r % 16 < 4 && (c + r) % 2 == 0;
    const QRegion tiles = Reference(map);
    ASSERT_FALSE(Paint(map));
    const QRegion shown = Frames(m_pView).lastPresented;
    EXPECT_TRUE((tiles - shown).isEmpty()) << "every dirty tile is shown";
    EXPECT_LT(shown.rectCount(), tiles.rectCount() / 4);
    long long area = 0;
    for (const QRect& r : shown)
        area += (long long)r.width() * r.height();
    EXPECT_LT(area, (long long)kWidth * kHeight / 4);
}

TEST_F(PresentRegionTest, FramesInARowEachShowOnlyTheirOwnTiles)
{
    // A frame's tiles are forgotten once shown: the next frame shows only its own.
    TileMap first = Empty(), second = Empty();
    first[2][2] = first[3][2] = true;
    second[10][10] = true;
    std::mt19937 random(3);
    Check(first, RandomClips(random, 4), "first");
    Check(second, RandomClips(random, 4), "second");
    Check(Empty(), {}, "nothing");
    EXPECT_TRUE(Frames(m_pView).lastPresented.isEmpty());
}

} // namespace
