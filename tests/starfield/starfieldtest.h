#pragma once
// Shared fixture and helpers of the star engine tests: every test starts
// from the switches and random sequence of a fresh run.

#include "platform/gdi/memorysurface.h"
#include "starfield/random.h"
#include "starfield/star.h"
#include "starfield/switches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

class StarfieldTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetStarfield(); }
    void TearDown() override { ResetStarfield(); }
};

template <class Param>
class StarfieldParamTest : public StarfieldTest, public ::testing::WithParamInterface<Param>
{
};

// The generator state that steps to next.
inline std::uint32_t StateBefore(std::uint32_t next)
{
    constexpr std::uint32_t a = 214013u, c = 2531011u;
    std::uint32_t inverse = a; // Newton's iteration doubles the good bits each time
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - a * inverse;
    return (next - c) * inverse;
}

// The generator state after which the next draw returns r.
inline std::uint32_t StateBeforeDraw(int r)
{
    return StateBefore(std::uint32_t(r) << 16);
}

// Where the generator stands after the given number of draws from state.
inline std::uint32_t StateAfterDraws(std::uint32_t state, int draws)
{
    const std::uint32_t saved = GetStarRandState();
    SetStarRandState(state);
    for (int i = 0; i < draws; ++i)
        StarRand();
    const std::uint32_t result = GetStarRandState();
    SetStarRandState(saved);
    return result;
}

inline CStar PlacedStar(std::int32_t x, std::int32_t y, std::uint32_t speed)
{
    CStar star;
    star.m_x = x;
    star.m_y = y;
    star.m_nSpeed = speed;
    star.m_bFresh = false;
    return star;
}

struct RecordedPixel
{
    int x, y;
    COLORREF colour;
    bool operator==(const RecordedPixel&) const = default;
};

inline std::vector<RecordedPixel> RecordPaint(const CStar& star, UINT red, UINT green, UINT blue,
                                              bool bDraw)
{
    std::vector<RecordedPixel> pixels;
    star.PaintPixels(
        [&](int dx, int dy, COLORREF c) {
            pixels.push_back({star.m_x + dx, star.m_y + dy, c});
        },
        red, green, blue, bDraw);
    return pixels;
}

// Every pixel of the surface that differs from background, row by row.
inline std::vector<RecordedPixel> ChangedPixels(const CMemorySurface& surface, COLORREF background)
{
    std::vector<RecordedPixel> pixels;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            if (surface.GetPixel(x, y) != background)
                pixels.push_back({x, y, surface.GetPixel(x, y)});
    return pixels;
}

inline void PrintTo(const RecordedPixel& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", rgb " << int(GetRValue(p.colour)) << "/"
        << int(GetGValue(p.colour)) << "/" << int(GetBValue(p.colour)) << ")";
}
