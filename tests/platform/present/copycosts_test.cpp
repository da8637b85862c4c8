// The cost model that chooses between whole views and rectangles: what it
// learns from timed copies, and which copies it asks for so as to learn.
#include "platform/present/copycosts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr long long kFull = 8'000'000; // a 4K view's pixels

// A whole copy at 0.25 ns a pixel and rectangle copies at 400 ns a
// rectangle beyond their pixels, the first of each kind a slow one.
void Learn(CCopyCosts& costs, int rectCopies)
{
    costs.Record(true, 1, kFull, kFull, 50'000'000);
    for (int i = 0; i < 10; ++i)
        costs.Record(true, 1, kFull, kFull, 2'000'000);
    costs.Record(false, 1000, 400'000, kFull, 30'000'000);
    for (int i = 0; i < rectCopies; ++i)
        costs.Record(false, 1000, 400'000, kFull, 100'000 + 400'000);
}

TEST(CopyCostsTest, EstimatesFollowTheTimedCopies)
{
    CCopyCosts costs;
    Learn(costs, 10);
    EXPECT_NEAR(costs.RectsCost(1000, 400'000), 500'000, 10'000);
    EXPECT_NEAR(costs.RectsCost(0, kFull), 2'000'000, 10'000);
    EXPECT_FALSE(costs.PreferWhole(1000, 400'000, kFull));
}

TEST(CopyCostsTest, CopiesOfFewRectanglesDoNotOutweighCopiesOfMany)
{
    struct Case
    {
        const char* name;
        std::size_t rects;
        qint64 beyondPixels; // time of the copy beyond its pixels
    };
    // A copy of the whole view's area in one to four rectangles, slower or
    // faster than a whole copy by the noise of a loaded machine.
    const Case cases[] = {
        {"one rectangle, 1 ms slow", 1, 1'000'000},
        {"three rectangles, 3 ms slow", 3, 3'000'000},
        {"four rectangles, 0.5 ms fast", 4, -500'000},
    };
    for (const Case& c : cases) {
        CCopyCosts costs;
        Learn(costs, 10);
        for (int i = 0; i < 3; ++i)
            costs.Record(false, c.rects, kFull, kFull, 2'000'000 + c.beyondPixels);
        const double perRect = (costs.RectsCost(1000, 0) - costs.RectsCost(0, 0)) / 1000;
        EXPECT_GT(perRect, 0) << c.name;
        EXPECT_LT(perRect, 1000) << c.name << ": one rectangle would cost " << perRect << " ns";
        EXPECT_FALSE(costs.PreferWhole(1000, 400'000, kFull)) << c.name;
    }
}

TEST(CopyCostsTest, NowAndThenTheTilesOwnListIsTakenAndTimed)
{
    CCopyCosts costs;
    Learn(costs, 10);
    int finest = 0, timed = 0;
    for (int i = 0; i < 320; ++i) {
        const bool wants = costs.WantsFinest();
        // Rectangles so dear that the whole view is otherwise taken.
        const bool whole = costs.PreferWhole(100'000, kFull / 2, kFull);
        if (wants) {
            ++finest;
            EXPECT_FALSE(whole) << "decision " << i;
            timed += costs.MeasureCopy(whole);
        }
    }
    EXPECT_EQ(finest, 10);
    EXPECT_EQ(timed, finest);
}

} // namespace
