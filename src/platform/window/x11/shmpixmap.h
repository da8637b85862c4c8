#pragma once
// A view's surface in memory shared with a local X server, as an X pixmap:
// copying it to the window is one request, clipped to the rectangles that
// changed, and the server reads the pixels where the view wrote them.
//
// Only on X11 with MIT-SHM and a 24-bit window; Create fails otherwise and
// the view keeps its own buffer. On a scaled screen the server scales the
// copy itself (XRender, nearest pixel), still one clipped request.

#include "platform/window/sharedpixels.h"

#include <cstddef>

class CShmPixmap : public CSharedPixels
{
public:
    CShmPixmap() = default;
    ~CShmPixmap() override;
    CShmPixmap(const CShmPixmap&) = delete;
    CShmPixmap& operator=(const CShmPixmap&) = delete;

    // Whether this display can take shared pixmaps at all.
    static bool Available();
    // Shared memory of bytes for a width x height surface, attached to the
    // server; false (and nothing held) when that cannot be had.
    bool Create(int width, int height, std::size_t bytes);
    void Release();
    void* Bits() const override { return m_pBits; }
    bool IsValid() const { return m_pBits != nullptr; }

    bool CopyTo(const QWidget* widget, const QRegion& region, int unit, const QPoint& origin,
                int block) override;
    void WaitUntilRead() override;

private:
    // The picture that reads the pixmap scaled up by block; 0 without XRender.
    unsigned long ScaledSource(int block);

    void* m_pBits = nullptr;
    int m_nShmId = -1;
    unsigned long m_nSegment = 0;
    unsigned long m_nPixmap = 0;
    void* m_pGC = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    // The pixmap as a picture that reads it scaled up by m_nBlock.
    unsigned long m_nPicture = 0;
    int m_nBlock = 1;
    // A request sent after the last copy, whose reply says the copy is done.
    unsigned int m_nReadSequence = 0;
    bool m_bReading = false;
};
