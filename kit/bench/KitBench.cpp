// Each kit stage beside its reference on the same 2592 x 1944 frame, on one thread. The lens
// correction, which works on large frames in bands on oneTBB's threads, runs on one thread and
// on all of them, each beside a memcpy on as many threads, on frames taken in turn from a ring
// that does not fit in the processor's caches, with the default profile's parameters (which
// change most samples). Each figure runs as many iterations as its reference, with its frames
// made, its buffers written and its tables built before timing starts. After the runs, the
// ratios of our figures to the references are printed with their goals.
#include "MeasuredAlike.h"
#include "RatioReporter.h"
#include "src/colour_stages_p.h"

#include <zel/bayer.h>
#include <zel/finishing.h>
#include <zel/pipeline.h>

#include <benchmark/benchmark.h>
#include <dc1394/conversions.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tbb/task_arena.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

struct Frames {
    std::vector<unsigned char> raw;
    std::vector<unsigned char> rgb; // bilinear demosaic of raw, rows at the kit stride

    Frames() : raw(kWidth * kHeight), rgb(3 * kWidth * kHeight)
    {
        std::mt19937 random(1);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                raw[y * kWidth + x] = static_cast<unsigned char>(
                    std::clamp((x * 255 / kWidth + y * 128 / kHeight) / 2 + 40 + noise(random), 0, 255));
        zel::ImageBayerDecoding8bit(raw.data(), rgb.data(), kWidth, kHeight, zel::BayerMatrixBGGR,
                                    zel::Bayer2RGBBilinear);
    }
};

const Frames& frames()
{
    static const Frames shared;
    return shared;
}

zel::CameraPipelineParameters liveParameters()
{
    zel::CameraPipelineParameters p;
    zel::CameraPipelineDefaultParameters(p);
    p.bayer2RGBMethod = zel::Bayer2RGBBilinear;
    p.redGain = 1.31f;
    p.blueGain = 1.72f;
    p.saturation = 1.2f;
    p.gamma = 0.8f;
    p.brightness = 0.05f;
    p.contrast = 1.1f;
    p.calcMeanLuminance = true;
    return p;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * kWidth * kHeight);
}

void ColourStages_zel(benchmark::State& state)
{
    std::vector<unsigned char> rgb = frames().rgb;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(rgb.data(), frames().rgb.data(), rgb.size());
        state.ResumeTiming();
        zel::CameraPipelineParameters p = liveParameters();
        zel::runColourStages(p, rgb.data(), kWidth, kHeight, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
    setBytes(state);
}

void ColourStages_opencv(benchmark::State& state)
{
    cv::Mat frame(kHeight, kWidth, CV_8UC3, const_cast<unsigned char*>(frames().rgb.data()));
    cv::Mat input = frame.clone(), transformed, output;
    const cv::Matx33f matrix(1.31f, 0.1f, 0.0f, -0.1f, 1.0f, 0.1f, 0.0f, 0.1f, 1.72f);
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<unsigned char>(i) = static_cast<unsigned char>(255 - i);
    cv::transform(input, transformed, matrix);
    cv::LUT(transformed, table, output);
    for (auto _ : state) {
        cv::transform(input, transformed, matrix);
        cv::LUT(transformed, table, output);
        benchmark::DoNotOptimize(output.data);
    }
    setBytes(state);
}

void UnsharpMask_zel(benchmark::State& state)
{
    std::vector<unsigned char> rgb = frames().rgb;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(rgb.data(), frames().rgb.data(), rgb.size());
        state.ResumeTiming();
        zel::UnsharpMask(rgb.data(), kWidth, kHeight, 3, zel::PixelFormatRGB, 2.0f, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
    setBytes(state);
}

void UnsharpMask_opencv(benchmark::State& state)
{
    cv::Mat frame(kHeight, kWidth, CV_8UC3, const_cast<unsigned char*>(frames().rgb.data()));
    cv::Mat input = frame.clone(), blurred, output;
    // Radius 2 is a Gaussian of sigma 3 over 13 taps.
    cv::GaussianBlur(input, blurred, cv::Size(13, 13), 3.0, 3.0, cv::BORDER_REFLECT);
    cv::addWeighted(input, 2.0, blurred, -1.0, 0.0, output);
    for (auto _ : state) {
        cv::GaussianBlur(input, blurred, cv::Size(13, 13), 3.0, 3.0, cv::BORDER_REFLECT);
        cv::addWeighted(input, 2.0, blurred, -1.0, 0.0, output);
        benchmark::DoNotOptimize(output.data);
    }
    setBytes(state);
}

// The default profile's lens correction: darker towards the corners (0.82 at a corner).
void correctLens(unsigned char* rgb)
{
    zel::LensDistort(rgb, kWidth, kHeight, 3, zel::PixelFormatRGB, kWidth / 2, kHeight / 2, -7.0f, -11.0f, -20.0f,
                     nullptr);
}

FrameRing& lensRing()
{
    static FrameRing ring(frames().rgb, slotsToLeaveTheCache(frames().rgb.size()));
    return ring;
}

// The share of the frame's samples that the correction changes.
double changedShare()
{
    std::vector<unsigned char> corrected = frames().rgb;
    correctLens(corrected.data());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < corrected.size(); ++i)
        changed += corrected[i] != frames().rgb[i];
    return double(changed) / double(corrected.size());
}

// On state.range(0) threads; each frame is corrected from the demosaiced frame, so the
// frame is copied back into its slot, untimed, after each correction.
void LensDistort_zel(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)));
    FrameRing& ring = lensRing();
    arena.execute([&] { correctLens(ring.slot(0)); });
    ring.restore(0);
    std::size_t next = 1;
    for (auto _ : state) {
        unsigned char* frame = ring.slot(next);
        arena.execute([&] { correctLens(frame); });
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        ring.restore(next++);
        state.ResumeTiming();
    }
    setBytes(state);
    state.counters["changed"] = changedShare();
}

// A frame of the ring into the slot half a ring ahead, on state.range(0) threads.
void LensDistort_memcpy(benchmark::State& state)
{
    tbb::task_arena arena(int(state.range(0)));
    FrameRing& ring = lensRing();
    std::size_t next = 1;
    for (auto _ : state) {
        unsigned char* target = ring.slot(next + ring.size() / 2);
        const unsigned char* source = ring.slot(next++);
        arena.execute([&] { copyInBands(target, source, 3 * kWidth, kHeight); });
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void LivePipeline_zel(benchmark::State& state)
{
    std::vector<unsigned char> rgb(3 * kWidth * kHeight);
    std::vector<unsigned char> raw = frames().raw;
    for (auto _ : state) {
        zel::CameraPipelineParameters p = liveParameters();
        zel::CameraPipelineProcess(p, raw.data(), rgb.data(), kWidth, kHeight, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
    setBytes(state);
}

void LivePipeline_libdc1394(benchmark::State& state)
{
    std::vector<unsigned char> rgb(3 * kWidth * kHeight);
    for (auto _ : state) {
        dc1394_bayer_decoding_8bit(frames().raw.data(), rgb.data(), kWidth, kHeight, DC1394_COLOR_FILTER_BGGR,
                                   DC1394_BAYER_METHOD_BILINEAR);
        benchmark::DoNotOptimize(rgb.data());
    }
    setBytes(state);
}

constexpr int kStageIterations = 30, kLensIterations = 300;
BENCHMARK(ColourStages_zel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);
BENCHMARK(ColourStages_opencv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);
BENCHMARK(UnsharpMask_zel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);
BENCHMARK(UnsharpMask_opencv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);
BENCHMARK(LivePipeline_zel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);
BENCHMARK(LivePipeline_libdc1394)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kStageIterations);

// Google Benchmark names a run with a fixed iteration count "<name>/iterations:<n>/real_time".
std::string runName(const char* name, int iterations)
{
    return std::string(name) + "/iterations:" + std::to_string(iterations) + "/real_time";
}

} // namespace

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    frames();
    const int allThreads = tbb::this_task_arena::max_concurrency();
    const auto lensOne = registerOnThreads("LensDistort_zel", LensDistort_zel, "LensDistort_memcpy", LensDistort_memcpy,
                                           1, kLensIterations);
    const auto lensAll = allThreads == 1 ? lensOne
                                         : registerOnThreads("LensDistort_zel", LensDistort_zel, "LensDistort_memcpy",
                                                             LensDistort_memcpy, allThreads, kLensIterations);
    const std::string names[] = {
        runName("ColourStages_zel", kStageIterations), runName("ColourStages_opencv", kStageIterations),
        runName("UnsharpMask_zel", kStageIterations),  runName("UnsharpMask_opencv", kStageIterations),
        runName("LivePipeline_zel", kStageIterations), runName("LivePipeline_libdc1394", kStageIterations)};
    const std::string lensAllWhat = "lens correction / memcpy, " + std::to_string(allThreads) + " threads";
    RatioReporter reporter({
        {names[0].c_str(), names[1].c_str(), "colour stages / cv::transform + cv::LUT", 0.5},
        {names[2].c_str(), names[3].c_str(), "unsharp mask / cv::GaussianBlur + cv::addWeighted", 1.0},
        {lensAll.first.c_str(), lensAll.second.c_str(), lensAllWhat.c_str(), 2.0},
        {lensOne.first.c_str(), lensOne.second.c_str(), "lens correction / memcpy, 1 thread", 2.0},
        {names[4].c_str(), names[5].c_str(), "live pipeline / bilinear demosaic", 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
