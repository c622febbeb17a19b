// The frame callback's own work on a 2592 x 1944 frame (the library's bottom-up BGR result
// into the reused top-down RGB888 image) beside a memcpy of the BGR frame, and beside the
// three whole-image passes of a copy, a channel swap and a flip. After the runs the ratios
// of the one pass to the memcpy are printed with their goal.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include "FrameImage.h"
#include "RatioReporter.h"

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

const std::vector<std::uint8_t>& bgrFrame()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(static_cast<size_t>(kWidth) * kHeight * 3);
        std::mt19937 random(11);
        for (auto& value : b)
            value = static_cast<std::uint8_t>(random());
        return b;
    }();
    return bytes;
}

void Frame_memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> copy(bgrFrame().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bgrFrame().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

// Width 2591 gives rows padded to 4 bytes in the image.
void FrameCallback_OnePass(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    QImage frame(width, kHeight, QImage::Format_RGB888);
    for (auto _ : state) {
        CameraDevice::bottomUpBgrToRgb(bgrFrame().data(), width * 3, frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}

void FrameCallback_CopySwapMirror(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    for (auto _ : state) {
        std::memcpy(frame.bits(), bgrFrame().data(), bgrFrame().size());
        frame = frame.rgbSwapped().mirrored(false, true);
        benchmark::DoNotOptimize(frame.bits());
    }
}

}  // namespace

BENCHMARK(Frame_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FrameCallback_OnePass)->Arg(kWidth)->Arg(kWidth - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FrameCallback_CopySwapMirror)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"FrameCallback_OnePass/2592/real_time", "Frame_memcpy/real_time", "frame callback, one pass", 2.0},
        {"FrameCallback_OnePass/2591/real_time", "Frame_memcpy/real_time", "frame callback, one pass, odd width", 2.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
