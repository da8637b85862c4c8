/*
 * Checks a pixel buffer in memory that is painted through a device context and read back directly.
 * A test builds a surface, attaches a CDC to it where it needs one, and compares what GetPixel,
 * Bits or the dirty tiles report with what was drawn. The CDC writes into the surface's own
 * buffer, so it has to be attached before drawing, and attaching it again replaces its clip box.
 * Surfaces without pixels must take the same calls and do nothing.
 */
#include "platform/gdi/memorysurface.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(MemorySurfaceTest, BufferIsPageAlignedAndStartsBlack)
{
    for (int width : {1, 3, 640, 1921}) {
        CMemorySurface surface(width, 7);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.Bits()) % 4096, 0u) << width;
        // The stride counts pixels, not bytes, and rows have no padding even at odd widths such as
        // 3 and 1921.
        EXPECT_EQ(surface.Stride(), width);
        EXPECT_EQ(surface.GetPixel(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(surface.GetPixel(width - 1, 6), RGB(0, 0, 0));
        // Black is stored with its top byte set, so a buffer that was merely zeroed would fail
        // here.
        EXPECT_EQ(surface.Bits()[0], 0xFF000000u);
    }
}

TEST(MemorySurfaceTest, PixelsRoundTripAsColorRef)
{
    CMemorySurface surface(8, 8);
    CDC dc;
    surface.AttachDC(dc);
    dc.SetPixelV(2, 3, RGB(10, 20, 30));
    EXPECT_EQ(surface.GetPixel(2, 3), RGB(10, 20, 30));
    // A COLORREF keeps red in its lowest byte, while the buffer keeps it above green and blue: 10,
    // 20, 30 become 0A, 14, 1E. Row 3 of a surface 8 wide puts the pixel at index 26.
    EXPECT_EQ(surface.Bits()[3 * 8 + 2], 0xFF0A141Eu);
    EXPECT_EQ(surface.GetPixel(-1, 0), CMemorySurface::CLR_INVALID);
    EXPECT_EQ(surface.GetPixel(8, 0), CMemorySurface::CLR_INVALID);
    EXPECT_EQ(surface.GetPixel(0, 8), CMemorySurface::CLR_INVALID);
}

TEST(MemorySurfaceTest, ClipBoxDropsWritesOutsideIt)
{
    CMemorySurface surface(8, 8);
    CDC dc;
    surface.AttachDC(dc, RECT{2, 2, 4, 4});
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(2, 2, 4, 4));
    // The loops run one pixel past each edge, so writes outside the buffer are tried as well as
    // those outside the clip box. Right and bottom are exclusive, which leaves 2 and 3 on each
    // axis.
    for (int y = -1; y <= 8; ++y)
        for (int x = -1; x <= 8; ++x)
            dc.SetPixelV(x, y, RGB(255, 255, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(surface.GetPixel(x, y) != RGB(0, 0, 0), x >= 2 && x < 4 && y >= 2 && y < 4)
                << x << "," << y;

    surface.AttachDC(dc, RECT{-5, -5, 100, 100});
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 0, 8, 8));
}

TEST(MemorySurfaceTest, DirtyTilesMarkWhatWasWrittenAndClearForgetsThem)
{
    CMemorySurface surface(40, 20, true);
    ASSERT_TRUE(surface.HasDirtyTiles());
    // Tiles are 16 pixels a side here, and a partial one counts: 40 pixels need three columns and
    // 20 need two rows.
    EXPECT_EQ(surface.TileColumns(), 3);
    EXPECT_EQ(surface.TileRows(), 2);
    CDC dc;
    surface.AttachDC(dc);
    dc.SetPixelV(0, 0, RGB(1, 1, 1));
    dc.SetPixelV(39, 19, RGB(1, 1, 1));
    dc.SetPixelV(40, 19, RGB(1, 1, 1)); // dropped
    EXPECT_TRUE(surface.IsTileDirty(0, 0));
    EXPECT_TRUE(surface.IsTileDirty(2, 1));
    EXPECT_EQ(surface.CountDirtyTiles(), 2);

    // Clear changes every pixel and yet leaves no tile dirty.
    surface.Clear(RGB(7, 8, 9));
    EXPECT_EQ(surface.CountDirtyTiles(), 0);
    EXPECT_EQ(surface.GetPixel(39, 19), RGB(7, 8, 9));
    EXPECT_FALSE(CMemorySurface(4, 4).HasDirtyTiles());
}

// A surface may ask for finer tiles, down to 8 pixels: finer ones would be
// narrower than the widest star, whose marks cover at most three a side.
TEST(MemorySurfaceTest, TilesAreOfTheSideAskedWithinTheirBounds)
{
    struct Case
    {
        int shift, side;
    };
    // The side is 1 shifted left by the first number, but no less than 8, so a shift of 1 gives 8
    // and not 2.
    for (const Case c : {Case{4, 16}, Case{3, 8}, Case{1, 8}, Case{5, 32}}) {
        CMemorySurface surface(40, 20, true, c.shift);
        EXPECT_EQ(surface.TileSide(), c.side) << c.shift;
        EXPECT_EQ(surface.TileColumns(), (40 + c.side - 1) / c.side) << c.shift;
        EXPECT_EQ(surface.TileRows(), (20 + c.side - 1) / c.side) << c.shift;
        CDC dc;
        surface.AttachDC(dc);
        dc.SetPixelV(17, 9, RGB(1, 1, 1));
        // Black on black still marks its tile. The area covers x 33 to 39 and y 18 to 19, which
        // lies within one tile at each side tested and never in that of (17, 9).
        dc.PatBlt(33, 18, 7, 2, BLACKNESS);
        EXPECT_TRUE(surface.IsTileDirty(17 / c.side, 9 / c.side)) << c.shift;
        EXPECT_TRUE(surface.IsTileDirty(39 / c.side, 19 / c.side)) << c.shift;
        EXPECT_EQ(surface.CountDirtyTiles(), 2) << c.shift;
    }
}

TEST(MemorySurfaceTest, RasterCapsAreWhatTheSurfaceIsToldToAnswer)
{
    CMemorySurface surface(4, 4);
    CDC dc;
    surface.AttachDC(dc);
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, RC_BITBLT);
    // The CDC stays attached, so the new answer has to reach it without another AttachDC.
    surface.SetRasterCaps(0);
    EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS), 0);
}

TEST(MemorySurfaceTest, EmptyOrNegativeSizeIsAnEmptySurface)
{
    for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 10}, std::pair{10, -1}}) {
        CMemorySurface surface(w, h, true);
        CDC dc;
        surface.AttachDC(dc);
        dc.SetPixelV(0, 0, RGB(1, 1, 1));
        RECT box{};
        EXPECT_EQ(dc.GetClipBox(&box), NULLREGION);
        EXPECT_EQ(surface.GetPixel(0, 0), CMemorySurface::CLR_INVALID);
        EXPECT_EQ(surface.CountDirtyTiles(), 0);
        surface.Clear();
    }
}

// AddressSanitizer aborts on an allocation this size instead of failing it
// (gcc says it is there by a macro, clang by a feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVI_TEST_ASAN
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(ZELVI_TEST_ASAN)
TEST(MemorySurfaceTest, SurfaceWhoseMemoryCannotBeHadIsEmptyAndSafeToPaint)
{
    CMemorySurface surface(1 << 30, 1 << 30, true); // 4 EiB
    // A failed allocation shows as a size of zero, and from there on the surface behaves like an
    // empty one.
    EXPECT_EQ(surface.Width(), 0);
    EXPECT_EQ(surface.Height(), 0);
    CDC dc;
    surface.AttachDC(dc);
    dc.SetPixelV(0, 0, RGB(1, 1, 1));
    EXPECT_EQ(surface.GetPixel(0, 0), CMemorySurface::CLR_INVALID);
    surface.Clear();
}
#endif
