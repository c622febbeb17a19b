// The plug-in's work per frame on the capture thread: a library frame (blue, green, red,
// rows packed) into the reused RGB888 image, red and blue swapped during the copy; beside
// it, the copy as one block into a new image followed by QImage::rgbSwapped().

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <random>
#include <vector>

#include "FrameCopy.h"
#include "RatioReporter.h"

namespace {

std::vector<uint8_t> randomFrame(int width, int height)
{
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 3);
    std::mt19937 random(3);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void ours(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> frame = randomFrame(width, height);
    QImage image(width, height, QImage::Format_RGB888);
    for (auto _ : state) {
        CameraDevice::copyFrameInto(frame.data(), width, height, 3, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(ours)->Args({2592, 1944})->Args({3664, 2748})->Unit(benchmark::kMillisecond);

void blockCopyAndRgbSwapped(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> frame = randomFrame(width, height);
    for (auto _ : state) {
        QImage image(width, height, QImage::Format_RGB888);
        std::memcpy(image.bits(), frame.data(), frame.size());
        const QImage swapped = image.rgbSwapped();
        benchmark::DoNotOptimize(swapped.constBits());
    }
}
BENCHMARK(blockCopyAndRgbSwapped)->Args({2592, 1944})->Args({3664, 2748})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"ours/2592/1944", "blockCopyAndRgbSwapped/2592/1944",
                             "frame into image, 2592x1944 / copy + rgbSwapped", 1.0},
                            {"ours/3664/2748", "blockCopyAndRgbSwapped/3664/2748",
                             "frame into image, 3664x2748 / copy + rgbSwapped", 1.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
