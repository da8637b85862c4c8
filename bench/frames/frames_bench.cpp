// Frame cost of a star view in a real window: frames per second, the
// program's CPU time per frame and the X server's, beside a plain
// full-window repaint of the same surface measured in the same run.
//
// Run under an X server (bench/run_frames.sh starts Xvfb); XSERVER_PID names
// the server process whose CPU time is read from /proc.
#include "../common/allocationcount.h"
#include "starfield/switches.h"
#include "view/zelviview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double ServerCpuSeconds()
{
    const char* pid = std::getenv("XSERVER_PID");
    if (!pid)
        return 0;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 1; stat >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Figures
{
    double fps, programMsPerFrame, serverMsPerFrame, allocationsPerFrame;
};

void WaitForServer()
{
    // Let the server finish drawing what it was sent before reading its time.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

Figures Measure(const std::function<unsigned long()>& frames, unsigned long count)
{
    const unsigned long start = frames();
    QElapsedTimer wall;
    const double cpu0 = ProcessCpuSeconds(), x0 = ServerCpuSeconds();
    const long long allocations0 = AllocationCount();
    wall.start();
    while (frames() - start < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = double(wall.nsecsElapsed()) * 1e-9;
    const double cpu = ProcessCpuSeconds() - cpu0;
    const long long allocations = AllocationCount() - allocations0;
    WaitForServer();
    const double server = ServerCpuSeconds() - x0;
    const double n = double(frames() - start);
    return {n / seconds, cpu * 1e3 / n, server * 1e3 / n, double(allocations) / n};
}

// The same surface shown by repainting the whole window at every tick.
class FullRepaintWidget : public QWidget
{
public:
    explicit FullRepaintWidget(const QImage& image) : m_image(image.copy())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    unsigned long frames = 0;

protected:
    void timerEvent(QTimerEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        ++frames;
    }

private:
    QImage m_image;
};

void Report(const char* what, int w, int h, unsigned stars, const Figures& f)
{
    std::printf("%-22s %4dx%-4d %5u stars  %7.1f frames/s  program %6.3f ms/frame  "
                "X server %6.3f ms/frame  sum %6.3f ms/frame  %.1f allocations/frame\n",
                what, w, h, stars, f.fps, f.programMsPerFrame, f.serverMsPerFrame,
                f.programMsPerFrame + f.serverMsPerFrame, f.allocationsPerFrame);
}

CZelviView* MakeView(int w, int h, unsigned stars, int interval)
{
    auto* view = static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject());
    view->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr);
    view->GetSafeWidget()->setWindowTitle("Zelvi frames");
    view->GetSafeWidget()->resize(w, h);
    view->m_nStars = stars;
    view->ReplaceStars();
    view->m_nInterval = interval;
    view->OnInitialUpdate();
    view->GetSafeWidget()->show();
    return view;
}

void RunSize(int w, int h, unsigned stars, unsigned long ticks)
{
    CZelviView* view = MakeView(w, h, stars, 1);
    // Let the window map and the first full paint pass.
    Measure([&] { return view->GetPaintCount(); }, 50);
    const Figures f = Measure([&] { return view->GetPaintCount(); }, ticks);
    Report("star view", w, h, stars, f);
    const unsigned long paints = view->GetPaintCount();
    std::printf("  %lu paints: %lu shown whole, %.1f rectangles per other paint\n", paints,
                view->GetWholePresentCount(),
                double(view->GetPresentedRectCount()) /
                    double(std::max(1ul, paints - view->GetWholePresentCount())));

    FullRepaintWidget plain(view->GetSurfaceImage());
    plain.resize(w, h);
    view->DestroyWindow();
    plain.show();
    plain.startTimer(1, Qt::PreciseTimer);
    Measure([&] { return plain.frames; }, 50);
    const Figures g = Measure([&] { return plain.frames; }, ticks);
    Report("full-window repaint", w, h, stars, g);
    std::printf("  star view costs %.0f %% of the full repaint\n",
                100.0 * (f.programMsPerFrame + f.serverMsPerFrame) /
                    (g.programMsPerFrame + g.serverMsPerFrame));
    plain.hide();
}

void RunDefaultLoad(double seconds)
{
    CZelviView* view = MakeView(640, 480, 500, 200);
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu0 = ProcessCpuSeconds(), x0 = ServerCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double s = double(wall.nsecsElapsed()) * 1e-9;
    const double cpu = ProcessCpuSeconds() - cpu0;
    WaitForServer();
    const double server = ServerCpuSeconds() - x0;
    std::printf("default settings        640x480   500 stars at 200 ms: program %.2f %% of a core, "
                "X server %.2f %%\n",
                100 * cpu / s, 100 * server / s);
    view->DestroyWindow();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const unsigned long ticks = argc > 1 ? std::stoul(argv[1]) : 2000;
    std::printf("zelvi_bench_frames: %lu frames per run, %ld cores\n", ticks,
                sysconf(_SC_NPROCESSORS_ONLN));
    // An optional second argument picks one case: "640", "1080", "1080/200" or "default".
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == "640")
        RunSize(640, 480, 1000, ticks);
    if (only.isEmpty() || only == "1080")
        RunSize(1920, 1080, 1000, ticks);
    if (only.isEmpty() || only == "1080/200")
        RunSize(1920, 1080, 200, ticks);
    if (only.isEmpty() || only == "default")
        RunDefaultLoad(5.0);
    return 0;
}
