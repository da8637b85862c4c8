#pragma once
// A view's retained surface: its pixels with their dirty-tile map, and an
// image over the same pixels for Qt. Where the display server can read
// memory itself, the pixels live in memory shared with it.
//
// On a scaled screen each pixel of the surface (a surface pixel) is a block of
// n x n device pixels, n the whole part of the scale (at least 1), so that
// what the view paints stays crisp at any scale: at 1.5 its pixels are single
// device pixels, at 2 they are 2 x 2 blocks. The surface holds as many surface
// pixels as fit the view's device pixels; what is left over, less than n
// device pixels at the right and bottom, is black.
//
// Where the display server can share memory, it reads device pixels: at
// n = 1 the surface's own pixels, at n > 1 a copy of them as n x n blocks,
// brought up to date just before each copy where the surface pixels changed. A plain copy of
// the server's then serves every scale, and a paint at n > 1 never waits for
// the server to finish reading.

#include "platform/gdi/dc.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class CMemorySurface;
class CSharedPixels;
class QPainter;
class QPoint;
class QWidget;
class QRegion;

class CViewSurface
{
public:
    CViewSurface();
    ~CViewSurface();
    CViewSurface(const CViewSurface&) = delete;
    CViewSurface& operator=(const CViewSurface&) = delete;

    // The side of a surface pixel in device pixels at a device pixel ratio.
    static int BlockFor(double devicePixelRatio);
    // Where the widget's origin lies in its top-level window, in device
    // pixels, as Qt rounds it.
    static QPoint DeviceOrigin(const QWidget* widget);

    // New pixels for a view of width x height logical pixels at the device
    // pixel ratio (nothing kept); false when the size was already that. A
    // surface whose memory cannot be had is empty.
    bool Resize(int width, int height, double devicePixelRatio = 1.0);

    DeviceContextState& State();
    const DeviceContextState& State() const;
    int Width() const { return State().width; }
    int Height() const { return State().height; }
    // Device pixels a side of a surface pixel, and the ratio the surface is for.
    int Block() const { return m_nBlock; }
    double DevicePixelRatio() const { return m_dRatio; }
    // Null for an empty surface.
    const QImage& Image() const { return m_image; }
    // The memory of device pixels the display server copies from; null when
    // it cannot read any.
    CSharedPixels* Shared() const { return m_pShared.get(); }
    // Returns once the surface's pixels may be written: where the server
    // reads them in place, once it has read the last copy.
    void WaitUntilWritable();
    // Where the shared memory is a copy of device pixels (n > 1), writes
    // there the surface pixels under the rectangles of region (in squares of
    // unit x unit device pixels from the view's origin), each as its block,
    // once the server has read the last copy. Returns what of region the
    // server must copy: at a whole ratio (unit n) only the 8 x 8 squares
    // of surface pixels that differ from its copy, otherwise region.
    QRegion WriteShared(const QRegion& region, int unit);
    // Whether WriteShared gives only what differs from the server's copy.
    bool CopiesOnlyChanges() const { return !m_last.empty() && m_dRatio == m_nBlock; }

    // The view's logical pixels that show surface pixels of rect, and the surface
    // pixels that logical pixels of rect show (both rounded outwards).
    QRect ToLogical(const QRect& rect) const;
    QRect FromLogical(const QRect& rect) const;
    // Paints the surface pixels under the logical region of the view, each as
    // its block of device pixels, and black beyond them. The painter is in
    // the view's logical coordinates. The shared copy of device pixels is
    // brought up to date with what was drawn.
    void Draw(QPainter& painter, const QRegion& region);

private:
    // Surface pixels of the surface's own, and the shared device pixels as a
    // copy of them.
    void ShareCopy(int width, int height);
    // Brings the shared copy of the surface pixels of the region up to date,
    // noting the squares that changed if asked.
    void WriteSurfacePixels(const QRegion& own, bool noteChanges);
    // The squares noted since the last call, as a region of surface pixels.
    QRegion ChangedSquares();

    // Declared first, so that it outlives the surface over it.
    std::unique_ptr<CSharedPixels> m_pShared;
    // Where the shared pixels are a copy (n > 1): the surface pixels that they
    // show.
    std::vector<std::uint32_t> m_last;
    // Squares of surface pixels written since the last copy, row by row.
    std::vector<std::uint8_t> m_changed;
    int m_nSquareColumns = 0;
    std::vector<QRect> m_squares;
    // The bands of the region last written, kept for their capacity.
    std::vector<QRect> m_bandRects;
    std::vector<std::size_t> m_bandStarts;
    std::unique_ptr<CMemorySurface> m_pPixels;
    QImage m_image;
    int m_nBlock = 1;
    double m_dRatio = 1.0;
};
