// A surface in memory the display server reads itself: a paint does not
// write it while the server may still be reading the last copy from it; on
// a scaled screen the server reads device pixels, each star pixel as its
// block, written only once the server has read the last copy.
#include "platform/present/copycosts.h"
#include "platform/present/displayserver.h"
#include "platform/present/presentable.h"
#include "platform/present/sharedpixels.h"
#include "platform/present/surfacecopier.h"
#include "platform/present/view.h"
#include "platform/present/viewpresenter.h"
#include "platform/present/viewsurface.h"
#include "support/framerecorder.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixels whose copies the server reads only when asked whether it has. A
// write between a copy and that question is noted: the server may have read
// part of it.
class ReadLater : public CSharedPixels
{
public:
    explicit ReadLater(std::size_t bytes)
        : m_pBits(std::aligned_alloc(4096, bytes)), m_nBytes(bytes), m_read(bytes)
    {
        std::memset(m_pBits, 0, bytes);
    }
    ~ReadLater() override { std::free(m_pBits); }
    void* Bits() const override { return m_pBits; }
    bool CopyTo(const QWidget*, const QRegion&, int, const QPoint&) override
    {
        NoteWritesWhileReading();
        ++copies;
        reading = true;
        std::memcpy(m_read.data(), m_pBits, m_nBytes);
        return true;
    }
    void WaitUntilRead() override
    {
        NoteWritesWhileReading();
        reading = false;
    }

    unsigned copies = 0;
    bool reading = false;
    unsigned writesWhileReading = 0;

private:
    void NoteWritesWhileReading()
    {
        if (reading && std::memcmp(m_read.data(), m_pBits, m_nBytes) != 0)
            ++writesWhileReading;
    }

    void* m_pBits;
    std::size_t m_nBytes;
    std::vector<unsigned char> m_read;
};

class SharingServer : public CDisplayServer
{
public:
    std::unique_ptr<CSharedPixels> SharePixels(int width, int height, std::size_t bytes) override
    {
        EXPECT_GE(bytes, std::size_t(width) * std::size_t(height) * 4);
        auto pixels = std::make_unique<ReadLater>(bytes);
        last = pixels.get();
        sharedWidth = width;
        sharedHeight = height;
        return pixels;
    }
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}

    ReadLater* last = nullptr;
    int sharedWidth = 0, sharedHeight = 0;
};

// A view that notes, at each paint, whether the server was still reading.
class CNotingView : public CView
{
public:
    void OnDraw(CDC* pDC) override
    {
        readingWhilePainting.push_back(pixels && pixels->reading);
        pDC->SetPixelV(m_nPaints % 40, 5, RGB(255, 255, 255));
        ++m_nPaints;
    }
    ReadLater* pixels = nullptr;
    std::vector<bool> readingWhilePainting;

private:
    int m_nPaints = 0;
};

TEST(SharedPixelsTest, APaintWaitsUntilTheServerHasReadTheLastCopy)
{
    struct Case
    {
        const char* name;
        int copiesBetweenPaints;
    };
    for (const Case& c : {Case{"one copy", 1}, Case{"two copies", 2}}) {
        SharingServer server;
        CDisplayServer::Replace(&server);
        auto* view = new CNotingView;
        ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr));
        view->GetSafeWidget()->resize(64, 48);
        view->GetSafeWidget()->show();
        QCoreApplication::processEvents();
        ASSERT_NE(server.last, nullptr) << c.name;
        view->pixels = server.last;
        for (int paint = 0; paint < 3; ++paint) {
            for (int copy = 0; copy < c.copiesBetweenPaints; ++copy) {
                view->Invalidate(FALSE);
                view->UpdateWindow();
                CViewPresenter::CopyAllPending();
            }
        }
        EXPECT_GE(server.last->copies, 3u) << c.name << ": the copies went through the server";
        for (std::size_t i = 0; i < view->readingWhilePainting.size(); ++i)
            EXPECT_FALSE(view->readingWhilePainting[i]) << c.name << ", paint " << i;
        view->DestroyWindow();
        CDisplayServer::Replace(nullptr);
    }
}

// Every star pixel in a colour of its own.
void PaintEveryPixel(CViewSurface& surface, std::uint32_t salt)
{
    DeviceContextState& s = surface.State();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.bits[y * s.stride + x] = 0xFF000000u | salt | std::uint32_t(y << 8 | x);
}

struct ScaledCase
{
    double ratio;
    int block;
    // The region written, in squares of unit x unit device pixels.
    int unit;
    QRect rect;
};

TEST(SharedPixelsTest, OnAScaledScreenTheServerReadsEachStarPixelAsItsBlock)
{
    const ScaledCase cases[] = {
        {2.0, 2, 2, QRect(3, 2, 9, 5)},   // logical pixels are star pixels
        {2.0, 2, 2, QRect(8, 0, 33, 17)}, // runs of 8 on whole lines, and a part run
        {3.0, 3, 3, QRect(0, 0, 40, 30)}, // most of the surface
        {2.5, 2, 1, QRect(5, 3, 7, 4)},   // device pixels, off the blocks
    };
    for (const ScaledCase& c : cases) {
        SCOPED_TRACE(c.ratio);
        SharingServer server;
        CDisplayServer::Replace(&server);
        CViewSurface surface;
        ASSERT_TRUE(surface.Resize(48, 32, c.ratio));
        ASSERT_EQ(surface.Block(), c.block);
        const int n = c.block, w = surface.Width(), h = surface.Height();
        // The server's pixels are device pixels, not the engine's.
        ASSERT_NE(surface.Shared(), nullptr);
        EXPECT_EQ(server.sharedWidth, w * n);
        EXPECT_EQ(server.sharedHeight, h * n);
        EXPECT_NE(surface.Shared()->Bits(), static_cast<void*>(surface.State().bits));
        PaintEveryPixel(surface, 0);
        surface.WriteShared(QRegion(c.rect), c.unit);
        const auto* device = static_cast<const std::uint32_t*>(surface.Shared()->Bits());
        const QRect asked(c.rect.topLeft() * c.unit, c.rect.size() * c.unit);
        int written = 0;
        for (int y = 0; y < h * n; ++y)
            for (int x = 0; x < w * n; ++x) {
                const std::uint32_t got = device[y * w * n + x];
                const std::uint32_t star = surface.State().bits[(y / n) * w + x / n];
                // Beyond the blocks of the region nothing need be written;
                // what is written is the star pixel's.
                if (asked.contains(x, y))
                    ASSERT_EQ(got, star) << x << "," << y;
                else
                    ASSERT_TRUE(got == 0 || got == star) << x << "," << y;
                written += got != 0;
            }
        // No more than the blocks of the star pixels under the region.
        const int cover = (((asked.right() / n) - (asked.left() / n) + 1) * n) *
                          (((asked.bottom() / n) - (asked.top() / n) + 1) * n);
        EXPECT_LE(written, cover);
        CDisplayServer::Replace(nullptr);
    }
}

TEST(SharedPixelsTest, AtOneDevicePixelAStarPixelTheServerReadsTheSurfaceItself)
{
    for (double ratio : {1.0, 1.5}) {
        SCOPED_TRACE(ratio);
        SharingServer server;
        CDisplayServer::Replace(&server);
        CViewSurface surface;
        ASSERT_TRUE(surface.Resize(48, 32, ratio));
        ASSERT_NE(surface.Shared(), nullptr);
        EXPECT_EQ(surface.Shared()->Bits(), static_cast<void*>(surface.State().bits));
        EXPECT_EQ(server.sharedWidth, surface.Width());
        EXPECT_EQ(server.sharedHeight, surface.Height());
        CDisplayServer::Replace(nullptr);
    }
}

TEST(SharedPixelsTest, AScaledCopyIsWrittenOnlyOnceTheServerHasReadTheLast)
{
    SharingServer server;
    CDisplayServer::Replace(&server);
    CViewSurface surface;
    ASSERT_TRUE(surface.Resize(48, 32, 2.0));
    ASSERT_NE(server.last, nullptr);
    const QRegion everything(0, 0, surface.Width(), surface.Height());
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        PaintEveryPixel(surface, frame << 16);
        surface.WriteShared(everything, 2);
        surface.Shared()->CopyTo(nullptr, everything, 2, QPoint());
    }
    surface.Shared()->WaitUntilRead();
    EXPECT_EQ(server.last->copies, 3u);
    EXPECT_EQ(server.last->writesWhileReading, 0u);
    // And the server read the last frame.
    const auto* device = static_cast<const std::uint32_t*>(surface.Shared()->Bits());
    EXPECT_EQ(device[1], surface.State().bits[0]);
    EXPECT_EQ(surface.State().bits[0] >> 16 & 0xFF, 2u);
    CDisplayServer::Replace(nullptr);
}

// A 2.0 surface whose server's copy is up to date with its star pixels.
struct CopiedSurface
{
    SharingServer server;
    CViewSurface surface;
    QRegion everything;

    CopiedSurface()
    {
        CDisplayServer::Replace(&server);
        surface.Resize(160, 96, 2.0);
        everything = QRegion(0, 0, surface.Width(), surface.Height());
        PaintEveryPixel(surface, 0);
        surface.WriteShared(everything, 2);
    }
    ~CopiedSurface() { CDisplayServer::Replace(nullptr); }
    std::uint32_t& Pixel(int x, int y)
    {
        return surface.State().bits[y * surface.State().stride + x];
    }
};

TEST(SharedPixelsTest, AtAWholeRatioOnlyTheSquaresThatChangedAreCopied)
{
    CopiedSurface c;
    ASSERT_NE(c.surface.Shared(), nullptr);
    // Nothing changed, nothing to copy, though the whole view is asked for.
    EXPECT_TRUE(c.surface.WriteShared(c.everything, 2).isEmpty());
    const QPoint lit[] = {{3, 3}, {100, 41}, {159, 95}};
    for (const QPoint& p : lit)
        c.Pixel(p.x(), p.y()) = 0xFFFFFFFFu;
    const QRegion copied = c.surface.WriteShared(c.everything, 2);
    for (const QPoint& p : lit)
        EXPECT_TRUE(copied.contains(p)) << p.x() << "," << p.y();
    // Each in a square of 8 x 8 star pixels (16 x 16 device pixels), not
    // in the tiles of 16 x 16 star pixels that the engine marks.
    long long area = 0;
    for (const QRect& r : copied)
        area += (long long)r.width() * r.height();
    EXPECT_LE(area, 3 * 64);
    // Only inside what was asked for.
    c.Pixel(50, 50) = 0xFFFF0000u;
    c.Pixel(10, 10) = 0xFFFF0000u;
    const QRegion part = c.surface.WriteShared(QRegion(0, 0, 32, 32), 2);
    EXPECT_TRUE(part.contains(QPoint(10, 10)));
    EXPECT_FALSE(part.contains(QPoint(50, 50)));
    EXPECT_TRUE(QRegion(0, 0, 32, 32).contains(part.boundingRect()));
}

TEST(SharedPixelsTest, WhatQtShowsOfAScaledViewIsCopiedAgainWhenItChangesBack)
{
    CopiedSurface c;
    ASSERT_NE(c.surface.Shared(), nullptr);
    const std::uint32_t was = c.Pixel(20, 12);
    // Lit, and shown through Qt (an expose, Qt's own repaint) before any copy.
    c.Pixel(20, 12) = 0xFFFFFFFFu;
    QImage screen(320, 192, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2.0);
    {
        QPainter painter(&screen);
        c.surface.Draw(painter, QRegion(16, 8, 16, 16));
    }
    // Back as the server's copy had it: the screen still shows Qt's pixel,
    // so the copy must be made.
    c.Pixel(20, 12) = was;
    EXPECT_TRUE(c.surface.WriteShared(c.everything, 2).contains(QPoint(20, 12)));
    const auto* device = static_cast<const std::uint32_t*>(c.surface.Shared()->Bits());
    EXPECT_EQ(device[24 * 320 + 40], was);
}

struct FollowCase
{
    // Logical width at 2: a whole number of cache lines a device row, or not.
    int width;
    // The region written each frame: the whole view, or squares of 8 x 8.
    bool squares;
};

// Frame after frame, pixels lit, moved and put back anywhere in a run of 8
// (its first, its last, all of it, the same pixel again): the server's
// pixels are always the blocks of the star pixels, and what is copied holds
// every star pixel that changed.
TEST(SharedPixelsTest, OnAScaledScreenTheServersPixelsFollowTheStarPixelsFrameByFrame)
{
    const FollowCase cases[] = {{160, false}, {160, true}, {157, false}, {157, true}};
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.squares);
        SharingServer server;
        CDisplayServer::Replace(&server);
        CViewSurface surface;
        ASSERT_TRUE(surface.Resize(c.width, 40, 2.0));
        ASSERT_NE(surface.Shared(), nullptr);
        const int w = surface.Width(), h = surface.Height();
        ASSERT_EQ(w, c.width);
        DeviceContextState& s = surface.State();
        std::vector<std::uint32_t> before(s.bits, s.bits + std::size_t(w) * h);
        std::uint32_t seed = 12345;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            for (int k = 0; k < 40; ++k) {
                seed = seed * 1103515245u + 12345u;
                const int x = int(seed >> 8) % w, y = int(seed >> 20) % h;
                std::uint32_t& p = s.bits[y * s.stride + x];
                switch (k % 4) {
                case 0: // a run's first and last pixels
                    s.bits[y * s.stride + (x & ~7)] = 0xFF000000u | seed;
                    s.bits[y * s.stride + std::min(w - 1, (x | 7))] = 0xFF000000u | ~seed;
                    break;
                case 1: // back to black
                    p = 0xFF000000u;
                    break;
                case 2: // all of a run
                    for (int i = x & ~7; i < std::min(w, (x & ~7) + 8); ++i)
                        s.bits[y * s.stride + i] = 0xFF000000u | std::uint32_t(frame << 8 | i);
                    break;
                default: // the same pixel twice in a frame
                    p = 0xFFFFFFFFu;
                    p = 0xFF000000u | std::uint32_t(k);
                }
            }
            QRegion asked;
            if (c.squares) {
                for (int y = 0; y < h; y += 8)
                    for (int x = 0; x < w; x += 8)
                        asked |= QRect(x, y, 8, 8) & QRect(0, 0, w, h);
            } else {
                asked = QRegion(0, 0, w, h);
            }
            const QRegion copied = surface.WriteShared(asked, 2);
            surface.Shared()->CopyTo(nullptr, copied, 2, QPoint());
            surface.Shared()->WaitUntilRead();
            const auto* device = static_cast<const std::uint32_t*>(surface.Shared()->Bits());
            for (int y = 0; y < h * 2; ++y)
                for (int x = 0; x < w * 2; ++x)
                    ASSERT_EQ(device[y * w * 2 + x], s.bits[(y / 2) * s.stride + x / 2])
                        << x << "," << y;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (before[y * w + x] != s.bits[y * s.stride + x]) {
                        ASSERT_TRUE(copied.contains(QPoint(x, y))) << x << "," << y;
                    }
                }
            }
            for (int y = 0; y < h; ++y)
                std::memcpy(&before[y * w], s.bits + y * s.stride, sizeof(std::uint32_t) * w);
        }
        EXPECT_EQ(server.last->writesWhileReading, 0u);
        CDisplayServer::Replace(nullptr);
    }
}

// Costs by which a whole copy is always the cheaper, and coarser cells
// than the tiles are whenever they hold fewer rectangles.
class WholeAlways : public CCopyCosts
{
public:
    bool PreferWhole(std::size_t, long long, long long) override { return true; }
    double RectsCost(std::size_t rects, long long area) const override
    {
        return double(area) + 1e4 * double(rects);
    }
};

// A view made of a surface and a widget, as the copier sees one.
class CBareView : public CPresentable
{
public:
    explicit CBareView(CViewSurface& surface) : m_surface(surface) {}
    QWidget* GetPresentWidget() const override { return const_cast<QWidget*>(&m_widget); }
    CViewSurface& GetPresentSurface() override { return m_surface; }
    void OnSeen(bool) override {}

private:
    QWidget m_widget;
    CViewSurface& m_surface;
};

// A whole copy of such a view, or coarser cells than its tiles, would only
// widen the comparison before it copies the squares that differ: its own
// tiles are listed whatever the costs say.
TEST(SharedPixelsTest, AScaledViewThatCopiesOnlyChangesIsNeverListedWhole)
{
    CopiedSurface c;
    ASSERT_TRUE(c.surface.CopiesOnlyChanges());
    WholeAlways costs;
    CSurfaceCopier::Get().SetCosts(&costs);
    CBareView view(c.surface);
    DeviceContextState& state = c.surface.State();
    state.SetClip(0, 0, state.width, state.height);
    QRect stale;
    for (int frame = 0; frame < 3; ++frame) {
        // Tiles of 8 apart by one, in two cells of 16 side by side.
        SetPixelV(&state, 20 + frame, 30, RGB(255, 255, 255));
        SetPixelV(&state, 36 + frame, 30, RGB(255, 255, 255));
        CSurfaceCopier::Get().Copy(&view, &stale);
        EXPECT_EQ(Frames(&view).wholePresents, 0u) << frame;
        EXPECT_EQ(Frames(&view).lastPresented, QRegion(16, 24, 8, 8) | QRegion(32, 24, 8, 8))
            << frame;
    }
    EXPECT_EQ(Frames(&view).presents, 3u);
    CSurfaceCopier::Get().SetCosts(nullptr);
}

} // namespace
