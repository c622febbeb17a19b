// The per-frame work of a live stream camera at 1920 x 1080 (sample to top-down RGB
// frame and lens correction, band by band) beside a memcpy of the sample. After the runs the ratio
// of the whole per-frame work to the memcpy is printed with its goal.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <random>
#include <vector>

#include <platform/capture/MediaFormat.h>

#include "PostProcess.h"
#include "RatioReporter.h"
#include "StreamSettings.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride = platform::capture::dibStride(kWidth);

const std::vector<std::uint8_t>& sample()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(static_cast<size_t>(kStride) * kHeight);
        std::mt19937 random(7);
        for (auto& value : b)
            value = static_cast<std::uint8_t>(random() % 200 + 30);
        return b;
    }();
    return bytes;
}

CameraDevice::CameraSettings lensProfile()
{
    CameraDevice::CameraSettings profile = CameraDevice::streamDefaultSettings();
    profile.LensDistort = true;
    return profile;
}

// Every figure runs as many iterations as its reference, with the frames allocated and
// written, and the lens correction's factor rows made, before timing starts.
constexpr int kIterations = 400;

void Sample_memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> copy(sample().size());
    std::memcpy(copy.data(), sample().data(), copy.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), sample().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

void SampleToFrame(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    CameraDevice::sampleToFrame(sample().data(), kStride, frame);
    for (auto _ : state) {
        CameraDevice::sampleToFrame(sample().data(), kStride, frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}

// Each correction starts from the converted sample again: corrected over and over, the
// samples would settle where their products lie on a half.
void LensDistort(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    CameraDevice::sampleToFrame(sample().data(), kStride, frame);
    const CameraDevice::CameraSettings profile = lensProfile();
    CameraDevice::postProcess(frame, profile);
    for (auto _ : state) {
        state.PauseTiming();
        CameraDevice::sampleToFrame(sample().data(), kStride, frame);
        state.ResumeTiming();
        CameraDevice::postProcess(frame, profile);
    }
}

void PerFrameWork(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    const CameraDevice::CameraSettings profile = lensProfile();
    CameraDevice::sampleToProcessedFrame(sample().data(), kStride, frame, profile);
    for (auto _ : state) {
        CameraDevice::sampleToProcessedFrame(sample().data(), kStride, frame, profile);
        benchmark::DoNotOptimize(frame.bits());
    }
}

BENCHMARK(Sample_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);
BENCHMARK(SampleToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);
BENCHMARK(LensDistort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);
BENCHMARK(PerFrameWork)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    sample();
    RatioReporter reporter({
        {"PerFrameWork/iterations:400/real_time", "Sample_memcpy/iterations:400/real_time",
         "sample to frame + lens correction / memcpy", 4.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
