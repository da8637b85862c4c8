#pragma once
// A view's surface in memory shared with a local X server, as an X pixmap:
// copying it to the window is one request, clipped to the rectangles that
// changed, and the server reads the pixels where the view wrote them.
//
// Only on X11 with MIT-SHM and a 24-bit window; Create fails otherwise and
// the view keeps its own buffer. On a scaled screen the pixmap holds device
// pixels, written by the view (see CViewSurface), and the copy is the same.

#include "platform/present/sharedpixels.h"

#include <cstddef>
#include <cstdint>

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

    bool CopyTo(const QWidget* widget, const QRegion& region, int unit,
                const QPoint& origin) override;
    void WaitUntilRead() override;
    // Sends the copies made since the last call on together, behind one
    // request whose answer says the server has read them all.
    static void SendCopies();

private:
    void* m_pBits = nullptr;
    int m_nShmId = -1;
    unsigned long m_nSegment = 0;
    unsigned long m_nPixmap = 0;
    void* m_pGC = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    // The batch of copies of the last copy, whose fence says it is done.
    std::uint64_t m_nBatch = 0;
    bool m_bReading = false;
};
