// The per-frame work of a live stream camera at 1920 x 1080 (sample to top-down RGB frame and
// lens correction, band by band) beside a memcpy of the sample into the frame, each on one
// thread and on all of oneTBB's, each on samples and frames taken in turn from rings that do
// not fit in the processor's caches. After the runs the ratios of the per-frame work to the
// memcpy on as many threads are printed with their goal.

// oneTBB's headers before Qt's, which define `emit` as a macro.
#include "MeasuredAlike.h"
#include <tbb/task_arena.h>

#include <QImage>
#include <random>
#include <string>
#include <vector>

#include <platform/capture/MediaFormat.h>

#include "PostProcess.h"
#include "RatioReporter.h"
#include "StreamSettings.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride = platform::capture::dibStride(kWidth);

std::vector<std::uint8_t> sample()
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(kStride) * kHeight);
    std::mt19937 random(7);
    for (auto& value : bytes)
        value = static_cast<std::uint8_t>(random() % 200 + 30);
    return bytes;
}

// Samples and the frames made of them, slot by slot; every frame written before timing.
struct StreamRing {
    FrameRing samples;
    std::vector<QImage> frames;

    explicit StreamRing(const std::vector<std::uint8_t>& sample)
        : samples(sample, slotsToLeaveTheCache(2 * sample.size()))
        , frames(samples.size(), QImage(kWidth, kHeight, QImage::Format_RGB888))
    {
        for (QImage& frame : frames)
            frame.fill(0);
    }
    QImage& frame(std::size_t i) { return frames[i % frames.size()]; }
};

StreamRing& ring()
{
    static StreamRing shared(sample());
    return shared;
}

CameraDevice::CameraSettings lensProfile()
{
    CameraDevice::CameraSettings profile = CameraDevice::streamDefaultSettings();
    profile.LensDistort = true;
    return profile;
}

// Every figure runs as many iterations as its reference, with the rings written, and the
// lens correction's factor rows made, before timing starts.
constexpr int kIterations = 400;

// On state.range(0) threads.
void Sample_memcpy(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)));
    StreamRing& frames = ring();
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint8_t* target = frames.frame(next).bits();
        const std::uint8_t* source = frames.samples.slot(next++);
        arena.execute([&] { copyInBands(target, source, kStride, kHeight); });
        benchmark::ClobberMemory();
    }
}

// On state.range(0) threads.
void PerFrameWork(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)));
    StreamRing& frames = ring();
    const CameraDevice::CameraSettings profile = lensProfile();
    arena.execute([&] { CameraDevice::sampleToProcessedFrame(frames.samples.slot(0), kStride, frames.frame(0), profile); });
    std::size_t next = 1;
    for (auto _ : state) {
        QImage& frame = frames.frame(next);
        const std::uint8_t* source = frames.samples.slot(next++);
        arena.execute([&] { CameraDevice::sampleToProcessedFrame(source, kStride, frame, profile); });
        benchmark::DoNotOptimize(frame.bits());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int allThreads = tbb::this_task_arena::max_concurrency();
    const auto one = registerOnThreads("PerFrameWork", PerFrameWork, "Sample_memcpy", Sample_memcpy, 1, kIterations);
    const auto all = allThreads == 1 ? one
                                     : registerOnThreads("PerFrameWork", PerFrameWork, "Sample_memcpy", Sample_memcpy,
                                                         allThreads, kIterations);
    const std::string allWhat = "sample to frame + lens correction / memcpy, " + std::to_string(allThreads) + " threads";
    RatioReporter reporter({
        {all.first.c_str(), all.second.c_str(), allWhat.c_str(), 4.0},
        {one.first.c_str(), one.second.c_str(), "sample to frame + lens correction / memcpy, 1 thread", 4.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
