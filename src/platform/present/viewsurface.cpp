#include "platform/present/viewsurface.h"

#include "platform/gdi/memorysurface.h"
#include "platform/present/displayserver.h"
#include "platform/present/presentlog.h"
#include "platform/present/sharedpixels.h"

#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Far enough past any view for the black beyond its surface pixels.
constexpr int kFar = 1 << 20;

// Ratios as computed may be a hair off the whole number they stand for.
constexpr double kSlack = 1e-6;

int Floor(double v)
{
    return int(std::floor(v + kSlack));
}

int Ceil(double v)
{
    return int(std::ceil(v - kSlack));
}

std::size_t BytesFor(int width, int height)
{
    const std::size_t a = CMemorySurface::kAlignment;
    return (std::size_t(width) * std::size_t(height) * 4 + a - 1) / a * a;
}

// Eight surface pixels at a time are compared with those the server's pixels
// show; only those that differ are written.
constexpr int kRun = 8;
// Pixels a cache line, and how many rows ahead they are fetched.
constexpr int kLine = 16;
constexpr int kAhead = 4;

// Writes the surface pixel v as its n x n block of device pixels at to, rows
// deviceStride apart.
inline void WriteBlock(std::uint32_t* to, std::ptrdiff_t deviceStride, int n, std::uint32_t v)
{
    for (int k = 0; k < n; ++k, to += deviceStride)
        std::fill_n(to, n, v);
}

// At 2, a run of 8 surface pixels aligned to 8 is one whole cache line in each
// of its two device rows. Brings such a run up to date and says whether it
// changed: compared eight at a time, a run that changed is written whole,
// each surface pixel twice over, with stores that bypass the cache and so need
// not read the line first (the server, not this program, reads it next).
inline bool WriteRunOf2(const std::uint32_t* from, std::uint32_t* was, std::uint32_t* to,
                        std::ptrdiff_t deviceStride)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4));
    __m128i* const w = reinterpret_cast<__m128i*>(was);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(a, _mm_loadu_si128(w)),
                                       _mm_cmpeq_epi32(b, _mm_loadu_si128(w + 1)));
    if (_mm_movemask_epi8(same) == 0xFFFF)
        return false;
    _mm_storeu_si128(w, a);
    _mm_storeu_si128(w + 1, b);
    const __m128i p0 = _mm_unpacklo_epi32(a, a), p1 = _mm_unpackhi_epi32(a, a);
    const __m128i p2 = _mm_unpacklo_epi32(b, b), p3 = _mm_unpackhi_epi32(b, b);
    for (int k = 0; k < 2; ++k, to += deviceStride) {
        __m128i* const line = reinterpret_cast<__m128i*>(to);
        _mm_stream_si128(line, p0);
        _mm_stream_si128(line + 1, p1);
        _mm_stream_si128(line + 2, p2);
        _mm_stream_si128(line + 3, p3);
    }
    return true;
#else
    if (std::memcmp(from, was, sizeof(std::uint32_t) * kRun) == 0)
        return false;
    for (int i = 0; i < kRun; ++i) {
        was[i] = from[i];
        to[2 * i] = to[2 * i + 1] = to[deviceStride + 2 * i] = to[deviceStride + 2 * i + 1] =
            from[i];
    }
    return true;
#endif
}

// Makes the stores of WriteRunOf2 seen by the server.
inline void FinishRunsOf2()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Squares of 8 x 8 surface pixels note where blocks were written: at n = 2,
// as many device pixels as a tile has at n = 1.
constexpr int kSquareShift = 3;

// Where the blocks of surface pixels go: the device pixels (rows of s.width x
// n of them), last holding the surface pixels they show, and the squares
// written noted in changed (when given). Most of a changed tile is as it
// was (black stays black), and writing every block would cost several
// times the engine's step.
struct BlockTarget
{
    const DeviceContextState& s;
    std::uint32_t* last;
    std::uint32_t* device;
    int n;
    std::uint8_t* changed;
    std::ptrdiff_t squareColumns;
    // Whether runs of 8 at 2 start on whole cache lines of the device
    // pixels: the rows' start and length whole lines.
    bool lines = n == 2 && (reinterpret_cast<std::uintptr_t>(device) & 63) == 0 &&
                 (s.width * 2 * std::ptrdiff_t(sizeof(std::uint32_t))) % 64 == 0;

    // Brings the blocks of surface pixels x0 to x1 - 1 of row y up to date.
    void WriteRow(int y, int x0, int x1) const
    {
        const std::ptrdiff_t deviceStride = s.width * n;
        const std::uint32_t* from = s.bits + y * s.stride;
        std::uint32_t* was = last + y * s.width;
        std::uint32_t* to = device + std::ptrdiff_t(y) * n * deviceStride;
        for (int x = x0; x < x1; x += kRun) {
            const int end = std::min(x + kRun, x1);
            const bool run = end - x == kRun && (x & (kRun - 1)) == 0;
            if (run && lines) {
                if (WriteRunOf2(from + x, was + x, to + x * 2, deviceStride) && changed)
                    changed[(y >> kSquareShift) * squareColumns + (x >> kSquareShift)] = 1;
                continue;
            }
            if (end - x == kRun &&
                std::memcmp(from + x, was + x, sizeof(std::uint32_t) * kRun) == 0)
                continue;
            for (int i = x; i < end; ++i) {
                if (from[i] == was[i])
                    continue;
                was[i] = from[i];
                WriteBlock(to + i * n, deviceStride, n, from[i]);
                if (changed)
                    changed[(y >> kSquareShift) * squareColumns + (i >> kSquareShift)] = 1;
            }
        }
    }
    // Rows lie far apart: their lines are asked for ahead of need.
    void Fetch(int y, int x0, int x1) const
    {
        const std::uint32_t* from = s.bits + y * s.stride;
        const std::uint32_t* was = last + y * s.width;
        for (int x = x0 & ~(kLine - 1); x < x1; x += kLine) {
            __builtin_prefetch(from + x);
            __builtin_prefetch(was + x);
        }
    }
};

// The bands of a region (rectangles of one top and height, left to right)
// in order, each clipped to the surface, in vectors the caller keeps so
// that a copy allocates nothing once they have grown.
class Bands
{
public:
    Bands(const QRegion& region, const QRect& bounds, std::vector<QRect>& rects,
          std::vector<std::size_t>& starts)
        : m_rects(rects), m_starts(starts)
    {
        m_rects.clear();
        m_starts.clear();
        for (const QRect& r : region) {
            const QRect c = r & bounds;
            if (c.isEmpty())
                continue;
            if (m_starts.empty() || m_rects[m_starts.back()].top() != c.top())
                m_starts.push_back(m_rects.size());
            m_rects.push_back(c);
        }
        m_starts.push_back(m_rects.size());
    }
    std::size_t Count() const { return m_starts.size() - 1; }
    const QRect* Begin(std::size_t band) const { return m_rects.data() + m_starts[band]; }
    const QRect* End(std::size_t band) const { return m_rects.data() + m_starts[band + 1]; }

private:
    std::vector<QRect>& m_rects;
    std::vector<std::size_t>& m_starts;
};

// Writes a band row by row across all its rectangles, so that each row is
// read along its length, and fetches the rows kAhead ahead, in the next
// band once this one ends.
void WriteBands(const BlockTarget& target, const Bands& bands)
{
    for (std::size_t b = 0; b < bands.Count(); ++b) {
        const int top = bands.Begin(b)->top(), bottom = bands.Begin(b)->bottom();
        const bool next = b + 1 < bands.Count();
        for (int y = top; y <= bottom; ++y) {
            if (y + kAhead <= bottom) {
                for (const QRect* r = bands.Begin(b); r != bands.End(b); ++r)
                    target.Fetch(y + kAhead, r->left(), r->right() + 1);
            } else if (next) {
                const QRect* n = bands.Begin(b + 1);
                const int ahead = n->top() + (y + kAhead - bottom - 1);
                if (ahead <= n->bottom())
                    for (; n != bands.End(b + 1); ++n)
                        target.Fetch(ahead, n->left(), n->right() + 1);
            }
            for (const QRect* r = bands.Begin(b); r != bands.End(b); ++r)
                target.WriteRow(y, r->left(), r->right() + 1);
        }
    }
}

} // namespace

CViewSurface::CViewSurface() : m_pPixels(std::make_unique<CMemorySurface>(0, 0, true)) {}

CViewSurface::~CViewSurface() = default;

DeviceContextState& CViewSurface::State()
{
    return m_pPixels->State();
}

const DeviceContextState& CViewSurface::State() const
{
    return m_pPixels->State();
}

int CViewSurface::BlockFor(double devicePixelRatio)
{
    return std::max(1, Floor(devicePixelRatio));
}

QPoint CViewSurface::DeviceOrigin(const QWidget* widget)
{
    const double ratio = widget->devicePixelRatioF();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio));
}

bool CViewSurface::Resize(int width, int height, double devicePixelRatio)
{
    const int block = BlockFor(devicePixelRatio);
    width = std::max(Floor(std::max(width, 0) * devicePixelRatio) / block, 0);
    height = std::max(Floor(std::max(height, 0) * devicePixelRatio) / block, 0);
    const bool sameScale = block == m_nBlock && devicePixelRatio == m_dRatio;
    m_nBlock = block;
    m_dRatio = devicePixelRatio;
    if (sameScale && m_pPixels->Width() == width && m_pPixels->Height() == height)
        return false;
    // The image and the surface are let go first: they point into the old pixels.
    m_image = QImage();
    m_pPixels.reset();
    m_pShared.reset();
    m_last.clear();
    m_changed.clear();
    if (width > 0 && height > 0) {
        const int w = width * block, h = height * block;
        CDisplayServer& server = CDisplayServer::Get();
        if (block == 1 || server.ShowsBlocks()) {
            m_pShared = server.SharePixels(w, h, BytesFor(w, h));
        } else {
            static bool said = false;
            if (!std::exchange(said, true))
                qCInfo(lcPresent) << "the display server shows no" << block << "x" << block
                                  << "blocks of surface pixels: views go through Qt";
        }
        if (m_pShared && block == 1)
            m_pPixels = std::make_unique<CMemorySurface>(
                static_cast<std::uint32_t*>(m_pShared->Bits()), width, height, true);
        else if (m_pShared)
            ShareCopy(width, height);
    }
    if (!m_pPixels)
        m_pPixels = std::make_unique<CMemorySurface>(width, height, true);
    if (m_pPixels->Width() > 0 && m_pPixels->Height() > 0)
        m_image = QImage(reinterpret_cast<uchar*>(m_pPixels->Bits()), m_pPixels->Width(),
                         m_pPixels->Height(), int(m_pPixels->Stride() * 4), QImage::Format_RGB32);
    // Nothing is painted outside a paint.
    State().SetClip(0, 0, 0, 0);
    return true;
}

void CViewSurface::ShareCopy(int width, int height)
{
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Both start as zero: from then on only WriteSurfacePixels writes either,
    // and the shared pixels are the blocks of m_last.
    std::memset(m_pShared->Bits(), 0, pixels * std::size_t(m_nBlock * m_nBlock) * 4);
    m_last.assign(pixels, 0);
    m_nSquareColumns = (width + (1 << kSquareShift) - 1) >> kSquareShift;
    m_changed.assign(std::size_t(m_nSquareColumns) *
                         std::size_t((height + (1 << kSquareShift) - 1) >> kSquareShift),
                     0);
    // Tiles of 8 x 8 surface pixels, 16 x 16 device pixels at 2: the
    // comparison before a copy then covers little more than what moved.
    m_pPixels =
        std::make_unique<CMemorySurface>(width, height, true, DeviceContextState::kFinestTileShift);
}

void CViewSurface::WaitUntilWritable()
{
    if (m_pShared && m_nBlock == 1)
        m_pShared->WaitUntilRead();
}

QRegion CViewSurface::WriteShared(const QRegion& region, int unit)
{
    if (m_last.empty() || region.isEmpty())
        return region;
    // At a whole ratio the units are surface pixels, and only the squares
    // that changed need the server's copy.
    const int n = m_nBlock;
    if (unit == n) {
        // Surface pixels already.
        WriteSurfacePixels(region, true);
        return ChangedSquares() & region;
    }
    QRegion own;
    for (const QRect& r : region)
        own |= QRect(QPoint(r.left() * unit / n, r.top() * unit / n),
                     QPoint(((r.right() + 1) * unit - 1) / n, ((r.bottom() + 1) * unit - 1) / n));
    WriteSurfacePixels(own, false);
    return region;
}

void CViewSurface::WriteSurfacePixels(const QRegion& own, bool noteChanges)
{
    if (own.isEmpty())
        return;
    // The server may still be reading the last copy.
    m_pShared->WaitUntilRead();
    const BlockTarget target{State(),
                             m_last.data(),
                             static_cast<std::uint32_t*>(m_pShared->Bits()),
                             m_nBlock,
                             noteChanges ? m_changed.data() : nullptr,
                             m_nSquareColumns};
    // Banded as QRegion keeps them, each clipped to the surface.
    WriteBands(target, Bands(own, QRect(0, 0, Width(), Height()), m_bandRects, m_bandStarts));
    if (target.lines)
        FinishRunsOf2();
}

QRegion CViewSurface::ChangedSquares()
{
    // Each row of squares is a band of its own, its runs in order: banded
    // as QRegion::setRects wants.
    m_squares.clear();
    const int side = 1 << kSquareShift;
    const int rows = int(m_changed.size() / std::size_t(m_nSquareColumns));
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* marks = m_changed.data() + std::ptrdiff_t(row) * m_nSquareColumns;
        for (int c = 0; c < m_nSquareColumns; ++c) {
            if (!marks[c])
                continue;
            const int from = c;
            while (c < m_nSquareColumns && marks[c])
                marks[c++] = 0;
            m_squares.push_back(QRect(from * side, row * side, (c - from) * side, side) &
                                QRect(0, 0, Width(), Height()));
        }
    }
    QRegion changed;
    if (!m_squares.empty())
        changed.setRects(m_squares.data(), int(m_squares.size()));
    return changed;
}

QRect CViewSurface::ToLogical(const QRect& rect) const
{
    if (rect.isEmpty())
        return QRect();
    // At a fractional ratio Qt rounds the view's place to a device pixel: one
    // more device pixel either side covers that.
    const double margin = m_dRatio == m_nBlock ? 0 : 1;
    const double k = 1.0 / m_dRatio;
    const int n = m_nBlock;
    const QPoint from(Floor((rect.left() * n - margin) * k), Floor((rect.top() * n - margin) * k));
    const QPoint to(Ceil(((rect.right() + 1) * n + margin) * k),
                    Ceil(((rect.bottom() + 1) * n + margin) * k));
    return QRect(from, to - QPoint(1, 1));
}

QRect CViewSurface::FromLogical(const QRect& rect) const
{
    if (rect.isEmpty())
        return QRect();
    const double margin = m_dRatio == m_nBlock ? 0 : 1;
    const double k = m_dRatio / m_nBlock;
    const double m = margin / m_nBlock;
    const QPoint from(Floor(rect.left() * k - m), Floor(rect.top() * k - m));
    const QPoint to(Ceil((rect.right() + 1) * k + m), Ceil((rect.bottom() + 1) * k + m));
    return QRect(from, to - QPoint(1, 1)) & QRect(0, 0, Width(), Height());
}

void CViewSurface::Draw(QPainter& painter, const QRegion& region)
{
    painter.save();
    painter.setClipRegion(region, Qt::IntersectClip);
    // In device pixels from the view's origin as Qt rounds it, so that a surface
    // pixel is exactly n x n of them whatever the ratio.
    const QTransform device = painter.deviceTransform();
    const QTransform toDevice = device.inverted() * painter.worldTransform();
    const QPointF origin(qRound(device.dx()), qRound(device.dy()));
    painter.setWorldTransform(QTransform(m_nBlock, 0, 0, m_nBlock, origin.x(), origin.y()) *
                              toDevice);
    if (!m_image.isNull()) {
        for (const QRect& r : region) {
            const QRect s = FromLogical(r);
            if (!s.isEmpty())
                painter.drawImage(s.topLeft(), m_image, s);
        }
    }
    painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * toDevice);
    const int right = Width() * m_nBlock, bottom = Height() * m_nBlock;
    painter.fillRect(QRect(right, 0, kFar, kFar), Qt::black);
    painter.fillRect(QRect(0, bottom, kFar, kFar), Qt::black);
    painter.restore();
    // Qt shows these surface pixels now: the server's copy must hold them too,
    // or a copy that finds a pixel back as the copy has it would leave
    // Qt's older one on the screen.
    if (!m_last.empty()) {
        QRegion own;
        for (const QRect& r : region)
            own |= FromLogical(r);
        WriteSurfacePixels(own, false);
    }
}
