// The per-frame work of a live stream camera at 1920 x 1080 (sample to top-down RGB
// frame, then lens correction) beside a memcpy of the sample. After the runs the ratio
// of the whole per-frame work to the memcpy is printed with its goal.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <platform/capture/MediaFormat.h>

#include "PostProcess.h"
#include "FrameImage.h"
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

void Sample_memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> copy(sample().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), sample().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

void SampleToFrame(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    for (auto _ : state) {
        CameraDevice::bottomUpBgrToRgb(sample().data(), kStride, frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}

void LensDistort(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    CameraDevice::bottomUpBgrToRgb(sample().data(), kStride, frame);
    const CameraDevice::CameraSettings profile = lensProfile();
    for (auto _ : state)
        CameraDevice::postProcess(frame, profile);
}

void PerFrameWork(benchmark::State& state)
{
    QImage frame(kWidth, kHeight, QImage::Format_RGB888);
    const CameraDevice::CameraSettings profile = lensProfile();
    for (auto _ : state) {
        CameraDevice::bottomUpBgrToRgb(sample().data(), kStride, frame);
        CameraDevice::postProcess(frame, profile);
        benchmark::DoNotOptimize(frame.bits());
    }
}

BENCHMARK(Sample_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SampleToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LensDistort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PerFrameWork)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints, after the usual table, the per-frame work as a multiple of the memcpy.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double kGoal = 4.0;
        const auto ours = seconds.find("PerFrameWork/real_time");
        const auto reference = seconds.find("Sample_memcpy/real_time");
        if (ours == seconds.end() || reference == seconds.end())
            return;
        const double ratio = ours->second / reference->second;
        std::printf("\n%-52s %8s %8s\n", "ratio", "measured", "goal");
        std::printf("%-52s %8.2f %8.2f %s\n", "sample to frame + lens correction / memcpy", ratio, kGoal,
                    ratio <= kGoal ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
