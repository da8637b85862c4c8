// The presenter reaches a view only through CPresentable: a stand-in that is
// no CView is paced, copied and told whether it is seen like any view.
#include "platform/present/copycosts.h"
#include "platform/present/displayserver.h"
#include "platform/present/presentable.h"
#include "platform/present/sharedpixels.h"
#include "platform/present/surfacecopier.h"
#include "platform/present/viewpresenter.h"
#include "platform/present/viewsurface.h"
#include "support/framerecorder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kTile = 1 << DeviceContextState::kTileShift;

class StandIn : public CPresentable
{
public:
    StandIn()
    {
        widget.resize(4 * kTile, 3 * kTile);
        surface.Resize(widget.width(), widget.height());
    }
    ~StandIn() { CViewPresenter::Forget(this); }
    QWidget* GetPresentWidget() const override { return const_cast<QWidget*>(&widget); }
    CViewSurface& GetPresentSurface() override { return surface; }
    void OnSeen(bool seen) override { told.push_back(seen); }

    // Writes one pixel, as a paint would.
    void Write(int x, int y)
    {
        DeviceContextState& state = surface.State();
        state.SetClip(0, 0, state.width, state.height);
        CDC dc;
        dc.Attach(&state);
        dc.SetPixelV(x, y, RGB(255, 255, 255));
        state.SetClip(0, 0, 0, 0);
    }

    QWidget widget;
    CViewSurface surface;
    std::vector<bool> told;
};

class RectanglesAlways : public CCopyCosts
{
public:
    bool PreferWhole(std::size_t, long long, long long) override { return false; }
    // Pixels alone count: the tiles' own list, never coarser cells.
    double RectsCost(std::size_t, long long area) const override { return double(area); }
};

class ViewPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override { CSurfaceCopier::Get().SetCosts(&m_costs); }
    void TearDown() override { CSurfaceCopier::Get().SetCosts(nullptr); }

    RectanglesAlways m_costs;
};

TEST_F(ViewPresenterTest, CopiesWhatWasWrittenAtTheNextFrame)
{
    StandIn view;
    view.widget.show();
    QCoreApplication::processEvents();
    view.Write(kTile + 3, 2 * kTile + 1);
    CViewPresenter::RequestFrame(&view);
    CViewPresenter::CopyAllPending();
    EXPECT_EQ(Frames(&view).lastPresented, QRegion(kTile, 2 * kTile, kTile, kTile));
    EXPECT_EQ(Frames(&view).presents, 1u);
    // Nothing written since: the next frame shows nothing.
    CViewPresenter::RequestFrame(&view);
    CViewPresenter::CopyAllPending();
    EXPECT_TRUE(Frames(&view).lastPresented.isEmpty());
}

TEST_F(ViewPresenterTest, TellsAViewOnceThatItIsUnseenAndOnceThatItIsSeen)
{
    StandIn view;
    // Never shown: nothing of it can be seen.
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told, std::vector<bool>{false});
    view.widget.show();
    QCoreApplication::processEvents();
    CViewPresenter::MayBeSeen(&view);
    CViewPresenter::MayBeSeen(&view);
    EXPECT_EQ(view.told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told.size(), 2u);
}

TEST_F(ViewPresenterTest, AForgottenViewIsToldNothing)
{
    StandIn view;
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    CViewPresenter::Forget(&view);
    view.widget.show();
    QCoreApplication::processEvents();
    CViewPresenter::MayBeSeen(&view);
    EXPECT_EQ(view.told, std::vector<bool>{false});
}

// Pixels the server shows itself, whose frames come when the test says.
class FramedPixels : public CSharedPixels
{
public:
    explicit FramedPixels(std::size_t bytes) : m_bits(bytes / 4) {}
    void* Bits() const override { return const_cast<std::uint32_t*>(m_bits.data()); }
    bool CopyTo(const QWidget*, const QRegion&, int, const QPoint&) override { return true; }
    void WaitUntilRead() override {}
    bool FrameWaiting() override { return waiting; }
    unsigned long FramesCome() const override { return come; }

    bool waiting = false;
    unsigned long come = 0;

private:
    std::vector<std::uint32_t> m_bits;
};

// A compositor that paces frames as Wayland's does: each frame a window asks
// for comes only when the test lets it.
class PacingServer : public CDisplayServer
{
public:
    std::unique_ptr<CSharedPixels> SharePixels(int, int, std::size_t bytes) override
    {
        if (!shares)
            return nullptr;
        auto pixels = std::make_unique<FramedPixels>(bytes);
        last = pixels.get();
        return pixels;
    }
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    bool FramesShowSight() const override { return showsSight; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}

    bool showsSight = true;
    bool shares = false;
    FramedPixels* last = nullptr;
};

// Holds back the frames the platform sends a window until one is let through.
class FrameGate : public QObject
{
public:
    explicit FrameGate(QWindow* window) : m_pWindow(window) { window->installEventFilter(this); }
    void LetOneThrough()
    {
        m_bOpen = true;
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_pWindow, &frame);
        m_bOpen = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::UpdateRequest && !m_bOpen;
    }

private:
    QWindow* m_pWindow;
    bool m_bOpen = false;
};

std::int64_t g_now = 0;

class MissingFramesTest : public ViewPresenterTest
{
protected:
    void SetUp() override
    {
        ViewPresenterTest::SetUp();
        CDisplayServer::Replace(&server);
        g_now = 1000000000000;
        CViewPresenter::SetClock([] { return g_now; });
        view.widget.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        CViewPresenter::SetClock(nullptr);
        CDisplayServer::Replace(nullptr);
        ViewPresenterTest::TearDown();
    }
    // Paints, asks for a frame and holds back what the platform sends.
    FrameGate& PaintAndAsk()
    {
        view.Write(1, 1);
        CViewPresenter::RequestFrame(&view);
        if (!gate)
            gate = std::make_unique<FrameGate>(view.widget.windowHandle());
        return *gate;
    }
    std::int64_t Period() const
    {
        const QScreen* screen = view.widget.windowHandle()->screen();
        return std::int64_t(1e9 /
                            (screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0));
    }

    PacingServer server;
    StandIn view;
    std::unique_ptr<FrameGate> gate;
};

TEST_F(MissingFramesTest, AWindowWhoseFramesStopIsUnseenAfterSomeRefreshPeriods)
{
    struct Case
    {
        const char* name;
        bool showsSight;
        int periodsWithoutFrame;
        bool unseen;
    };
    const Case cases[] = {
        {"frames stopped for five periods", true, 5, true},
        {"a late frame, three periods", true, 3, false},
        {"a server whose frames say nothing of sight", false, 50, false},
    };
    for (const Case& c : cases) {
        server.showsSight = c.showsSight;
        view.told.clear();
        FrameGate& frames = PaintAndAsk();
        g_now += c.periodsWithoutFrame * Period();
        EXPECT_EQ(CViewPresenter::MayPaint(&view), !c.unseen) << c.name;
        EXPECT_EQ(view.told, c.unseen ? std::vector<bool>{false} : std::vector<bool>{}) << c.name;
        // The next frame brings the window back.
        frames.LetOneThrough();
        EXPECT_TRUE(CViewPresenter::MayPaint(&view)) << c.name;
        EXPECT_EQ(view.told, c.unseen ? (std::vector<bool>{false, true}) : std::vector<bool>{})
            << c.name;
    }
}

TEST_F(MissingFramesTest, FramesThatKeepComingAndAnIdleWindowKeepItSeen)
{
    for (int frame = 0; frame < 20; ++frame) {
        FrameGate& frames = PaintAndAsk();
        g_now += 2 * Period();
        frames.LetOneThrough();
        ASSERT_TRUE(CViewPresenter::MayPaint(&view)) << "frame " << frame;
    }
    // Nothing asked for: no frame is missing, however long the pause.
    g_now += 1000 * Period();
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    // A check that copies at once waits for no frame either.
    PaintAndAsk();
    CViewPresenter::CopyAllPending();
    g_now += 1000 * Period();
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    EXPECT_TRUE(view.told.empty());
}

TEST_F(MissingFramesTest, AViewOnItsOwnPixelsIsUnseenWhileTheirFramesStop)
{
    server.shares = true;
    view.surface.Resize(0, 0);
    view.surface.Resize(view.widget.width(), view.widget.height());
    ASSERT_NE(server.last, nullptr);
    FramedPixels& pixels = *server.last;
    // The window's own frames keep coming: only the view's pixels wait.
    auto periods = [&](int n, bool waiting) {
        for (int i = 0; i < n; ++i) {
            if (waiting)
                pixels.waiting = true;
            else
                ++pixels.come;
            FrameGate& frames = PaintAndAsk();
            g_now += Period();
            frames.LetOneThrough();
            CViewPresenter::MayPaint(&view);
        }
    };
    // A frame asked and answered every period, however often looked at.
    pixels.waiting = true;
    periods(10, false);
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    EXPECT_TRUE(view.told.empty());
    // None comes for five periods.
    periods(5, true);
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told, std::vector<bool>{false});
    // It comes: the view hears it once the presenter's answer is given.
    pixels.waiting = false;
    ++pixels.come;
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.told, (std::vector<bool>{false, true}));
}

// A window whose platform, as Qt's Wayland window does, hands out no other
// frame while the one it handed out waits for the window's surface to be
// committed: the next frame comes once the window has painted.
class CommitGate : public QObject
{
public:
    explicit CommitGate(QWidget* top) : m_pTop(top)
    {
        top->installEventFilter(this);
        top->windowHandle()->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pTop && event->type() == QEvent::Paint) {
            ++paints;
            m_bOpen = true;
            QCoreApplication::postEvent(m_pTop->windowHandle(), new QEvent(QEvent::UpdateRequest));
        } else if (watched == m_pTop->windowHandle() && event->type() == QEvent::UpdateRequest) {
            if (!m_bOpen)
                return true;
            m_bOpen = false;
        }
        return false;
    }

private:
    QWidget* m_pTop;
    bool m_bOpen = false;
};

TEST_F(MissingFramesTest, AShownWindowWhoseFrameNeverComesIsCommittedAgainAndShowsItsViews)
{
    CommitGate gate(&view.widget);
    view.Write(1, 1);
    CViewPresenter::RequestFrame(&view);
    QCoreApplication::processEvents();
    // The process was stopped and let go: the frame asked for is long overdue.
    g_now += 100 * Period();
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told, std::vector<bool>{false});
    // The window's surface was committed, and the frame that follows brings
    // the view back.
    EXPECT_EQ(gate.paints, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told, (std::vector<bool>{false, true}));
    // Asked again at once, it waits for the next commit: no second repaint
    // within kNudgeMs.
    view.Write(2, 2);
    CViewPresenter::RequestFrame(&view);
    g_now += 100 * Period();
    CViewPresenter::MayPaint(&view);
    EXPECT_LE(gate.paints, 2);
}

} // namespace
