// How a star view's surface reaches the screen: at most once per display
// refresh, for everything changed since the last copy, and not at all while
// nothing of the view can be seen. What the screen shows is read back from
// the window's backing store, as the platform shows it.
#include "view/viewtestsupport.h"

#include "platform/present/copycosts.h"
#include "platform/present/qtdisplayserver.h"
#include "platform/present/surfacecopier.h"
#include "platform/present/viewpresenter.h"
#include "support/coveredbysibling.h"
#include "view/zelviview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Counts the paint events of a widget: each is a copy to the screen.
class PaintCounter : public QObject
{
public:
    unsigned long count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

class PresentationTest : public ViewTest
{
protected:
    static bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }
    // What the screen shows of the view: its part of the window's backing store.
    static QImage Shown(CView& view)
    {
        QWidget* w = view.GetSafeWidget();
        QWidget* top = w->window();
        const QPoint at = w->mapTo(top, QPoint(0, 0));
        const QPixmap shot = top->windowHandle()->screen()->grabWindow(top->winId(), at.x(), at.y(),
                                                                       w->width(), w->height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }
    static bool ShowsSurface(CView& view) { return Shown(view) == view.GetSurfaceImage(); }
};

TEST_F(PresentationTest, TicksStepEveryTimeButTheScreenIsCopiedAtMostOncePerRefresh)
{
    for (UINT stars : {3u, 40u, 1000u}) {
        ViewPtr view = MakeView(640, 480);
        view->m_nStars = stars;
        view->ReplaceStars();
        PaintCounter copies;
        view->GetSafeWidget()->installEventFilter(&copies);
        const auto paints = Frames(view).paints;
        QElapsedTimer wall;
        wall.start();
        constexpr int kTicks = 40;
        for (int tick = 0; tick < kTicks; ++tick) {
            view->SendMessage(WM_TIMER, STAR_TIMER_ID);
            Flush();
        }
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        EXPECT_EQ(Frames(view).paints, paints + kTicks) << stars;
        const double refresh = view->GetSafeWidget()->screen()->refreshRate();
        // Copies come at least a refresh period apart, less a millisecond.
        EXPECT_LE(double(copies.count), seconds * refresh * 1.1 + 2) << stars;
        // The last steps reach the screen, all of them.
        EXPECT_TRUE(WaitUntil([&] { return ShowsSurface(*view); })) << stars;
        view->GetSafeWidget()->removeEventFilter(&copies);
    }
}

TEST_F(PresentationTest, EveryAreaChangedSinceTheLastCopyIsShown)
{
    // Many quick ticks between copies; after each copy the screen shows the
    // surface exactly, for few stars (rectangles) and many (the whole view).
    for (UINT stars : {3u, 200u, 1000u}) {
        ViewPtr view = MakeView(480, 360);
        view->m_nStars = stars;
        view->ReplaceStars();
        for (int round = 0; round < 4; ++round) {
            for (int tick = 0; tick < 7; ++tick) {
                view->SendMessage(WM_TIMER, STAR_TIMER_ID);
                view->UpdateWindow();
            }
            EXPECT_TRUE(WaitUntil([&] { return ShowsSurface(*view); }))
                << stars << " stars, round " << round;
        }
    }
}

TEST_F(PresentationTest, CoveredViewIsNotPaintedAndIsPaintedAgainWhenUncovered)
{
    CZelviView* view = static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject());
    ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr));
    view->OnInitialUpdate();
    CoveredBySibling area(view->GetSafeWidget(), QSize(800, 600));
    area.PlaceView(QRect(10, 10, 300, 200));
    area.PlaceCover(QRect(350, 0, 400, 500));
    ASSERT_TRUE(WaitUntil([&] { return Frames(view).paints > 0 && ShowsSurface(*view); }));
    EXPECT_TRUE(CViewPresenter::CanBeSeen(view));

    // Covered entirely by the sibling: ticks paint nothing and merge.
    area.PlaceCover(QRect(0, 0, 500, 400));
    Flush();
    EXPECT_FALSE(CViewPresenter::CanBeSeen(view));
    const auto paints = Frames(view).paints;
    const auto before = view->GetSurfaceImage().copy();
    for (int tick = 0; tick < 5; ++tick) {
        view->SendMessage(WM_TIMER, STAR_TIMER_ID);
        Flush();
    }
    EXPECT_EQ(Frames(view).paints, paints);
    EXPECT_EQ(view->GetSurfaceImage(), before);
    EXPECT_TRUE(view->AreTimerTicksMerged());
    EXPECT_EQ(view->GetTimerPeriod(STAR_TIMER_ID), UINT(view->m_nInterval));

    // Partly covered is seen.
    area.PlaceCover(QRect(0, 0, 200, 400));
    EXPECT_TRUE(WaitUntil([&] { return Frames(view).paints == paints + 1; }));
    EXPECT_TRUE(CViewPresenter::CanBeSeen(view));
    EXPECT_FALSE(view->AreTimerTicksMerged());
    EXPECT_TRUE(WaitUntil([&] { return ShowsSurface(*view) || !view->HasPendingPaint(); }));

    view->DestroyWindow();
}

// A server whose update requests are only short timers: a frame that is
// due is copied as soon as it is asked for. It counts the round trips.
class CopyWhenDueServer : public CQtDisplayServer
{
public:
    bool CopiesWhenDue() const override { return true; }
    bool WaitForServer() override
    {
        ++waits;
        return true;
    }
    unsigned long waits = 0;
};

// Costs that would time every copy.
class TimeEveryCopy : public CCopyCosts
{
public:
    bool MeasureCopy(bool) const override { return true; }
};

TEST_F(PresentationTest, ViewsTickedTogetherPaintInOnePassAndAreCopiedTogether)
{
    // Twelve views tiled in one area, one of them under a sibling window:
    // a tick of all paints the others in one pass, and their window is
    // asked for one frame, which, being due, copies every one of them and
    // times one copy at most.
    CopyWhenDueServer server;
    CDisplayServer::Replace(&server);
    TimeEveryCopy costs;
    CSurfaceCopier::Get().SetCosts(&costs);
    QMdiArea area;
    area.resize(800, 600);
    std::vector<CZelviView*> views;
    for (int i = 0; i < 12; ++i) {
        auto* view = static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject());
        ASSERT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr));
        view->m_nStars = 50;
        view->ReplaceStars();
        view->OnInitialUpdate();
        view->KillTimer(STAR_TIMER_ID); // the test ticks them itself
        area.addSubWindow(view->GetSafeWidget())->setAttribute(Qt::WA_DeleteOnClose, false);
        views.push_back(view);
    }
    auto* cover = new QWidget;
    cover->setAutoFillBackground(true);
    QMdiSubWindow* coverSub = area.addSubWindow(cover);
    area.show();
    area.tileSubWindows();
    // Under the sibling, then moved out from under it as another goes under.
    for (CZelviView* covered : {views[5], views[8]}) {
        coverSub->setGeometry(
            covered->GetSafeWidget()->parentWidget()->geometry().adjusted(-4, -4, 4, 4));
        coverSub->raise();
        ASSERT_TRUE(WaitUntil([&] {
            return std::none_of(views.begin(), views.end(), [&](CZelviView* v) {
                return v != covered && v->HasPendingPaint();
            });
        }));
        ASSERT_FALSE(CViewPresenter::CanBeSeen(covered));
        // Long enough since the last copy for the next frame to be due.
        QElapsedTimer idle;
        idle.start();
        ASSERT_TRUE(WaitUntil([&] { return idle.elapsed() > 40; }));

        std::vector<FrameCounts> before;
        for (CZelviView* v : views)
            before.push_back(Frames(v));
        const unsigned long waits = server.waits;
        for (CZelviView* v : views)
            v->SendMessage(WM_TIMER, STAR_TIMER_ID);
        // The paint requests posted for the ticks, and nothing else.
        QCoreApplication::sendPostedEvents(nullptr, CView::PaintRequestEvent());
        for (std::size_t i = 0; i < views.size(); ++i) {
            const unsigned long more = views[i] != covered ? 1 : 0;
            EXPECT_EQ(Frames(views[i]).paints, before[i].paints + more) << "view " << i;
            EXPECT_EQ(Frames(views[i]).presents, before[i].presents + more) << "view " << i;
        }
        EXPECT_LE(server.waits - waits, 2u) << "one copy timed, before and after";
    }
    for (CZelviView* v : views)
        v->DestroyWindow();
    CSurfaceCopier::Get().SetCosts(nullptr);
    CDisplayServer::Replace(nullptr);
}

TEST_F(PresentationTest, MinimisedWindowIsNotPaintedUntilRestored)
{
    ViewPtr view = MakeView();
    QWidget* w = view->GetSafeWidget();
    w->showMinimized();
    Flush();
    const auto paints = Frames(view).paints;
    view->SendMessage(WM_TIMER, STAR_TIMER_ID);
    Flush();
    EXPECT_EQ(Frames(view).paints, paints);
    EXPECT_TRUE(view->AreTimerTicksMerged());
    w->showNormal();
    EXPECT_TRUE(WaitUntil([&] { return Frames(view).paints == paints + 1; }));
    EXPECT_FALSE(view->AreTimerTicksMerged());
}

} // namespace
