/*
 * Fills rectangles and keeps the clip box and brush of a device-context state. Selecting a brush
 * through CDC copies its colour into that state, and PatBlt reads only the state. The clip box
 * excludes its right and bottom edges and stays within the surface, so PatBlt can fill rows
 * without further bounds checks.
 */
#include "platform/gdi/dc.h"

#include <algorithm>

void DeviceContextState::SetClip(std::ptrdiff_t l, std::ptrdiff_t t, std::ptrdiff_t r,
                                 std::ptrdiff_t b)
{
    // Right and bottom are clamped against the new left and top, so the box is never inverted: 50
    // to 20 on a width of 100 becomes 50 to 50, which is empty.
    clipLeft = std::clamp<std::ptrdiff_t>(l, 0, width);
    clipTop = std::clamp<std::ptrdiff_t>(t, 0, height);
    clipRight = std::clamp<std::ptrdiff_t>(r, clipLeft, width);
    clipBottom = std::clamp<std::ptrdiff_t>(b, clipTop, height);
}

int GetDeviceCaps(HDC hdc, int index)
{
    if (!hdc)
        return 0;
    return index == RASTERCAPS ? hdc->rasterCaps : 0;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    if (!hdc || (rop != PATCOPY && rop != BLACKNESS))
        return FALSE;
    // A negative extent runs from the given corner the other way.
    std::ptrdiff_t l = x, t = y, r = std::ptrdiff_t(x) + width, b = std::ptrdiff_t(y) + height;
    // An x of 10 with a width of -4 fills columns 6 to 9.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    l = std::max(l, hdc->clipLeft);
    t = std::max(t, hdc->clipTop);
    r = std::min(r, hdc->clipRight);
    b = std::min(b, hdc->clipBottom);
    if (l >= r || t >= b)
        return TRUE;
    const COLORREF color = rop == BLACKNESS ? RGB(0, 0, 0) : hdc->brushColor;
    const std::uint32_t pixel = PixelFromColorRef(color);
    for (std::ptrdiff_t row = t; row < b; ++row)
        std::fill(hdc->bits + row * hdc->stride + l, hdc->bits + row * hdc->stride + r, pixel);
    if (hdc->dirtyTiles) {
        // r and b are exclusive, hence the - 1: with a shift of 4, columns 10 to 31 mark tiles 0
        // and 1, not 2.
        const std::ptrdiff_t s = hdc->tileShift;
        for (std::ptrdiff_t ty = t >> s; ty <= (b - 1) >> s; ++ty)
            for (std::ptrdiff_t tx = l >> s; tx <= (r - 1) >> s; ++tx)
                hdc->dirtyTiles[ty * hdc->tileColumns + tx] = 1;
    }
    return TRUE;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* previous = m_pSelectedBrush;
    m_pSelectedBrush = brush;
    if (m_hDC) {
        m_hDC->brushSelected = brush != nullptr;
        // The colour is copied, so a brush recoloured later must be selected again to take effect.
        m_hDC->brushColor = brush ? brush->GetColor() : RGB(255, 255, 255);
    }
    return previous;
}

int CDC::GetClipBox(LPRECT rect) const
{
    if (!m_hDC || !rect)
        return ERROR_REGION;
    rect->left = LONG(m_hDC->clipLeft);
    rect->top = LONG(m_hDC->clipTop);
    rect->right = LONG(m_hDC->clipRight);
    rect->bottom = LONG(m_hDC->clipBottom);
    return (rect->left < rect->right && rect->top < rect->bottom) ? SIMPLEREGION : NULLREGION;
}
