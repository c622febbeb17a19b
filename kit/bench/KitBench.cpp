// Each kit stage beside its reference on the same 2592 x 1944 frame, on one thread but for the
// lens correction, which works on large frames in bands on the kit's threads. Each figure runs
// as many iterations as its reference, with its frames made, its buffers written and its
// tables built before timing starts. After the runs, the ratios of our figures to the
// references are printed with their goals.
#include "RatioReporter.h"
#include "src/colour_stages_p.h"

#include <zel/bayer.h>
#include <zel/finishing.h>
#include <zel/pipeline.h>

#include <benchmark/benchmark.h>
#include <dc1394/conversions.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

void correctLens(std::vector<unsigned char>& rgb)
{
    zel::LensDistort(rgb.data(), kWidth, kHeight, 3, zel::PixelFormatRGB, kWidth / 2, kHeight / 2, 40.0f, 20.0f,
                     -0.01f, nullptr);
}

void LensDistort_zel(benchmark::State& state)
{
    std::vector<unsigned char> rgb = frames().rgb;
    correctLens(rgb);
    for (auto _ : state) {
        correctLens(rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    setBytes(state);
}

void LensDistort_memcpy(benchmark::State& state)
{
    std::vector<unsigned char> source = frames().rgb, target(source.size());
    std::memcpy(target.data(), source.data(), source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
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
BENCHMARK(LensDistort_zel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLensIterations);
BENCHMARK(LensDistort_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLensIterations);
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
    const std::string names[] = {
        runName("ColourStages_zel", kStageIterations), runName("ColourStages_opencv", kStageIterations),
        runName("UnsharpMask_zel", kStageIterations),  runName("UnsharpMask_opencv", kStageIterations),
        runName("LensDistort_zel", kLensIterations),   runName("LensDistort_memcpy", kLensIterations),
        runName("LivePipeline_zel", kStageIterations), runName("LivePipeline_libdc1394", kStageIterations)};
    RatioReporter reporter({
        {names[0].c_str(), names[1].c_str(), "colour stages / cv::transform + cv::LUT", 0.5},
        {names[2].c_str(), names[3].c_str(), "unsharp mask / cv::GaussianBlur + cv::addWeighted", 1.0},
        {names[4].c_str(), names[5].c_str(), "lens correction / memcpy", 2.0},
        {names[6].c_str(), names[7].c_str(), "live pipeline / bilinear demosaic", 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
