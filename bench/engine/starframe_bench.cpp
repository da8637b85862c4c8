// Cost of one frame of the star engine against the cost of merely storing
// the same pixels: the engine's overhead over the memory traffic it must do.

#include "../common/allocationcount.h"
#include "platform/gdi/memorysurface.h"
#include "platform/gdi/tileregion.h"
#include "starfield/random.h"
#include "starfield/star.h"
#include "starfield/switches.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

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

    void Frame()
    {
        for (CStar& star : stars)
            star.Update(&dc, rect);
    }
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

void StarFrameSmooth(benchmark::State& state)
{
    RunFrames(state, true);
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

// The erase and paint places of every star over a run of recorded frames.
struct StarPixels
{
    std::int32_t eraseX, eraseY, paintX, paintY;
    int erasePixels, paintPixels;
};

void StoreBound(benchmark::State& state)
{
    constexpr int kFrames = 64;
    constexpr int kPad = 8; // rings reach 5 beyond a centre that may lie on the far line
    const int count = int(state.range(0));
    std::vector<StarPixels> recorded;
    recorded.reserve(std::size_t(count) * kFrames);
    {
        Field field(count, false);
        for (int f = 0; f < kFrames; ++f)
            for (CStar& star : field.stars) {
                StarPixels p{star.m_x, star.m_y, 0, 0, PixelsOf(star.m_nSpeed), 0};
                star.Update(&field.dc, field.rect);
                p.paintX = star.m_x;
                p.paintY = star.m_y;
                p.paintPixels = PixelsOf(star.m_nSpeed);
                recorded.push_back(p);
            }
    }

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
BENCHMARK(StarFrameSmooth)->Arg(1000);
BENCHMARK(StarFramePresent)->Arg(40)->Arg(1000);

// Prints the engine's cost over the store bound after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto frame = m_times.find("StarFrame"), bound = m_times.find("StoreBound");
        if (frame != m_times.end() && bound != m_times.end() && bound->second > 0)
            std::printf("StarFrame/1000 over StoreBound/1000: %.2fx (target 1.5x or less)\n",
                        frame->second / bound->second);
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
