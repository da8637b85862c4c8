// Cost of one frame of the star engine against the cost of merely storing
// the same pixels: the engine's overhead over the memory traffic it must do.

#include "../common/allocationcount.h"
#include "platform/gdi/memorysurface.h"
#include "platform/gdi/tileregion.h"
#include "starfield/random.h"
#include "starfield/star.h"
#include "starfield/switches.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

int PixelsOf(std::uint32_t speed)
{
    int pixels = 1;
    for (std::uint32_t k = 1; k <= 9 && speed > 25 * k; ++k)
        pixels += 4;
    return pixels;
}

// Stars placed on a full-HD surface with a dirty-tile map, as a view has.
struct Field
{
    CMemorySurface surface{kWidth, kHeight, true};
    CDC dc;
    RECT rect{0, 0, kWidth, kHeight};
    std::vector<CStar> stars;

    Field(int count, bool smooth)
    {
        ResetStarfield();
        g_bSmooth = smooth;
        surface.AttachDC(dc);
        stars.resize(std::size_t(count));
        Frame(); // placement
    }
    ~Field() { ResetStarfield(); }

    void Frame() { CStar::UpdateAll(stars.data(), stars.size(), &dc, rect); }
};

void RunFrames(benchmark::State& state, bool smooth)
{
    Field field(int(state.range(0)), smooth);
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        field.Frame();
        allocations += AllocationCount() - before;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
}

void StarFrame(benchmark::State& state)
{
    RunFrames(state, false);
}

// The smooth frames are timed as the running program times its step: the
// steady clock read around each frame and nothing else, the median of the
// frames reported beside the mean. The library's own pause would read the
// CPU-time clocks through the kernel twice a frame, which alone costs more
// than the difference these cases are there to show.
class FrameClock
{
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameClock(benchmark::State& state) : m_state(state)
    {
        m_samples.reserve(std::size_t(state.max_iterations));
    }
    ~FrameClock()
    {
        if (m_samples.empty())
            return;
        std::nth_element(m_samples.begin(), m_samples.begin() + m_samples.size() / 2,
                         m_samples.end());
        m_state.counters["median_us"] = m_samples[m_samples.size() / 2] * 1e6;
    }

    template <typename Work> void Time(Work&& work)
    {
        const Clock::time_point start = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_state.SetIterationTime(seconds);
        if (m_samples.size() < m_samples.capacity())
            m_samples.push_back(seconds);
    }

private:
    benchmark::State& m_state;
    std::vector<double> m_samples;
};

void StarFrameSmooth(benchmark::State& state)
{
    Field field(int(state.range(0)), true);
    FrameClock clock(state);
    for (auto _ : state) {
        clock.Time([&] { field.Frame(); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// As the running program steps: the thread sleeps a millisecond between two
// frames (its timer period) and the core meanwhile does other work, so each
// frame starts with whatever the caches and the branch predictors kept.
void StarFrameSmoothAfterSleep(benchmark::State& state)
{
    Field field(int(state.range(0)), true);
    FrameClock clock(state);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock.Time([&] { field.Frame(); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What makes a frame after the timer's sleep dearer than one of the tight
// loop, taken apart: each kind of disturbance alone before every frame.
enum Disturbance : int {
    kNothing,        // nothing between two frames: the tight loop, timed frame by frame
    kCachesEvicted,  // 4 MiB written, more than a core's own caches hold
    kPagesForgotten, // the surface's page translations dropped (mprotect)
    kBranchesTaught, // 200000 other, unpredictable branches
};

// Touches every line of `junk`, so that what the caches held is gone.
void EvictCaches(std::vector<std::uint8_t>& junk)
{
    for (std::size_t i = 0; i < junk.size(); i += 64)
        ++junk[i];
    benchmark::ClobberMemory();
}

// Drops the translations of the whole pages inside [bits, bits + bytes):
// changing their protection flushes them from every TLB.
void ForgetPages(void* bits, std::size_t bytes)
{
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(bits) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (std::uintptr_t(bits) + bytes) & ~(page - 1);
    if (last <= first)
        return;
    void* const start = reinterpret_cast<void*>(first);
    // Read-only for an instant: nothing else runs in this process meanwhile.
    if (mprotect(start, last - first, PROT_READ) == 0)
        mprotect(start, last - first, PROT_READ | PROT_WRITE);
}

// Other work of the core: a random ten-way switch and a random branch, over
// and over, so that what the predictors learnt of the frame is overwritten.
void TeachOtherBranches()
{
    static std::uint32_t state = 1;
    std::uint32_t acc = 0;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        switch ((state >> 16) % 10) {
        case 0:
            acc += 3;
            break;
        case 1:
            acc ^= 7;
            break;
        case 2:
            acc *= 3;
            break;
        case 3:
            acc -= 11;
            break;
        case 4:
            acc += state;
            break;
        case 5:
            acc ^= state >> 3;
            break;
        case 6:
            acc += acc >> 2;
            break;
        case 7:
            acc -= state >> 5;
            break;
        case 8:
            acc |= 1;
            break;
        default:
            acc += 1;
        }
        if ((state >> 20) & 1)
            acc += 5;
    }
    benchmark::DoNotOptimize(acc);
}

void StarFrameSmoothAfter(benchmark::State& state)
{
    Field field(int(state.range(1)), true);
    const auto disturbance = Disturbance(state.range(0));
    std::vector<std::uint8_t> junk(disturbance == kCachesEvicted ? 4u << 20 : 0);
    const std::size_t bytes =
        std::size_t(field.surface.Stride()) * std::size_t(kHeight) * sizeof(std::uint32_t);
    FrameClock clock(state);
    for (auto _ : state) {
        if (disturbance == kCachesEvicted)
            EvictCaches(junk);
        else if (disturbance == kPagesForgotten)
            ForgetPages(field.surface.Bits(), bytes);
        else if (disturbance == kBranchesTaught)
            TeachOtherBranches();
        clock.Time([&] { field.Frame(); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

// A frame and the banded rectangle list a view builds from its dirty tiles
// to hand to the screen.
void StarFramePresent(benchmark::State& state)
{
    Field field(int(state.range(0)), false);
    field.surface.ClearDirtyTiles();
    std::vector<TileRect> rects(1024);
    long long allocations = 0, count = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        field.Frame();
        const TileRegion built =
            BuildTileRegion(*field.surface.GetHDC(), rects.data(), rects.size());
        allocations += AllocationCount() - before;
        count += (long long)built.count;
        benchmark::DoNotOptimize(built);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    state.counters["rects/frame"] = double(count) / double(state.iterations());
}

// The erase and paint places of every star over a run of recorded frames,
// and the dirty-tile flags each of them sets.
struct StarPixels
{
    std::int32_t eraseX, eraseY, paintX, paintY;
    int erasePixels, paintPixels;
    std::uint16_t eraseTiles[4], paintTiles[4];
};

int ReachOf(std::uint32_t speed)
{
    return (PixelsOf(speed) / 4 + 1) / 2;
}

// What a frame cannot do without: the stores of every erased and painted
// pixel and of the tile flags that tell the view what to show, at the places
// the engine's own frames put them, with nothing computed. A frame must also
// flag the tiles: a bound of the pixels alone would hold the engine to less
// than its work.
void StoreBound(benchmark::State& state)
{
    constexpr int kFrames = 64;
    constexpr int kPad = 8; // rings reach 5 beyond a centre that may lie on the far line
    constexpr int kTileShift = DeviceContextState::kTileShift;
    constexpr int kTileColumns = (kWidth + 2 * kPad + 15) >> kTileShift;
    const int count = int(state.range(0));
    std::vector<StarPixels> recorded;
    recorded.reserve(std::size_t(count) * kFrames);
    // The four corner tiles of the square a pattern reaches, on the padded
    // surface below.
    auto cornerTiles = [](std::int32_t x, std::int32_t y, std::uint32_t speed,
                          std::uint16_t* tiles) {
        const int reach = ReachOf(speed);
        const int left = (x + kPad - reach) >> kTileShift, right = (x + kPad + reach) >> kTileShift;
        const int top = (y + kPad - reach) >> kTileShift, bottom = (y + kPad + reach) >> kTileShift;
        tiles[0] = std::uint16_t(top * kTileColumns + left);
        tiles[1] = std::uint16_t(top * kTileColumns + right);
        tiles[2] = std::uint16_t(bottom * kTileColumns + left);
        tiles[3] = std::uint16_t(bottom * kTileColumns + right);
    };
    {
        Field field(count, false);
        for (int f = 0; f < kFrames; ++f)
            for (CStar& star : field.stars) {
                StarPixels p{star.m_x, star.m_y, 0, 0, PixelsOf(star.m_nSpeed), 0, {}, {}};
                cornerTiles(star.m_x, star.m_y, star.m_nSpeed, p.eraseTiles);
                star.Update(&field.dc, field.rect);
                p.paintX = star.m_x;
                p.paintY = star.m_y;
                p.paintPixels = PixelsOf(star.m_nSpeed);
                cornerTiles(star.m_x, star.m_y, star.m_nSpeed, p.paintTiles);
                recorded.push_back(p);
            }
    }
    std::vector<std::uint16_t> tiles(std::size_t(kTileColumns) *
                                     std::size_t((kHeight + 1 + 2 * kPad + 15) >> kTileShift));
    std::uint16_t* const tileFlags = tiles.data();
    benchmark::DoNotOptimize(tileFlags);

    CMemorySurface padded(kWidth + 2 * kPad, kHeight + 1 + 2 * kPad);
    const std::ptrdiff_t stride = padded.Stride();
    std::uint32_t* const origin = padded.Bits() + kPad * stride + kPad;
    std::ptrdiff_t offsets[37];
    offsets[0] = 0;
    for (int k = 0; k < CStar::kRings; ++k)
        for (int i = 0; i < 4; ++i)
            offsets[1 + 4 * k + i] =
                CStar::kRingOffsets[k][i].dy * stride + CStar::kRingOffsets[k][i].dx;
    std::uint32_t* bits = origin;
    benchmark::DoNotOptimize(bits);
    benchmark::DoNotOptimize(offsets);

    std::uint32_t colour = 0xFF808080u;
    long long pixels = 0;
    int frame = 0;
    for (auto _ : state) {
        const StarPixels* p = recorded.data() + std::size_t(frame) * std::size_t(count);
        for (int s = 0; s < count; ++s, ++p) {
            std::uint32_t* erase = bits + p->eraseY * stride + p->eraseX;
            for (int i = 0; i < p->erasePixels; ++i)
                erase[offsets[i]] = 0xFF000000u;
            std::uint32_t* paint = bits + p->paintY * stride + p->paintX;
            for (int i = 0; i < p->paintPixels; ++i)
                paint[offsets[i]] = colour;
            for (int i = 0; i < 4; ++i)
                tileFlags[p->eraseTiles[i]] = tileFlags[p->paintTiles[i]] = 1;
            pixels += p->erasePixels + p->paintPixels;
        }
        benchmark::ClobberMemory();
        frame = frame + 1 == kFrames ? 0 : frame + 1;
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["px/star"] =
        benchmark::Counter(double(pixels) / double(state.iterations() * count));
}

BENCHMARK(StarFrame)->Arg(1000);
BENCHMARK(StoreBound)->Arg(1000);
BENCHMARK(StarFrameSmooth)->Arg(1000)->UseManualTime();
BENCHMARK(StarFrameSmoothAfterSleep)->Arg(1000)->Iterations(2000)->UseManualTime();
BENCHMARK(StarFrameSmoothAfter)
    ->ArgNames({"disturbance", ""})
    ->Args({kNothing, 1000})
    ->Args({kCachesEvicted, 1000})
    ->Args({kPagesForgotten, 1000})
    ->Args({kBranchesTaught, 1000})
    ->Iterations(2000)
    ->UseManualTime();
BENCHMARK(StarFramePresent)->Arg(40)->Arg(1000);

// Prints the engine's cost over the store bound after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                // A case timed frame by frame is compared by its median frame, as
                // the program's own step is; the others by their CPU time.
                const auto median = run.counters.find("median_us");
                const double time =
                    median != run.counters.end() ? median->second.value : run.GetAdjustedCPUTime();
                m_times[run.run_name.function_name] = time;
                m_times[run.run_name.function_name + "/" + run.run_name.args] = time;
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto frame = m_times.find("StarFrame"), bound = m_times.find("StoreBound");
        if (frame != m_times.end() && bound != m_times.end() && bound->second > 0)
            std::printf("StarFrame/1000 over StoreBound/1000: %.2fx (target 1.2x or less)\n",
                        frame->second / bound->second);
        const auto smooth = m_times.find("StarFrameSmooth"),
                   slept = m_times.find("StarFrameSmoothAfterSleep");
        if (smooth != m_times.end() && slept != m_times.end() && smooth->second > 0)
            std::printf("StarFrameSmoothAfterSleep/1000 over StarFrameSmooth/1000, median frames: "
                        "%.2fx\n",
                        slept->second / smooth->second);
        if (smooth == m_times.end() || smooth->second <= 0)
            return;
        static const char* const kKinds[] = {"nothing", "caches evicted",
                                             "page translations dropped", "other branches taught"};
        for (int kind = 0; kind < 4; ++kind) {
            const auto after =
                m_times.find("StarFrameSmoothAfter/disturbance:" + std::to_string(kind) + "/1000");
            if (after != m_times.end())
                std::printf("  after %s: %.2fx StarFrameSmooth/1000\n", kKinds[kind],
                            after->second / smooth->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
