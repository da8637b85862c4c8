// Window timers of one period that fall due together are served in one
// wake-up: every window once, in the order its timer was set. A timer
// stopped, or a window deleted, by a tick's handler hears nothing more; a
// timer set by one starts a period later. Timers set a while apart keep
// their own times.
#include "platform/window/wnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Tick
{
    const CWnd* wnd;
    qint64 at; // ns since the test began
};

std::vector<Tick> g_ticks;
std::function<void(CWnd*)> g_onTick;
QElapsedTimer g_clock;

// Every Qt timer event the application delivers: each is one wake-up.
class TimerEvents : public QObject
{
public:
    unsigned long count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

class WindowTimersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.start();
        CWnd::s_pfnDefaultHook = [](CWnd* wnd, UINT message, WPARAM) {
            if (message != WM_TIMER)
                return;
            g_ticks.push_back({wnd, g_clock.nsecsElapsed()});
            if (g_onTick)
                g_onTick(wnd);
        };
    }
    void TearDown() override
    {
        CWnd::s_pfnDefaultHook = nullptr;
        g_onTick = nullptr;
        g_ticks.clear();
    }
    static std::unique_ptr<CWnd> MakeWindow()
    {
        auto wnd = std::make_unique<CWnd>();
        wnd->Attach(new QWidget);
        return wnd;
    }
    // Runs the event loop, waking only for what comes, until done.
    static bool RunUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static unsigned long TicksOf(const CWnd* wnd)
    {
        unsigned long n = 0;
        for (const Tick& t : g_ticks)
            n += t.wnd == wnd;
        return n;
    }
};

TEST_F(WindowTimersTest, TimersDueTogetherAreServedInOneWakeUpInTheOrderTheyWereSet)
{
    enum class During { Nothing, KillSecond, DeleteSecond, SetLast };
    struct Case
    {
        const char* name;
        int windows;
        UINT period;
        During during; // what the first window's first tick does
        int apartMs;   // between one SetTimer and the next
    };
    const Case cases[] = {
        {"eight at 1 ms", 8, 1, During::Nothing, 0},
        {"five at 3 ms", 5, 3, During::Nothing, 0},
        {"the first tick stops the second's timer", 4, 1, During::KillSecond, 0},
        {"the first tick deletes the second window", 4, 1, During::DeleteSecond, 0},
        {"the first tick sets the last window's timer", 4, 2, During::SetLast, 0},
        {"two at 20 ms set 7 ms apart", 2, 20, During::Nothing, 7},
    };
    constexpr qint64 kMs = 1000000;
    for (const Case& c : cases) {
        g_ticks.clear();
        std::vector<std::unique_ptr<CWnd>> windows;
        for (int i = 0; i < c.windows; ++i)
            windows.push_back(MakeWindow());
        const CWnd* second = windows[1].get();
        const CWnd* last = windows.back().get();
        bool acted = false;
        g_onTick = [&](CWnd*) {
            if (acted)
                return;
            acted = true;
            if (c.during == During::KillSecond)
                windows[1]->KillTimer(1);
            if (c.during == During::DeleteSecond)
                windows[1].reset();
            if (c.during == During::SetLast)
                windows.back()->SetTimer(1, c.period);
        };
        std::vector<const CWnd*> order;
        std::vector<qint64> setAt;
        for (auto& w : windows) {
            if (c.during == During::SetLast && w.get() == last)
                continue;
            if (!order.empty() && c.apartMs) {
                const qint64 from = g_clock.nsecsElapsed();
                QTimer::singleShot(c.apartMs, [] {});
                RunUntil([&] { return g_clock.nsecsElapsed() - from >= c.apartMs * kMs; });
            }
            setAt.push_back(g_clock.nsecsElapsed());
            w->SetTimer(1, c.period);
            order.push_back(w.get());
        }
        if (c.during == During::KillSecond || c.during == During::DeleteSecond)
            order.erase(order.begin() + 1);
        if (c.during == During::SetLast)
            order.push_back(last);

        TimerEvents events;
        qApp->installEventFilter(&events);
        constexpr unsigned long kPasses = 12;
        const bool ran = RunUntil([&] { return TicksOf(order.back()) >= kPasses; });
        qApp->removeEventFilter(&events);
        for (auto& w : windows)
            if (w)
                w->KillTimer(1);
        ASSERT_TRUE(ran) << c.name;

        if (c.apartMs) {
            // Each keeps its own time: its first tick a period after its
            // SetTimer (Qt's timers keep to the millisecond), one Qt timer each.
            for (std::size_t i = 0; i < order.size(); ++i) {
                qint64 first = -1;
                for (const Tick& t : g_ticks)
                    if (t.wnd == order[i] && first < 0)
                        first = t.at;
                EXPECT_GE(first, setAt[i] + (c.period - 1) * kMs) << c.name << ", window " << i;
            }
            EXPECT_GE(events.count, g_ticks.size()) << c.name;
            continue;
        }
        // Pass after pass, each window once and in order; the timer set
        // during the first pass joins from the second on.
        std::vector<const CWnd*> expected;
        const unsigned long passes = TicksOf(windows[0].get());
        for (unsigned long p = 0; p < passes; ++p)
            for (const CWnd* w : order)
                if (p > 0 || w != last || c.during != During::SetLast)
                    expected.push_back(w);
        std::vector<const CWnd*> got;
        for (const Tick& t : g_ticks)
            got.push_back(t.wnd);
        EXPECT_EQ(got, expected) << c.name;
        if (c.during == During::KillSecond || c.during == During::DeleteSecond) {
            EXPECT_EQ(TicksOf(second), 0u) << c.name;
        }
        // One wake-up a pass, not one a window.
        EXPECT_LE(events.count, passes + 1) << c.name;
    }
}

} // namespace
