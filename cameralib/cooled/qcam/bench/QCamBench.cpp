// Speed of the frame pipelines of qCam beside references measured in the same run:
// the first road's sensor corrections per step on a 3584 x 2574 16-bit frame beside a copy
// of it, the 24-bit colour look-up on 1 to N threads, the second road's pipeline on a
// 5472 x 3648 live frame beside OpenCV's Bayer conversion and table look-up, and the
// raw-to-slot block copy beside memcpy.

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Capture.h"
#include "FirstRoadSteps.h"
#include "Pipelines.h"
#include "RatioReporter.h"

namespace {

using namespace qcam;

constexpr std::uint32_t kWidth16 = 3584, kHeight16 = 2574;
constexpr std::uint32_t kColourWidth = 2560, kColourHeight = 1920;
constexpr std::uint32_t kRoad2Width = 5640, kRoad2Height = 3710;  // 0x32000 mode 10, cut to 5472 x 3648

std::vector<std::uint8_t> noise(std::size_t bytes)
{
    std::vector<std::uint8_t> data(bytes);
    std::mt19937 random(7);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    return data;
}

// A camera record with its tables allocated, as the open step leaves it.
std::unique_ptr<Camera> cameraOf(qCamType type)
{
    auto camera = std::make_unique<Camera>();
    camera->type = type;
    camera->ring = std::make_unique<FrameRing>();
    camera->tables.colourTable.allocate(3u << 24);
    for (auto& terms : camera->tables.colourTransform) terms.reset(new std::int32_t[65536]);
    camera->tables.toneA16.reset(new std::uint16_t[65536]);
    camera->tables.toneB16.reset(new std::uint16_t[65536]);
    camera->tables.colourChanged = true;
    camera->workerCount = 1;
    return camera;
}

// A 16-bit frame of the first road's largest size in a slot, as the processor fills it.
struct FirstRoadFrame {
    FrameSlot slot;
    ByteBuffer work{frameBufferSize(0x20800)};
    const std::vector<std::uint8_t> raw = noise(std::size_t{kWidth16} * kHeight16 * 2);

    void refill()
    {
        slot.width = kWidth16;
        slot.height = kHeight16;
        slot.bitsPerPixel = 16;
        if (!slot.buffer) slot.buffer.allocate(frameBufferSize(0x20800));
        std::memcpy(slot.buffer.data(), raw.data(), raw.size());
    }
};

void FirstRoadReference_CopyOfTheFrame(benchmark::State& state)
{
    FirstRoadFrame frame;
    for (auto _ : state) {
        frame.refill();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FirstRoadReference_CopyOfTheFrame)->Unit(benchmark::kMillisecond);

template <typename Step>
void runStep(benchmark::State& state, Step step)
{
    FirstRoadFrame frame;
    for (auto _ : state) {
        frame.refill();
        firstroad::Frame view{frame.slot, frame.work};
        step(view);
        benchmark::ClobberMemory();
    }
}

void FirstRoad_ByteSwap(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::rebuildReadout(f, {false, true, 1}, false); });
}
void FirstRoad_SoftwareBinning2(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::rebuildReadout(f, {false, true, 2}, false); });
}
void FirstRoad_FieldInterleave(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::rebuildReadout(f, {true, true, 1}, false); });
}
void FirstRoad_DarkClamp(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::clampDarkLevel(f, 1); });
}
void FirstRoad_Crop(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::cropToRequested(f, 0x20800, {3326, 2504}, 1, 1); });
}
void FirstRoad_RowPairBalance(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::balanceRowPairs(f); });
}
void FirstRoad_DefectColumns(benchmark::State& state)
{
    auto camera = cameraOf(0x20800);
    for (auto& group : camera->defectColumns) group.fill(0xFFFF);
    for (int i = 0; i < 8; ++i) camera->defectColumns[0][i] = 100 + 400 * i;
    runStep(state, [&](firstroad::Frame& f) { firstroad::repairDefectColumns(f, *camera, 1, 1); });
}
BENCHMARK(FirstRoad_ByteSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_SoftwareBinning2)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_FieldInterleave)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_DarkClamp)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_Crop)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_RowPairBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstRoad_DefectColumns)->Unit(benchmark::kMillisecond);

// The 24-bit colour look-up (table entry, histogram, tone) on `threads` row bands.
void ColourLookUp(benchmark::State& state)
{
    auto camera = cameraOf(0x40500);
    camera->workerCount = static_cast<std::uint32_t>(state.range(0));
    rebuildColourTables(*camera, true);
    const auto pixels = noise(std::size_t{kColourWidth} * kColourHeight * 3);
    FrameSlot slot;
    slot.buffer.allocate(pixels.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(slot.buffer.data(), pixels.data(), pixels.size());
        slot.width = kColourWidth;
        slot.height = kColourHeight;
        slot.bitsPerPixel = 24;
        slot.histogram.fill(0);
        state.ResumeTiming();
        lookUpColour24(*camera, slot);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kColourWidth} * kColourHeight);
}
BENCHMARK(ColourLookUp)->Arg(1)->Arg(2)->Arg(4)->Arg(std::max(4u, std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void SecondRoad_LivePipeline(benchmark::State& state)
{
    auto camera = cameraOf(0x32000);
    camera->mode = 10;
    camera->continuous = true;
    camera->exposure = 20.0;
    camera->staging.allocate(frameBufferSize(0x32000) / 3 * 2);
    std::memset(camera->staging.data(), 0, camera->staging.size());
    const auto raw = noise(std::size_t{kRoad2Width} * kRoad2Height);
    FrameSlot slot;
    for (auto _ : state) {
        state.PauseTiming();
        slot.buffer.allocate(frameBufferSize(0x32000));
        std::memcpy(slot.buffer.data(), raw.data(), raw.size());
        slot.width = kRoad2Width;
        slot.height = kRoad2Height;
        slot.bitsPerPixel = 8;
        state.ResumeTiming();
        runSecondRoadPipeline(*camera, slot);
    }
}
BENCHMARK(SecondRoad_LivePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void SecondRoadReference_OpenCvBayerAndLut(benchmark::State& state)
{
    const auto raw = noise(std::size_t{5472} * 3648);
    const cv::Mat mosaic(3648, 5472, CV_8UC1, const_cast<std::uint8_t*>(raw.data()));
    cv::Mat lut(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) lut.at<std::uint8_t>(i) = static_cast<std::uint8_t>(255 - i);
    cv::Mat rgb, mapped;
    for (auto _ : state) {
        cv::cvtColor(mosaic, rgb, cv::COLOR_BayerBG2RGB);
        cv::LUT(rgb, lut, mapped);
    }
}
BENCHMARK(SecondRoadReference_OpenCvBayerAndLut)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t kCopyBytes = 48u << 20;

void RawToSlot_BlockCopy(benchmark::State& state)
{
    const auto source = noise(kCopyBytes + 64);
    std::vector<std::uint8_t> destination(kCopyBytes + 64);
    for (auto _ : state) {
        blockCopy(destination.data() + 1, source.data() + 3, kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kCopyBytes));
}
void RawToSlotReference_Memcpy(benchmark::State& state)
{
    const auto source = noise(kCopyBytes + 64);
    std::vector<std::uint8_t> destination(kCopyBytes + 64);
    for (auto _ : state) {
        std::memcpy(destination.data() + 1, source.data() + 3, kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kCopyBytes));
}
BENCHMARK(RawToSlot_BlockCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(RawToSlotReference_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string all = "ColourLookUp/" + std::to_string(std::max(4u, std::thread::hardware_concurrency())) +
                            "/real_time";
    RatioReporter reporter({
        {"FirstRoad_ByteSwap", "FirstRoadReference_CopyOfTheFrame", "byte swap / frame copy", 3.0},
        {"FirstRoad_DarkClamp", "FirstRoadReference_CopyOfTheFrame", "dark clamp / frame copy", 3.0},
        {"FirstRoad_Crop", "FirstRoadReference_CopyOfTheFrame", "crop / frame copy", 3.0},
        {"FirstRoad_RowPairBalance", "FirstRoadReference_CopyOfTheFrame", "row balance / frame copy", 3.0},
        // Time on 4 threads over time on 1: 0.7 x linear scaling is at most 1 / (0.7 x 4).
        {"ColourLookUp/4/real_time", "ColourLookUp/1/real_time", "colour look-up, 4 threads / 1", 1 / (0.7 * 4)},
        {"SecondRoad_LivePipeline/real_time", "SecondRoadReference_OpenCvBayerAndLut/real_time",
         "second road / OpenCV Bayer + LUT", 1.5},
        {"RawToSlot_BlockCopy", "RawToSlotReference_Memcpy", "block copy / memcpy", 1.2},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
