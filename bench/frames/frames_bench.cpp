// Cost of star views in real windows: engine steps and screen updates a
// second, and the CPU time of the program and of the display server (the X
// server or the Wayland compositor), beside a plain full-window repaint of
// the same surface measured in the same run.
//
// Run under a display server (bench/run_frames.sh starts Xvfb and weston);
// DISPLAY_SERVER_PID names the server process whose CPU time is read from
// /proc.
#include "../../tests/support/coveredbysibling.h"
#include "../common/allocationcount.h"
#include "platform/present/frameobserver.h"
#include "platform/present/viewpresenter.h"
#include "view/zelviview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU time of the display server: the run time the scheduler keeps for each
// of its threads, in nanoseconds, or the clock ticks of /proc/<pid>/stat
// (10 ms each, too coarse for a quiet case) where that is not to be had.
double ServerCpuSeconds()
{
    const char* pid = std::getenv("DISPLAY_SERVER_PID");
    if (!pid)
        pid = std::getenv("XSERVER_PID");
    if (!pid)
        return 0;
    const std::string proc = std::string("/proc/") + pid;
    std::error_code error;
    double scheduled = 0;
    bool any = false;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) {
            scheduled += double(ns) * 1e-9;
            any = true;
        }
    }
    if (any)
        return scheduled;
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may hold spaces; the fields after it are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::size_t pos = close + 2;
    unsigned long utime = 0, stime = 0;
    for (int field = 3; field <= 15 && pos < line.size(); ++field) {
        const std::size_t end = line.find(' ', pos);
        if (field == 14)
            utime = std::stoul(line.substr(pos, end - pos));
        if (field == 15)
            stime = std::stoul(line.substr(pos, end - pos));
        pos = end == std::string::npos ? line.size() : end + 1;
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop as the program does, for a while.
void RunFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures
{
    double seconds = 0, stepsPerSecond = 0, updatesPerSecond = 0;
    double programCores = 0, serverCores = 0, allocationsPerStep = 0;
    double Cores() const { return programCores + serverCores; }
    double MsPerStep() const { return stepsPerSecond > 0 ? Cores() * 1e3 / stepsPerSecond : 0; }
};

// Measures `seconds` of running after `warmup` seconds; steps() and updates()
// are running counts.
Figures Measure(const std::function<unsigned long()>& steps,
                const std::function<unsigned long()>& updates, double seconds, double warmup = 0.7)
{
    RunFor(warmup);
    const unsigned long steps0 = steps(), updates0 = updates();
    const double cpu0 = ProcessCpuSeconds(), x0 = ServerCpuSeconds();
    const long long allocations0 = AllocationCount();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds);
    const double s = double(wall.nsecsElapsed()) * 1e-9;
    const double cpu = ProcessCpuSeconds() - cpu0;
    const long long allocations = AllocationCount() - allocations0;
    const unsigned long n = steps() - steps0, u = updates() - updates0;
    // The server's time is read a little later: it may still be drawing what
    // it was sent.
    RunFor(0.2);
    const double server = ServerCpuSeconds() - x0;
    Figures f;
    f.seconds = s;
    f.stepsPerSecond = double(n) / s;
    f.updatesPerSecond = double(u) / s;
    f.programCores = cpu / s;
    f.serverCores = server / s;
    f.allocationsPerStep = n ? double(allocations) / double(n) : 0;
    return f;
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

void PrintHeader()
{
    std::printf("%-38s %9s %9s %8s %8s %8s %9s %7s %8s\n", "case", "steps/s", "updates/s",
                "program", "server", "cores", "ms/step", "allocs", "vs full");
}

void Report(const char* what, const Figures& f, const Figures* full = nullptr)
{
    char ratio[32] = "";
    if (full && full->MsPerStep() > 0)
        std::snprintf(ratio, sizeof ratio, "%.0f %%", 100.0 * f.MsPerStep() / full->MsPerStep());
    std::printf("%-38s %9.1f %9.1f %8.4f %8.4f %8.4f %9.4f %7.1f %8s\n", what, f.stepsPerSecond,
                f.updatesPerSecond, f.programCores, f.serverCores, f.Cores(), f.MsPerStep(),
                f.allocationsPerStep, ratio);
    std::fflush(stdout);
}

CZelviView* MakeView(QWidget* parent, int w, int h, unsigned stars, int interval)
{
    auto* view = static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject());
    view->Create(nullptr, AFX_IDW_PANE_FIRST, nullptr);
    QWidget* widget = view->GetSafeWidget();
    widget->setWindowTitle(QStringLiteral("Zelvi frames"));
    if (parent)
        widget->setParent(parent);
    widget->resize(w, h);
    view->m_nStars = stars;
    view->ReplaceStars();
    view->m_nInterval = interval;
    view->OnInitialUpdate();
    return view;
}

// The star views of one case, and what the frame path did for them.
struct Views : CFrameObserver
{
    std::vector<CZelviView*> views;
    unsigned long steps = 0;
    unsigned long updates = 0;
    Views() { CFrameObserver::Set(this); }
    void Add(CZelviView* view) { views.push_back(view); }
    unsigned long Steps() const { return steps; }
    // The views' own copies to the screen, by whichever path.
    unsigned long Updates() const { return updates; }
    void OnPainted(const CPresentable*, bool) override
    {
        ++steps;
        // The reference: each step copied as soon as its paint pass is done,
        // with no pacing at all.
        if (copyEachStep && !copyQueued) {
            copyQueued = true;
            QMetaObject::invokeMethod(
                &copies,
                [this] {
                    copyQueued = false;
                    CViewPresenter::CopyAllPending();
                },
                Qt::QueuedConnection);
        }
    }
    bool copyEachStep = false;
    bool copyQueued = false;
    // Goes with the views: a copy still queued then is dropped.
    QObject copies;
    void OnPresented(const CPresentable*, const QRegion& region, bool whole) override
    {
        if (region.isEmpty())
            return;
        ++updates;
        ++(whole ? wholeCopies : rectCopies);
        for (const QRect& r : region)
            copiedPixels += (long long)r.width() * r.height();
    }
    unsigned long wholeCopies = 0, rectCopies = 0;
    long long copiedPixels = 0;
    void OnGone(const CPresentable*) override {}
    ~Views()
    {
        for (CZelviView* v : views)
            v->DestroyWindow();
        CFrameObserver::Set(nullptr);
    }
};

char g_label[64];

const char* Label(const char* fmt, int a, int b, int c)
{
    std::snprintf(g_label, sizeof g_label, fmt, a, b, c);
    return g_label;
}

// How many copies were whole and how many by rectangles, and their size in
// the surface's pixels.
void PrintCopies(unsigned long whole, unsigned long rects, long long pixels)
{
    const double mb = double(pixels) * 4.0 / 1e6;
    std::printf("  copies: %lu whole, %lu by rectangles, %.2f MB a copy\n", whole, rects,
                whole + rects ? mb / double(whole + rects) : 0.0);
}

// One star window of w x h logical pixels at the top left, then a plain
// full-window repaint of its last surface at every tick of the same timer;
// with copies, how the view's copies went.
void RunViewAgainstFullRepaint(const char* what, int w, int h, unsigned stars, double seconds,
                               bool copies = false)
{
    Figures f;
    QImage last;
    std::function<void()> reportCopies = [] {};
    {
        Views v;
        v.Add(MakeView(nullptr, w, h, stars, 1));
        QWidget* widget = v.views[0]->GetSafeWidget();
        widget->move(0, 0);
        widget->show();
        const unsigned long whole0 = v.wholeCopies, rects0 = v.rectCopies;
        const long long pixels0 = v.copiedPixels;
        f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds);
        last = v.views[0]->GetSurfaceImage().copy();
        if (copies) {
            // Reported after the view's own line.
            const unsigned long whole = v.wholeCopies - whole0, rects = v.rectCopies - rects0;
            const long long pixels = v.copiedPixels - pixels0;
            reportCopies = [=] { PrintCopies(whole, rects, pixels); };
        }
    }
    FullRepaintWidget plain(last);
    plain.resize(w, h);
    plain.move(0, 0);
    plain.show();
    plain.startTimer(1, Qt::PreciseTimer);
    const Figures g = Measure([&] { return plain.frames; }, [&] { return plain.frames; }, seconds);
    Report(what, f, &g);
    reportCopies();
    Report("  full-window repaint", g);
}

void RunSingle(int w, int h, unsigned stars, double seconds)
{
    RunViewAgainstFullRepaint(Label("view %dx%d %d stars 1 ms", w, h, int(stars)), w, h, stars,
                              seconds);
}

// One star window over the whole screen, at whatever scale the run has
// (QT_SCALE_FACTOR): on a 4K screen at 2 its surface is as large as at 1
// on a 1920 x 1080 one, and each star pixel four device pixels.
void RunScreen(unsigned stars, double seconds)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize logical = screen->size();
    const QSize device = logical * screen->devicePixelRatio();
    char what[64];
    std::snprintf(what, sizeof what, "screen %dx%d at %.2g, %d stars 1 ms", device.width(),
                  device.height(), screen->devicePixelRatio(), int(stars));
    RunViewAgainstFullRepaint(what, logical.width(), logical.height(), stars, seconds, true);
}

// How the copies of a run went: whole or by rectangles, and their size.
void ReportCopies(const Views& v, unsigned long whole0, unsigned long rects0, long long pixels0)
{
    PrintCopies(v.wholeCopies - whole0, v.rectCopies - rects0, v.copiedPixels - pixels0);
}

// One maximised view, then the same view with every tick copied at once
// (one clipped copy a tick, as a presenter without pacing would): the
// reference its cost is compared with.
void RunAgainstEveryTick(int w, int h, unsigned stars, double seconds)
{
    Views v;
    v.Add(MakeView(nullptr, w, h, stars, 1));
    QWidget* widget = v.views[0]->GetSafeWidget();
    widget->move(0, 0);
    widget->show();
    unsigned long whole0 = v.wholeCopies, rects0 = v.rectCopies;
    long long pixels0 = v.copiedPixels;
    auto steps = [&] { return v.Steps(); };
    auto updates = [&] { return v.Updates(); };
    const Figures f = Measure(steps, updates, seconds);
    Report(Label("view %dx%d %d stars 1 ms", w, h, int(stars)), f);
    ReportCopies(v, whole0, rects0, pixels0);
    v.copyEachStep = true;
    whole0 = v.wholeCopies, rects0 = v.rectCopies, pixels0 = v.copiedPixels;
    const Figures g = Measure(steps, updates, seconds);
    v.copyEachStep = false;
    Report("  reference: a copy every tick", g);
    // Where the machine cannot copy every tick, the reference shows fewer of
    // them than the view steps, and a ratio of cores flatters the view.
    if (g.updatesPerSecond < 0.95 * f.stepsPerSecond)
        std::printf("  (the reference showed %.0f ticks a second, not every one the view "
                    "stepped, %.0f: the ratio below flatters the view)\n",
                    g.updatesPerSecond, f.stepsPerSecond);
    ReportCopies(v, whole0, rects0, pixels0);
    std::printf("  view / reference: %.2f of the cores\n",
                g.Cores() > 0 ? f.Cores() / g.Cores() : 0);
}

// Four star windows tiled in one multiple-document area of 1920 x 1080.
void RunFour(unsigned stars, double seconds)
{
    Figures f;
    QImage last;
    {
        QMdiArea area;
        area.resize(1920, 1080);
        area.move(0, 0);
        Views v;
        for (int i = 0; i < 4; ++i) {
            CZelviView* view = MakeView(nullptr, 640, 480, stars, 1);
            QMdiSubWindow* sub = area.addSubWindow(view->GetSafeWidget());
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            v.Add(view);
        }
        area.show();
        area.tileSubWindows();
        f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds);
        last = v.views[0]->GetSurfaceImage().copy();
    }
    QMdiArea area;
    area.resize(1920, 1080);
    area.move(0, 0);
    std::vector<FullRepaintWidget*> plain;
    for (int i = 0; i < 4; ++i) {
        plain.push_back(new FullRepaintWidget(last));
        QMdiSubWindow* sub = area.addSubWindow(plain.back());
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    area.show();
    area.tileSubWindows();
    for (FullRepaintWidget* p : plain)
        p->startTimer(1, Qt::PreciseTimer);
    auto frames = [&] {
        unsigned long n = 0;
        for (FullRepaintWidget* p : plain)
            n += p->frames;
        return n;
    };
    const Figures g = Measure(frames, frames, seconds);
    Report(Label("4 windows tiled, %d stars each, 1 ms", int(stars), 0, 0), f, &g);
    Report("  full-window repaint", g);
}

// A star window entirely covered by a sibling window of the same area.
void RunCoveredBySibling(double seconds)
{
    CZelviView* view = MakeView(nullptr, 640, 480, 1000, 1);
    CoveredBySibling area(view->GetSafeWidget(), QSize(1024, 768));
    Views v;
    v.Add(view);
    area.PlaceView(QRect(20, 20, 660, 500));
    area.PlaceCover(QRect(0, 0, 1000, 740));
    const Figures f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds);
    Report("view covered by a sibling, 1000/1 ms", f);
}

// A star window entirely covered by another top-level window.
void RunCoveredByWindow(double seconds)
{
    Views v;
    v.Add(MakeView(nullptr, 640, 480, 1000, 1));
    QWidget* widget = v.views[0]->GetSafeWidget();
    widget->move(0, 0);
    widget->show();
    RunFor(0.3);
    QWidget cover;
    cover.setAutoFillBackground(true);
    cover.setWindowTitle(QStringLiteral("cover"));
    cover.setGeometry(0, 0, 1000, 800);
    cover.show();
    cover.raise();
    const Figures f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds);
    Report("view under another window, 1000/1 ms", f);
}

void RunMinimised(double seconds)
{
    Views v;
    v.Add(MakeView(nullptr, 640, 480, 1000, 1));
    QWidget* widget = v.views[0]->GetSafeWidget();
    widget->show();
    RunFor(0.3);
    widget->showMinimized();
    const Figures f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds);
    Report("view minimised, 1000 stars 1 ms", f);
}

void RunDefault(double seconds)
{
    Views v;
    v.Add(MakeView(nullptr, 640, 480, 500, 200));
    QWidget* widget = v.views[0]->GetSafeWidget();
    widget->move(0, 0);
    widget->show();
    const Figures f = Measure([&] { return v.Steps(); }, [&] { return v.Updates(); }, seconds, 1.0);
    Report("default: 640x480 500 stars 200 ms", f);
}

// A bare precise timer and nothing else: how many ticks a second this
// machine delivers, which caps the steps of every view case.
class TickCounter : public QObject
{
public:
    unsigned long ticks = 0;

protected:
    void timerEvent(QTimerEvent*) override { ++ticks; }
};

void RunBareTimer(int period, double seconds)
{
    TickCounter counter;
    counter.startTimer(period, Qt::PreciseTimer);
    const Figures f = Measure([&] { return counter.ticks; }, [] { return 0ul; }, seconds);
    char what[64];
    std::snprintf(what, sizeof what, "bare %d ms timer, no view", period);
    Report(what, f);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // zelvi_bench_frames [seconds per case] [case]: cases are 640, 1080, 4k, four,
    // covered, under, minimised, default, timer and screen (a view over the
    // whole screen, bench/run_frames.sh runs it on a 4K screen at several
    // scales); all but screen when none is named.
    const double seconds = argc > 1 ? std::stod(argv[1]) : 3.0;
    const std::string only = argc > 2 ? argv[2] : "";
    auto want = [&](const char* name) { return only.empty() || only == name; };
    std::printf("zelvi_bench_frames on %s: %.1f s per case, %ld cores\n",
                qPrintable(QGuiApplication::platformName()), seconds,
                sysconf(_SC_NPROCESSORS_ONLN));
    PrintHeader();
    if (want("timer"))
        RunBareTimer(1, seconds);
    if (want("640")) {
        RunSingle(640, 480, 200, seconds);
        RunSingle(640, 480, 1000, seconds);
    }
    if (want("1080")) {
        RunSingle(1920, 1080, 200, seconds);
        RunSingle(1920, 1080, 1000, seconds);
    }
    if (want("4k"))
        RunAgainstEveryTick(3840, 2089, 1000, seconds);
    if (want("four"))
        RunFour(1000, seconds);
    if (only == "screen")
        RunScreen(1000, seconds);
    if (want("covered"))
        RunCoveredBySibling(seconds);
    if (want("under"))
        RunCoveredByWindow(seconds);
    if (want("minimised"))
        RunMinimised(seconds);
    if (want("default"))
        RunDefault(std::max(seconds, 10.0));
    // Again at the end: the machine's load may have changed during the run.
    if (want("timer"))
        RunBareTimer(1, seconds);
    return 0;
}
