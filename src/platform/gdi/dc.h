#pragma once
// Device contexts over a retained 32-bit surface. The star engine writes
// pixels through this header alone, so it includes no Qt.

#include "platform/core/windefs.h"

#include <cstddef>
#include <cstdint>

class CBrush;

// The state behind a device-context handle: the surface it writes, its clip
// box, the selected brush and the capabilities it reports. Coordinates and
// sizes are held as std::ptrdiff_t and the dirty map as uint16_t on purpose:
// neither type may alias the uint32_t pixels, so the compiler keeps them in
// registers across a run of inline pixel writes.
struct DeviceContextState
{
    std::uint32_t* bits = nullptr; // 0xffRRGGBB pixels, row by row
    std::ptrdiff_t stride = 0;     // pixels per row
    std::ptrdiff_t width = 0;
    std::ptrdiff_t height = 0;
    // Clip box in device coordinates, already intersected with the surface.
    std::ptrdiff_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // One flag per tile that a write touched; null when nobody presents the
    // surface (tests, printing to memory). A tile is 2^tileShift pixels a
    // side: 16 unless the surface asked for finer ones.
    std::uint16_t* dirtyTiles = nullptr;
    std::ptrdiff_t tileColumns = 0;
    std::ptrdiff_t tileShift = kTileShift;
    int rasterCaps = RC_BITBLT;
    COLORREF brushColor = RGB(255, 255, 255);
    bool brushSelected = false;

    static constexpr int kTileShift = 4;
    // The finest tiles a surface may ask for: as wide as the widest star
    // pattern can reach over at most three of them.
    static constexpr int kFinestTileShift = 3;

    void SetClip(std::ptrdiff_t l, std::ptrdiff_t t, std::ptrdiff_t r, std::ptrdiff_t b);
};
using HDC = DeviceContextState*;

constexpr std::uint32_t PixelFromColorRef(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ColorRefFromPixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// Writes one pixel when it lies inside the clip box; anything else is dropped.
inline void SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    const std::ptrdiff_t px = x, py = y;
    if (px < hdc->clipLeft || px >= hdc->clipRight || py < hdc->clipTop || py >= hdc->clipBottom)
        return;
    hdc->bits[py * hdc->stride + px] = PixelFromColorRef(color);
    if (hdc->dirtyTiles)
        hdc->dirtyTiles[(py >> hdc->tileShift) * hdc->tileColumns + (px >> hdc->tileShift)] = 1;
}

int GetDeviceCaps(HDC hdc, int index);
// Fills a rectangle with the selected brush (PATCOPY) or black (BLACKNESS).
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

class CGdiObject
{
public:
    virtual ~CGdiObject() = default;
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color)
    {
        m_color = color;
        return TRUE;
    }
    BOOL DeleteObject() { return TRUE; }
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color = RGB(0, 0, 0);
};

constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// A device context: m_hDC receives the output, m_hAttribDC answers questions
// about the device. For a window both are the same state.
class CDC
{
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

    void Attach(HDC hdc) { m_hDC = m_hAttribDC = hdc; }

    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }
    void SetPixelV(int x, int y, COLORREF color) { ::SetPixelV(m_hDC, x, y, color); }
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop)
    {
        return ::PatBlt(m_hDC, x, y, width, height, rop);
    }
    // Selects a brush and returns the one selected before (null for the stock brush).
    CBrush* SelectObject(CBrush* brush);
    int GetClipBox(LPRECT rect) const;

private:
    CBrush* m_pSelectedBrush = nullptr;
};
