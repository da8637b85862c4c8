// A surface in memory the display server reads itself: a paint does not
// write it while the server may still be reading the last copy from it.
#include "platform/window/displayserver.h"
#include "platform/window/sharedpixels.h"
#include "platform/window/view.h"
#include "platform/window/viewpresenter.h"
#include "support/framerecorder.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pixels whose copies the server reads only when asked whether it has.
class ReadLater : public CSharedPixels
{
public:
    // Memory from std::aligned_alloc is released with std::free, as the destructor does, and not
    // with delete.
    explicit ReadLater(std::size_t bytes) : m_pBits(std::aligned_alloc(4096, bytes)) {}
    ~ReadLater() override { std::free(m_pBits); }
    void* Bits() const override { return m_pBits; }
    // Copies no pixels. Returning true reports the copy as taken, and the flag then stays set
    // until WaitUntilRead, so a paint that skips the wait is sure to find it set.
    bool CopyTo(const QWidget*, const QRegion&, int, const QPoint&, int) override
    {
        ++copies;
        reading = true;
        return true;
    }
    void WaitUntilRead() override { reading = false; }

    unsigned copies = 0;
    bool reading = false;

private:
    void* m_pBits;
};

// Hands out ReadLater pixels in place of the real server's, so the test can see each copy and each
// wait.
class SharingServer : public CDisplayServer
{
public:
    std::unique_ptr<CSharedPixels> SharePixels(int, int, std::size_t bytes) override
    {
        auto pixels = std::make_unique<ReadLater>(bytes);
        // A borrowed pointer: the caller owns the pixels, so it is good only while the caller
        // keeps them.
        last = pixels.get();
        return pixels;
    }
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}

    ReadLater* last = nullptr;
};

// A view that notes, at each paint, whether the server was still reading.
class CNotingView : public CView
{
public:
    void OnDraw(CDC* pDC) override
    {
        // pixels is null until the test sets it, so paints during creation and showing are noted
        // as false.
        readingWhilePainting.push_back(pixels && pixels->reading);
        // The column moves with each paint, 0 to 39 and then 0 again, so successive paints write
        // different pixels and stay inside the 64 pixel width.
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
        // The server must be in place before the view is created and shown, since the surface's
        // pixels are requested from it on the way.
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
        // Without this the flags could all be false just because nothing was copied. The loops ask
        // for 3 copies in the first case and 6 in the second, so 3 is the floor for both.
        EXPECT_GE(server.last->copies, 3u) << c.name << ": the copies went through the server";
        for (std::size_t i = 0; i < view->readingWhilePainting.size(); ++i)
            EXPECT_FALSE(view->readingWhilePainting[i]) << c.name << ", paint " << i;
        // The view goes while its server is still installed and alive; the server is a local that
        // ends with this pass of the loop.
        view->DestroyWindow();
        CDisplayServer::Replace(nullptr);
    }
}

} // namespace
