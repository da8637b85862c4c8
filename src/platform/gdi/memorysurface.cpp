/*
 * Sets up a pixel buffer, owned or lent by the caller, and the device-context state that painting
 * goes through. Both constructors end in Init, which fills in the state, sizes the tile map and
 * clears the pixels. Attached device contexts share the one state by pointer, so the surface must
 * outlive their use of it.
 */
#include "platform/gdi/memorysurface.h"

#include <algorithm>
#include <new>

// Memory from the aligned operator new must go back through the aligned delete with the same
// alignment; the default deleter would not do that.
void CMemorySurface::AlignedFree::operator()(std::uint32_t* p) const
{
    ::operator delete(p, std::align_val_t(kAlignment));
}

namespace {

// Coarser tiles than 256 pixels would make every copy whole.
constexpr int kCoarsestTileShift = 8;

} // namespace

CMemorySurface::CMemorySurface(int width, int height, bool dirtyTiles, int tileShift)
{
    const std::ptrdiff_t w = std::max(width, 0), h = std::max(height, 0);
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    if (pixels) {
        // Whole pages, so that nothing else shares the buffer's last page.
        const std::size_t bytes =
            (pixels * sizeof(std::uint32_t) + kAlignment - 1) / kAlignment * kAlignment;
        // The size is rounded up to a multiple of 4096: 100 x 100 pixels take 40000 bytes and get
        // 40960. The nothrow form returns null on failure, which Init turns into an empty surface.
        m_pBits.reset(static_cast<std::uint32_t*>(
            ::operator new(bytes, std::align_val_t(kAlignment), std::nothrow)));
    }
    Init(m_pBits.get(), w, h, dirtyTiles, tileShift);
}

CMemorySurface::CMemorySurface(std::uint32_t* bits, int width, int height, bool dirtyTiles,
                               int tileShift)
{
    Init(bits, std::max(width, 0), std::max(height, 0), dirtyTiles, tileShift);
}

void CMemorySurface::Init(std::uint32_t* bits, std::ptrdiff_t w, std::ptrdiff_t h, bool dirtyTiles,
                          int tileShift)
{
    if (!bits && w > 0 && h > 0) {
        // The memory could not be had: an empty surface, on which painting
        // does nothing.
        w = h = 0;
        dirtyTiles = false;
    }
    m_nPixels = std::size_t(w) * std::size_t(h);
    m_state.bits = bits;
    m_state.stride = w;
    m_state.width = w;
    m_state.height = h;
    m_state.SetClip(0, 0, w, h);
    if (dirtyTiles) {
        // Finer tiles than the finest would miss tiles under a wide star.
        const int s =
            std::clamp(tileShift, DeviceContextState::kFinestTileShift, kCoarsestTileShift);
        m_state.tileShift = s;
        // Rounded up so that a partial tile at the edge has its own entry: a width of 100 with
        // 16-pixel tiles gives 7 columns.
        m_state.tileColumns = (w + (1 << s) - 1) >> s;
        m_tileRows = int((h + (1 << s) - 1) >> s);
        // At least one entry, so that the map exists even for an empty surface.
        m_tiles.assign(std::max<std::size_t>(1, std::size_t(m_state.tileColumns) * m_tileRows), 0);
        // The state points into the vector's storage, so m_tiles must not be resized without
        // setting this pointer again.
        m_state.dirtyTiles = m_tiles.data();
    }
    Clear();
}

void CMemorySurface::AttachDC(CDC& dc)
{
    m_state.SetClip(0, 0, m_state.width, m_state.height);
    dc.Attach(&m_state);
}

void CMemorySurface::AttachDC(CDC& dc, const RECT& clip)
{
    // This clip stays in force after dc is gone, until the next AttachDC or SetClip.
    m_state.SetClip(clip.left, clip.top, clip.right, clip.bottom);
    dc.Attach(&m_state);
}

COLORREF CMemorySurface::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_state.width || y >= m_state.height)
        return CLR_INVALID;
    // The result has a zero top byte, so no pixel can be mistaken for CLR_INVALID.
    return ColorRefFromPixel(m_state.bits[std::ptrdiff_t(y) * m_state.stride + x]);
}

void CMemorySurface::Clear(COLORREF colour)
{
    // One run covers the surface because Init makes the stride equal to the width. Memory lent by
    // the caller is overwritten too.
    std::fill_n(m_state.bits, m_nPixels, PixelFromColorRef(colour));
    ClearDirtyTiles();
}

bool CMemorySurface::IsTileDirty(int column, int row) const
{
    if (!m_state.dirtyTiles || column < 0 || row < 0 || column >= m_state.tileColumns ||
        row >= m_tileRows)
        return false;
    return m_state.dirtyTiles[std::ptrdiff_t(row) * m_state.tileColumns + column] != 0;
}

int CMemorySurface::CountDirtyTiles() const
{
    return int(std::count_if(m_tiles.begin(), m_tiles.end(), [](std::uint16_t t) { return t; }));
}

void CMemorySurface::ClearDirtyTiles()
{
    std::fill(m_tiles.begin(), m_tiles.end(), 0);
}
