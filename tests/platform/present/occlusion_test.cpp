// What of a view can be seen, from rectangles alone: no widgets here.
#include "platform/present/occlusion.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One level up from the view: where the child sits in its parent, the
// parent's size, and the rectangles windows above the child cover there.
struct Level
{
    // In the parent's coordinates, and it may put the child partly or wholly outside the parent,
    // as 900 in a parent 800 wide does.
    QPoint pos;
    QSize parent;
    std::vector<QRect> covers;
};

// Levels run from the view's own parent outwards, because each position is relative to the parent
// that the next level places in turn. A view with no levels is asked about as constructed.
COcclusion Look(const QSize& view, const std::vector<Level>& levels, COcclusion::Want want)
{
    COcclusion o(view, want);
    for (const Level& level : levels) {
        // Asked only between levels: once a level is begun, all its covers are handed over.
        if (o.Settled())
            break;
        // The climb comes before the covers, since a level's covers are given in the coordinates
        // of the parent just climbed to.
        o.Climb(level.pos, level.parent);
        for (const QRect& c : level.covers)
            o.Cover(c);
    }
    return o;
}

TEST(OcclusionTest, TellsWhetherAViewIsHidden)
{
    struct Case
    {
        const char* what;
        QSize view;
        std::vector<Level> levels;
        bool hidden;
    };
    // A child at 10 that is 300 wide spans columns 10 to 309 of its parent, so a cover of columns
    // 0 to 308 leaves one column seen. In the case covered one level up, the first parent shows
    // 100 x 100 of the view; moved by 50, that is columns 550 to 649 and rows 450 to 549, inside
    // the cover that starts at 540, 440.
    const std::vector<Case> cases = {
        {"a top-level view", {300, 200}, {}, false},
        {"uncovered child", {300, 200}, {{{10, 10}, {800, 600}, {}}}, false},
        {"one window over all of it",
         {300, 200},
         {{{10, 10}, {800, 600}, {{0, 0, 500, 400}}}},
         true},
        {"one window over part of it",
         {300, 200},
         {{{10, 10}, {800, 600}, {{0, 0, 200, 400}}}},
         false},
        {"one pixel column left", {300, 200}, {{{10, 10}, {800, 600}, {{0, 0, 309, 400}}}}, false},
        {"two windows side by side cover it",
         {300, 200},
         {{{10, 10}, {800, 600}, {{0, 0, 160, 400}, {160, 0, 200, 400}}}},
         true},
        {"two windows with a gap between",
         {300, 200},
         {{{10, 10}, {800, 600}, {{0, 0, 160, 400}, {161, 0, 200, 400}}}},
         false},
        {"four windows around a hole",
         {100, 100},
         {{{0, 0},
           {800, 600},
           {{0, 0, 100, 40}, {0, 60, 100, 40}, {0, 40, 40, 20}, {60, 40, 40, 20}}}},
         false},
        {"the same four and the hole's filler",
         {100, 100},
         {{{0, 0},
           {800, 600},
           {{0, 0, 100, 40},
            {0, 60, 100, 40},
            {0, 40, 40, 20},
            {60, 40, 40, 20},
            {40, 40, 20, 20}}}},
         true},
        {"moved outside its parent", {300, 200}, {{{900, 10}, {800, 600}, {}}}, true},
        {"what the parent shows is covered one level up",
         {300, 200},
         {{{500, 400}, {600, 500}, {}}, {{50, 50}, {1000, 800}, {{540, 440, 120, 120}}}},
         true},
        {"covers of different levels are not added up",
         {300, 200},
         {{{0, 0}, {800, 600}, {{0, 0, 150, 200}}}, {{0, 0}, {1000, 800}, {{150, 0, 150, 200}}}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Look(c.view, c.levels, COcclusion::Want::Hidden).Hidden(), c.hidden) << c.what;
}

TEST(OcclusionTest, TooManyCoversCountAsSeen)
{
    // Past the covers it looks at one by one, a view is taken as seen
    // rather than paid for, even when the covers would hide it.
    std::vector<QRect> strips;
    // The strips stack without gap or overlap, so together they hide a view as wide as they are
    // and 10 high per strip.
    for (int i = 0; i < int(COcclusion::kMaxCovers) + 1; ++i)
        strips.emplace_back(0, i * 10, 300, 10);
    const QSize view(300, 10 * int(strips.size()));
    EXPECT_FALSE(Look(view, {{{0, 0}, {800, 600}, strips}}, COcclusion::Want::Hidden).Hidden());
    // One strip fewer, with the view shortened to match, is still fully covered; only the count
    // differs, which shows that exactly kMaxCovers is within the limit.
    strips.pop_back();
    const QSize fewer(300, 10 * int(strips.size()));
    EXPECT_TRUE(Look(fewer, {{{0, 0}, {800, 600}, strips}}, COcclusion::Want::Hidden).Hidden());
}

TEST(OcclusionTest, VisibleRegionIsWhatAncestorsAndCoversLeave)
{
    struct Case
    {
        const char* what;
        std::vector<Level> levels;
        QRegion visible; // in the view's coordinates
    };
    // Worked for the left half: the cover ends at parent column 159, which is view column 149 for
    // a child at 10, so 150 columns from 150 on remain. Unlike the Hidden answer, the region does
    // subtract covers of different levels together.
    const QSize view(300, 200);
    const std::vector<Case> cases = {
        {"a top-level view", {}, QRegion(0, 0, 300, 200)},
        {"clipped by its parent", {{{700, 500}, {800, 600}, {}}}, QRegion(0, 0, 100, 100)},
        {"a window over its left half",
         {{{10, 10}, {800, 600}, {{0, 0, 160, 400}}}},
         QRegion(150, 0, 150, 200)},
        {"covers of two levels add up",
         {{{0, 0}, {800, 600}, {{0, 0, 150, 200}}}, {{0, 0}, {1000, 800}, {{150, 0, 150, 100}}}},
         QRegion(150, 100, 150, 100)},
        {"all of it covered", {{{10, 10}, {800, 600}, {{0, 0, 500, 400}}}}, QRegion()},
    };
    for (const Case& c : cases) {
        const QRegion got = Look(view, c.levels, COcclusion::Want::Region).Visible();
        // An empty symmetric difference means both regions hold the same pixels.
        EXPECT_TRUE(got.xored(c.visible).isEmpty()) << c.what;
    }
}

TEST(OcclusionTest, RectsCoverByCells)
{
    const QRect r(10, 10, 100, 100);
    const QRect halves[] = {{10, 10, 50, 100}, {60, 10, 50, 100}};
    EXPECT_TRUE(COcclusion::RectsCover(r, halves, 2));
    EXPECT_FALSE(COcclusion::RectsCover(r, halves, 1));
    // Right of column 79 the second rectangle covers rows up to 59 and the third rows from 50, so
    // their overlap closes the square.
    const QRect overlapping[] = {{0, 0, 80, 200}, {50, 0, 80, 60}, {50, 50, 80, 80}};
    EXPECT_TRUE(COcclusion::RectsCover(r, overlapping, 3));
    // With the third starting at row 61, row 60 stays open in columns 80 to 109.
    const QRect corner[] = {{0, 0, 80, 200}, {50, 0, 80, 60}, {50, 61, 80, 80}};
    EXPECT_FALSE(COcclusion::RectsCover(r, corner, 3));
}

} // namespace
