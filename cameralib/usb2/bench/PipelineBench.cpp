// Cost of the library's image steps on one 14 MP frame, beside a copy of the same frame.

#include "ColourSteps.h"
#include "Demosaic.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// One frame is 4384 x 3288 = 14,414,592 samples, or 43,243,776 bytes once each pixel has three
// colour bytes.
constexpr int kWidth = 4384;
constexpr int kHeight = 3288;

// Fills the mosaic with a diagonal ramp that wraps at 256: x = 255, y = 0 gives 255 and the next
// sample gives 0, so the input has both smooth slopes and hard edges.
std::vector<uint8_t> rampMosaic()
{
    std::vector<uint8_t> raw(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            raw[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>((x + y) & 0xFF);
    return raw;
}

void demosaicMethod(benchmark::State& state)
{
    const auto raw = rampMosaic();
    std::vector<uint8_t> bgr(raw.size() * 3);
    // Lives outside the timed loop, so storage that one call leaves in it is still there for the
    // next.
    std::vector<int16_t> green;
    const auto method = static_cast<tqvorere::DemosaicMethod>(state.range(0));
    for (auto _ : state) {
        tqvorere::demosaic(method, raw.data(), bgr.data(), kWidth, kHeight, green);
        benchmark::DoNotOptimize(bgr.data());
    }
    // The mosaic has one sample per pixel, so its size counts pixels, the same unit as in the
    // other benchmarks here.
    state.SetItemsProcessed(state.iterations() * raw.size());
}
// Each argument becomes the method number read through state.range(0) and is reported as its own
// result.
BENCHMARK(demosaicMethod)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void colourSteps(benchmark::State& state)
{
    // The frame is filled once, before timing; later iterations start from what the earlier ones
    // left in it, not from 120.
    std::vector<uint8_t> bgr(static_cast<size_t>(kWidth) * kHeight * 3, 120), scratch;
    const tqvorere::ColourMatrix matrix(tqvorere::Gains{74, 64, 96}, 120);
    const tqvorere::ToneTable table = tqvorere::buildToneTable(80, 30);
    for (auto _ : state) {
        tqvorere::smooth(bgr.data(), kWidth, kHeight, scratch);
        matrix.apply(bgr.data(), static_cast<size_t>(kWidth) * kHeight);
        tqvorere::applyToneTable(bgr.data(), bgr.size(), table);
        tqvorere::reverseRowOrder(bgr.data(), kWidth, kHeight, scratch);
        benchmark::DoNotOptimize(bgr.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(colourSteps)->Unit(benchmark::kMillisecond);

// Reference: copying the RGB frame once.
void copyReference(benchmark::State& state)
{
    std::vector<uint8_t> from(static_cast<size_t>(kWidth) * kHeight * 3, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(copyReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
