#pragma once
// A 32-bit pixel surface in ordinary memory with a device-context state over
// it and, if asked, a map of the tiles that writes touched. Views
// keep what they show in one; tests and benchmarks paint into one without a
// window. The buffer is page-aligned so that copying it into an image takes
// the fast path.

#include "platform/gdi/dc.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CMemorySurface
{
public:
    // A black width x height surface; negative sizes count as 0. With
    // dirtyTiles, every write also marks its tile, 2^tileShift pixels a side
    // (16 by default, 8 at the finest). When the memory cannot be had the
    // surface is 0 x 0 (and has no map).
    CMemorySurface(int width, int height, bool dirtyTiles = false,
                   int tileShift = DeviceContextState::kTileShift);
    // The same over memory the caller holds (at least width x height pixels,
    // rows packed) and keeps until the surface is gone; null gives 0 x 0.
    CMemorySurface(std::uint32_t* bits, int width, int height, bool dirtyTiles,
                   int tileShift = DeviceContextState::kTileShift);
    CMemorySurface(const CMemorySurface&) = delete;
    CMemorySurface& operator=(const CMemorySurface&) = delete;

    int Width() const { return int(m_state.width); }
    int Height() const { return int(m_state.height); }
    std::uint32_t* Bits() { return m_state.bits; }
    const std::uint32_t* Bits() const { return m_state.bits; }
    std::ptrdiff_t Stride() const { return m_state.stride; }
    HDC GetHDC() { return &m_state; }
    DeviceContextState& State() { return m_state; }
    const DeviceContextState& State() const { return m_state; }

    // Attaches dc to this surface, clipped to the whole surface or to clip
    // (intersected with the surface). The clip belongs to the surface: the
    // last call sets it for every dc attached here.
    void AttachDC(CDC& dc);
    void AttachDC(CDC& dc, const RECT& clip);

    // What GetDeviceCaps(RASTERCAPS) answers; RC_BITBLT by default.
    void SetRasterCaps(int caps) { m_state.rasterCaps = caps; }

    // The colour at (x, y), or CLR_INVALID outside the surface.
    COLORREF GetPixel(int x, int y) const;
    // Fills the whole surface (ignoring the clip) and forgets dirty tiles.
    void Clear(COLORREF colour = RGB(0, 0, 0));

    bool HasDirtyTiles() const { return m_state.dirtyTiles != nullptr; }
    int TileSide() const { return 1 << m_state.tileShift; }
    int TileColumns() const { return int(m_state.tileColumns); }
    int TileRows() const { return m_tileRows; }
    bool IsTileDirty(int column, int row) const;
    int CountDirtyTiles() const;
    void ClearDirtyTiles();

    static constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
    static constexpr std::size_t kAlignment = 4096;

private:
    struct AlignedFree
    {
        void operator()(std::uint32_t* p) const;
    };
    std::unique_ptr<std::uint32_t, AlignedFree> m_pBits;
    std::size_t m_nPixels = 0;
    std::vector<std::uint16_t> m_tiles;
    int m_tileRows = 0;
    DeviceContextState m_state;

    void Init(std::uint32_t* bits, std::ptrdiff_t width, std::ptrdiff_t height, bool dirtyTiles,
              int tileShift);
};
