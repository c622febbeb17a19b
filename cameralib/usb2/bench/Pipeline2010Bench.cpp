// Cost of the 2010 library's live steps on one full frame (2560 x 1944, 8-bit samples):
// de-interleave, crop, tone reduction, demosaicing and the colour matrix, beside the same
// work done by OpenCV calls (table look-up, bilinear Bayer conversion, 3 x 3 transform).
// Goal: at most twice the reference's time.

#include "Pipeline.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

using namespace tqvorere2010;

FrameGeometry fullFrame()
{
    FrameGeometry frame;
    frame.lineWidth = kSorbat.lineWidth;
    frame.mode = resolutionMode(kSorbat, 1);
    return frame;
}

std::vector<std::uint8_t> rampFrame(const FrameGeometry& frame)
{
    std::vector<std::uint8_t> raw(frame.rawBytes());
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>((i % static_cast<std::size_t>(frame.lineWidth) + i / frame.lineWidth) & 0xFF);
    return raw;
}

void liveSteps2010(benchmark::State& state)
{
    const FrameGeometry frame = fullFrame();
    const std::vector<std::uint8_t> raw = rampFrame(frame);
    std::vector<std::uint8_t> work(raw.size()), scratch;
    const int width = frame.mode.outputWidth, height = frame.mode.outputHeight;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    const auto tone = toneTable(100, 20);
    const std::array<std::array<std::uint8_t, 256>, 3> gains = {gainTable(74), gainTable(64), gainTable(96)};
    for (auto _ : state) {
        std::memcpy(work.data(), raw.data(), raw.size());
        deinterleaveRows(work.data(), frame, scratch);
        cropRows(work.data(), frame);
        reduceToEightBits(work.data(), frame, 0, tone);
        demosaic(work.data(), width, height, BayerLayout::GRBG, bgr.data());
        applyColourMatrix(bgr.data(), static_cast<std::size_t>(width) * height, gains, 128);
        benchmark::DoNotOptimize(bgr.data());
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(liveSteps2010)->Unit(benchmark::kMillisecond);

// Reference: the same frame through OpenCV's table look-up, Bayer conversion and transform,
// on one thread like the library's callback thread.
void openCvReference(benchmark::State& state)
{
    cv::setNumThreads(1);
    const FrameGeometry frame = fullFrame();
    const std::vector<std::uint8_t> raw = rampFrame(frame);
    const int width = frame.mode.outputWidth, height = frame.mode.outputHeight;
    const cv::Mat bayer(height, width, CV_8UC1, const_cast<std::uint8_t*>(raw.data()));
    const auto tone = toneTable(100, 20);
    const cv::Mat table(1, 256, CV_8UC1, const_cast<std::uint8_t*>(tone.data()));
    const cv::Matx33f matrix(1.6f, -0.5f, -0.1f, -0.5f, 1.7f, -0.25f, -0.27f, -0.98f, 2.2f);
    cv::Mat toned, bgr;
    for (auto _ : state) {
        cv::LUT(bayer, table, toned);
        cv::cvtColor(toned, bgr, cv::COLOR_BayerGB2BGR);
        cv::transform(bgr, bgr, matrix);
        benchmark::DoNotOptimize(bgr.data);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(openCvReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
