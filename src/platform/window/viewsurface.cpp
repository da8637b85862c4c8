/*
 * Keeps one block of pixels that both the drawing state and a QImage refer to, so painting needs
 * no copy before Qt reads it. Resize replaces the block, preferring memory from the display server
 * and falling back to the surface's own.
 */
#include "platform/window/viewsurface.h"

#include "platform/gdi/memorysurface.h"
#include "platform/window/displayserver.h"
#include "platform/window/sharedpixels.h"

#include <algorithm>

// Starts with a 0 x 0 surface because State() dereferences m_pPixels unchecked.
CViewSurface::CViewSurface() : m_pPixels(std::make_unique<CMemorySurface>(0, 0, true)) {}

// Defined here, where the types held by the unique_ptrs are complete.
CViewSurface::~CViewSurface() = default;

DeviceContextState& CViewSurface::State()
{
    return m_pPixels->State();
}

const DeviceContextState& CViewSurface::State() const
{
    return m_pPixels->State();
}

bool CViewSurface::Resize(int width, int height)
{
    // Negative sizes count as empty: -3 x 10 becomes 0 x 10.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (m_pPixels->Width() == width && m_pPixels->Height() == height)
        return false;
    // The image and the surface are let go first: they point into the old pixels.
    m_image = QImage();
    m_pPixels.reset();
    m_pShared.reset();
    if (width > 0 && height > 0) {
        // Rounds up to whole alignment units: were kAlignment 64, 10 x 10 pixels would need 400
        // bytes and get 448.
        const std::size_t bytes =
            (std::size_t(width) * std::size_t(height) * 4 + CMemorySurface::kAlignment - 1) /
            CMemorySurface::kAlignment * CMemorySurface::kAlignment;
        m_pShared = CDisplayServer::Get().SharePixels(width, height, bytes);
        if (m_pShared)
            m_pPixels = std::make_unique<CMemorySurface>(
                static_cast<std::uint32_t*>(m_pShared->Bits()), width, height, true);
    }
    // Reached with null for an empty size or when no memory was shared.
    if (!m_pPixels)
        m_pPixels = std::make_unique<CMemorySurface>(width, height, true);
    // The QImage doesn't own these pixels, so copies sharing them dangle after the next change of
    // size.
    if (m_pPixels->Width() > 0 && m_pPixels->Height() > 0)
        m_image = QImage(reinterpret_cast<uchar*>(m_pPixels->Bits()), m_pPixels->Width(),
                         m_pPixels->Height(), int(m_pPixels->Stride() * 4), QImage::Format_RGB32);
    // Nothing is painted outside a paint.
    State().SetClip(0, 0, 0, 0);
    return true;
}
