#include "starfield/star.h"

#include "starfield/random.h"

#include <array>

// Positions are 32-bit signed and nothing bounds them, so all position
// arithmetic is done in unsigned 32-bit and read back as signed: a run long
// enough to pass INT32_MAX wraps around (two's complement) instead of being
// undefined behaviour.

namespace {

constexpr double kInvRandMax = 1.0 / STAR_RAND_MAX;

std::int32_t Minus(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

std::uint32_t RandomSpeed()
{
    return 1 + std::uint32_t(StarRand()) * 255u / STAR_RAND_MAX;
}

// 0..extent, through a double fraction: integer arithmetic differs for
// some draws (93 * 17969 / 32767 gives 51, this 50).
std::int32_t RandomCoordinate(std::int32_t extent)
{
    const double fraction = StarRand() * kInvRandMax;
    return std::int32_t(fraction * extent);
}

// A step of 1 with a chance that grows with the speed, else 0.
std::uint32_t SmoothStep(std::uint32_t speed)
{
    const std::uint32_t threshold = std::uint32_t(StarRand()) * 255u / STAR_RAND_MAX;
    return speed >= threshold ? 1 : 0;
}

// Moves pos by step along an axis of the given extent; true when it left
// the axis and was carried to the other side.
bool MoveAndWrap(std::int32_t& pos, std::uint32_t step, std::int32_t extent, bool reverse)
{
    if (!reverse) {
        const std::int32_t n = std::int32_t(std::uint32_t(pos) + step);
        if (n < extent) {
            pos = n;
            return false;
        }
        pos = Minus(n, extent);
        return true;
    }
    const std::int32_t n = std::int32_t(std::uint32_t(pos) - step);
    if (n > 0) {
        pos = n;
        return false;
    }
    // Extent plus the overshoot: the star comes back on or past the far edge.
    pos = Minus(extent, n);
    return true;
}

// A star reaching past the clip box: SetPixelV drops what lies outside.
[[gnu::noinline]] void PaintClipped(const CStar& star, HDC hdc, UINT red, UINT green, UINT blue,
                                    bool bDraw)
{
    const std::uint32_t x = std::uint32_t(star.m_x), y = std::uint32_t(star.m_y);
    star.PaintPixels(
        [hdc, x, y](int dx, int dy, COLORREF colour) {
            ::SetPixelV(hdc, int(x + std::uint32_t(dx)), int(y + std::uint32_t(dy)), colour);
        },
        red, green, blue, bDraw);
}

// The colour constants of a uniform paint: the switched-on channels forced
// to full, the grey level spread over the others, the fade of one ring.
struct UniformColours
{
    std::uint32_t forced, spread, fade;

    static UniformColours Of(bool bDraw)
    {
        const bool r = bDraw && g_bRed, g = bDraw && g_bGreen, b = bDraw && g_bBlue;
        return {0xFF000000u | (r ? 0xFF0000u : 0u) | (g ? 0x00FF00u : 0u) | (b ? 0x0000FFu : 0u),
                (r ? 0u : 0x10000u) | (g ? 0u : 0x100u) | (b ? 0u : 1u),
                bDraw ? CStar::kFadePerRing : 0};
    }
};

// The two paints of a frame give all three channels the same value: each
// ring is then one grey level, with the switched-on channels at full. The
// pixels of a pattern are all different, so their order cannot be seen and
// the rings are stored outside in, falling through to the centre.
[[gnu::always_inline]] inline void PaintUniform(std::uint32_t* c, std::ptrdiff_t s,
                                                std::uint32_t rings, std::uint32_t value,
                                                const UniformColours& colours)
{
    const std::uint32_t forced = colours.forced, spread = colours.spread, fade = colours.fade;
    auto pixel = [=](std::uint32_t k) { return forced | (((value - fade * k) & 0xFFu) * spread); };
    std::uint32_t p;
    switch (rings) {
    case 9:
        p = pixel(9);
        c[-5 * s - 5] = p, c[5 * s - 5] = p, c[-5 * s + 5] = p, c[5 * s + 5] = p;
        [[fallthrough]];
    case 8:
        p = pixel(8);
        c[4] = p, c[-4] = p, c[4 * s] = p, c[-4 * s] = p;
        [[fallthrough]];
    case 7:
        p = pixel(7);
        c[-4 * s - 4] = p, c[4 * s - 4] = p, c[-4 * s + 4] = p, c[4 * s + 4] = p;
        [[fallthrough]];
    case 6:
        p = pixel(6);
        c[3] = p, c[-3] = p, c[3 * s] = p, c[-3 * s] = p;
        [[fallthrough]];
    case 5:
        p = pixel(5);
        c[-3 * s - 3] = p, c[3 * s - 3] = p, c[-3 * s + 3] = p, c[3 * s + 3] = p;
        [[fallthrough]];
    case 4:
        p = pixel(4);
        c[2] = p, c[-2] = p, c[2 * s] = p, c[-2 * s] = p;
        [[fallthrough]];
    case 3:
        p = pixel(3);
        c[-2 * s - 2] = p, c[2 * s - 2] = p, c[-2 * s + 2] = p, c[2 * s + 2] = p;
        [[fallthrough]];
    case 2:
        p = pixel(2);
        c[1] = p, c[-1] = p, c[s] = p, c[-s] = p;
        [[fallthrough]];
    case 1:
        p = pixel(1);
        c[-s - 1] = p, c[s - 1] = p, c[-s + 1] = p, c[s + 1] = p;
        [[fallthrough]];
    default:
        c[0] = pixel(0);
    }
}

// The rings of a star and how far they reach from its centre, by speed.
struct PatternShape
{
    std::uint8_t rings, reach;
};

// The slowest star with every ring; all faster ones have the same pattern.
constexpr std::uint32_t kFullSpeed = CStar::kSpeedPerRing * CStar::kRings + 1;

constexpr std::array<PatternShape, kFullSpeed + 1> kShapes = [] {
    std::array<PatternShape, kFullSpeed + 1> shapes{};
    for (std::uint32_t speed = 0; speed <= kFullSpeed; ++speed) {
        std::uint32_t rings = 0;
        while (rings < CStar::kRings && speed > CStar::kSpeedPerRing * (rings + 1))
            ++rings;
        shapes[speed] = {std::uint8_t(rings), std::uint8_t((rings + 1) / 2)};
    }
    return shapes;
}();

[[gnu::always_inline]] inline PatternShape ShapeOf(std::uint32_t speed)
{
    return kShapes[speed < kFullSpeed ? speed : kFullSpeed];
}

// Marks the tiles under the square of a pattern reaching `reach` pixels
// from (x, y). A tile is at least 8 pixels wide and the square at most 11:
// at 16 the corners' tiles are all of them, at 8 those of the edges and of
// the centre are (up to three a side). Tiles of 16 and more keep their four
// marks: nine at every star measured slower than this branch.
[[gnu::always_inline]] inline void MarkTiles(std::uint16_t* tiles, std::ptrdiff_t columns,
                                             std::ptrdiff_t s, std::ptrdiff_t x, std::ptrdiff_t y,
                                             std::ptrdiff_t reach)
{
    const std::ptrdiff_t left = (x - reach) >> s, right = (x + reach) >> s;
    std::uint16_t* const top = tiles + ((y - reach) >> s) * columns;
    std::uint16_t* const bottom = tiles + ((y + reach) >> s) * columns;
    top[left] = top[right] = bottom[left] = bottom[right] = 1;
    if (s >= DeviceContextState::kTileShift)
        return;
    const std::ptrdiff_t middle = x >> s;
    std::uint16_t* const centre = tiles + (y >> s) * columns;
    top[middle] = bottom[middle] = centre[left] = centre[middle] = centre[right] = 1;
}

// Inlined into both paints of Update, the hot loop of every frame. A
// nonzero kShift is the surface's tile shift, known ahead so that the
// common surface's marks shift by a constant; 0 reads it from the surface.
template <int kShift>
[[gnu::always_inline]] inline void PaintOn(const CStar& star, HDC hdc, UINT red, UINT green,
                                           UINT blue, bool bDraw, const UniformColours& colours)
{
    // The pattern reaches `reach` pixels from the centre on each axis, and
    // it touches every tile of that square.
    const PatternShape shape = ShapeOf(star.m_nSpeed);
    const std::uint32_t rings = shape.rings;
    const std::ptrdiff_t reach = shape.reach;
    const std::ptrdiff_t x = star.m_x, y = star.m_y;
    if (x - reach < hdc->clipLeft || x + reach >= hdc->clipRight || y - reach < hdc->clipTop ||
        y + reach >= hdc->clipBottom) {
        PaintClipped(star, hdc, red, green, blue, bDraw);
        return;
    }
    // Nearly every star lies wholly inside the clip box. Its pixels then get
    // exactly the stores and tile marks of SetPixelV, without its clip test.
    const std::ptrdiff_t stride = hdc->stride;
    std::uint32_t* const centre = hdc->bits + y * stride + x;
    if (red == green && green == blue) {
        PaintUniform(centre, stride, rings, red, colours);
    } else {
        star.PaintPixels(
            [centre, stride](int dx, int dy, COLORREF colour) {
                centre[dy * stride + dx] = PixelFromColorRef(colour);
            },
            red, green, blue, bDraw);
    }
    if (std::uint16_t* const tiles = hdc->dirtyTiles)
        MarkTiles(tiles, hdc->tileColumns, kShift ? kShift : hdc->tileShift, x, y, reach);
}

// Those of an erase, UniformColours::Of(false), as constants: every pixel of
// an erase is then one constant black.
constexpr UniformColours kEraseColours{0xFF000000u, 0x10101u, 0};

// What one frame of every star reads besides the star itself. Nothing
// writes the switches or the device while a view's stars are updated, so
// reading them once per frame is reading them at every star.
struct FrameState
{
    CDC* pDC;
    HDC hdc; // null: stars move, nothing is painted
    std::int32_t width, height;
    bool smooth, reverse, vertical;
    UniformColours paint;

    FrameState(CDC* dc, const RECT& rect)
        : pDC(dc), hdc(dc->m_hDC), width(Minus(rect.right, rect.left)),
          height(Minus(rect.bottom, rect.top)), smooth(g_bSmooth), reverse(g_bReverse),
          vertical(g_bVertical), paint(UniformColours::Of(true))
    {
    }
};

// One frame of one star: place (first time) or erase, step, wrap, paint.
template <int kShift> [[gnu::always_inline]] inline void Step(CStar& star, const FrameState& f)
{
    // A placed star is erased where it was (below, once it has moved).
    const bool erase = !star.m_bFresh && f.hdc;
    if (star.m_bFresh) {
        // A surface that cannot blit never gets stars, and costs no draws.
        if (!(f.pDC->GetDeviceCaps(RASTERCAPS) & RC_BITBLT))
            return;
        star.m_x = RandomCoordinate(f.width);
        star.m_y = RandomCoordinate(f.height);
        star.m_bFresh = false;
    }
    const CStar before = star;

    const std::uint32_t step = f.smooth ? SmoothStep(star.m_nSpeed) : star.m_nSpeed;
    if (!f.vertical) {
        if (MoveAndWrap(star.m_x, step, f.width, f.reverse)) {
            star.m_y = RandomCoordinate(f.height);
            star.m_nSpeed = RandomSpeed();
        }
    } else {
        if (MoveAndWrap(star.m_y, step, f.height, f.reverse)) {
            star.m_x = RandomCoordinate(f.width);
            star.m_nSpeed = RandomSpeed();
        }
    }

    if (!f.hdc)
        return;
    // The erase, then the paint at the new place. A star that stayed where it
    // was at the same speed (a smooth step of 0) paints exactly the pixels
    // its erase would have cleared, so the erase would change nothing there.
    if (erase &&
        (star.m_x != before.m_x || star.m_y != before.m_y || star.m_nSpeed != before.m_nSpeed))
        PaintOn<kShift>(before, f.hdc, 0, 0, 0, false, kEraseColours);
    PaintOn<kShift>(star, f.hdc, star.m_nSpeed, star.m_nSpeed, star.m_nSpeed, true, f.paint);
}

} // namespace

void CStar::UpdateAll(CStar* stars, std::size_t count, CDC* pDC, const RECT& rect)
{
    if (!pDC)
        return;
    const FrameState f(pDC, rect);
    if (f.hdc && f.hdc->tileShift != DeviceContextState::kTileShift) {
        for (std::size_t i = 0; i < count; ++i)
            Step<0>(stars[i], f);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        Step<DeviceContextState::kTileShift>(stars[i], f);
}

CStar::CStar() : m_x(0), m_y(0), m_nSpeed(0), m_bFresh(true)
{
    m_nSpeed = RandomSpeed();
}

void CStar::RestartHorizontal()
{
    if (g_bVertical)
        m_y = 1;
    else
        m_x = 1;
}

void CStar::RestartVertical()
{
    if (g_bVertical)
        m_x = 1;
    else
        m_y = 1;
}

void CStar::Update(CDC* pDC, const RECT& rect)
{
    if (pDC)
        Step<0>(*this, FrameState(pDC, rect));
}

void CStar::Paint(CDC* pDC, UINT red, UINT green, UINT blue, bool bDraw) const
{
    if (pDC && pDC->m_hDC)
        PaintOn<0>(*this, pDC->m_hDC, red, green, blue, bDraw, UniformColours::Of(bDraw));
}
