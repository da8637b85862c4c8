#pragma once
// One star of the field: a centre pixel with up to nine fading rings, moved
// one step per frame and carried to the opposite edge when it leaves.

#include "platform/gdi/dc.h"
#include "starfield/switches.h"

#include <cstddef>
#include <cstdint>

class CStar
{
public:
    CStar();

    // Puts the star at 1 along the axis of motion.
    void RestartHorizontal();
    // Puts the star at 1 across the axis of motion.
    void RestartVertical();
    // One frame: place (first time) or erase, step, wrap, paint.
    void Update(CDC* pDC, const RECT& rect);
    // One frame of a field: Update of stars[0] to stars[count - 1], in that
    // order, with what every star reads of the frame read once.
    static void UpdateAll(CStar* stars, std::size_t count, CDC* pDC, const RECT& rect);
    // Writes the star's pixels to the output device of pDC.
    void Paint(CDC* pDC, UINT red, UINT green, UINT blue, bool bDraw) const;

    // The pattern of Paint handed to any pixel writer, in painting order:
    // write(dx, dy, colour) with dx, dy relative to the centre.
    template <class PixelWriter>
    void PaintPixels(PixelWriter&& write, UINT red, UINT green, UINT blue, bool bDraw) const;

    struct PixelOffset
    {
        std::int8_t dx, dy;
    };
    static constexpr int kRings = 9;
    // Rings 1..9, four pixels each: diagonal rings upper left, lower left,
    // upper right, lower right; straight rings right, left, below, above.
    static constexpr PixelOffset kRingOffsets[kRings][4] = {
        {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}},
        {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}},
        {{-3, -3}, {-3, 3}, {3, -3}, {3, 3}}, {{3, 0}, {-3, 0}, {0, 3}, {0, -3}},
        {{-4, -4}, {-4, 4}, {4, -4}, {4, 4}}, {{4, 0}, {-4, 0}, {0, 4}, {0, -4}},
        {{-5, -5}, {-5, 5}, {5, -5}, {5, 5}},
    };
    // Ring k is painted only above this speed times k.
    static constexpr std::uint32_t kSpeedPerRing = 25;
    // Each ring is this many grey levels darker than the one inside it.
    static constexpr std::uint32_t kFadePerRing = 10;

    std::int32_t m_x;
    std::int32_t m_y;
    std::uint32_t m_nSpeed;
    bool m_bFresh;
};

template <class PixelWriter>
void CStar::PaintPixels(PixelWriter&& write, UINT red, UINT green, UINT blue, bool bDraw) const
{
    // A local, because a pixel store may alias the members as far as the
    // compiler knows; the switches too are read once per star.
    const std::uint32_t speed = m_nSpeed;
    // A switched-on channel is all ones, whatever the fade does below it.
    const COLORREF full = (bDraw && g_bRed ? 0x0000FFu : 0u) |
                          (bDraw && g_bGreen ? 0x00FF00u : 0u) |
                          (bDraw && g_bBlue ? 0xFF0000u : 0u);
    const std::uint32_t fadeStep = bDraw ? kFadePerRing : 0;

    write(0, 0, (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16) | full);
    // Unrolled, so that every offset is a constant.
#pragma GCC unroll 9
    for (std::uint32_t k = 1; k <= kRings; ++k) {
        if (speed <= kSpeedPerRing * k)
            break;
        const std::uint32_t fade = fadeStep * k;
        const COLORREF colour = ((red - fade) & 0xFFu) | (((green - fade) & 0xFFu) << 8) |
                                (((blue - fade) & 0xFFu) << 16) | full;
#pragma GCC unroll 4
        for (const PixelOffset& o : kRingOffsets[k - 1])
            write(int(o.dx), int(o.dy), colour);
    }
}
