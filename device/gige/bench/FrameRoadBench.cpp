// The plug-in's work per frame on the capture thread: a library colour frame (blue, green,
// red, rows packed, bottom-up) into the reused RGB888 image, red and blue swapped and the rows
// turned over during the copy; beside it, the same done the Qt way in the same reused image:
// one block copy, then QImage::rgbSwapped() and QImage::mirrored() in place. Both are warm
// (their images written once before timing) and run the same number of iterations.

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <random>
#include <string>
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

constexpr int kIterations = 100;

void ours(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> frame = randomFrame(width, height);
    QImage image(width, height, QImage::Format_RGB888);
    CameraDevice::copyFrameInto(frame.data(), width, height, 3, image);
    for (auto _ : state) {
        CameraDevice::copyFrameInto(frame.data(), width, height, 3, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(ours)->Args({2592, 1944})->Args({3664, 2748})->Unit(benchmark::kMillisecond)->Iterations(kIterations);

void blockCopyRgbSwappedMirrored(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> frame = randomFrame(width, height);
    QImage image(width, height, QImage::Format_RGB888);
    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(image.bits(), frame.data(), frame.size());
        QImage turned = std::move(image).rgbSwapped().mirrored();
        benchmark::DoNotOptimize(turned.constBits());
        image = std::move(turned);
    }
}
BENCHMARK(blockCopyRgbSwappedMirrored)->Args({2592, 1944})->Args({3664, 2748})->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Google Benchmark names a run with a fixed iteration count "<name>/iterations:<n>".
    const auto run = [](const char* name, const char* size) {
        return std::string(name) + "/" + size + "/iterations:" + std::to_string(kIterations);
    };
    const std::string names[] = {run("ours", "2592/1944"), run("blockCopyRgbSwappedMirrored", "2592/1944"),
                                 run("ours", "3664/2748"), run("blockCopyRgbSwappedMirrored", "3664/2748")};
    RatioReporter reporter({{names[0].c_str(), names[1].c_str(),
                             "frame into image, 2592x1944 / copy + rgbSwapped + mirrored", 1.0},
                            {names[2].c_str(), names[3].c_str(),
                             "frame into image, 3664x2748 / copy + rgbSwapped + mirrored", 1.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
