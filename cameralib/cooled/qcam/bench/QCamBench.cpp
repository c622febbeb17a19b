// Speed of the frame pipelines of qCam beside references measured in the same run:
// the first road's sensor corrections per step on a 3584 x 2574 16-bit frame beside a copy
// of it, the 24-bit colour look-ups on 1 to N threads, the second road's pipeline on a
// 5472 x 3648 live frame beside OpenCV's Bayer conversion and table look-up, and the
// raw-to-slot block copy beside memcpy.
//
// Every figure and its reference are measured alike: the same number of iterations, test
// data made and buffers written before timing starts, and a step's input laid out again
// outside the timing before each run of the step.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tbb/task_arena.h>

#include "Capture.h"
#include "FirstRoadSteps.h"
#include "Pipelines.h"
#include "RatioReporter.h"

namespace {

using namespace qcam;

// One first-road frame is 3584 x 2574 x 2 = 18,450,432 bytes, which refill copies into the slot
// without a size check, so the buffer for type 0x20800 must hold at least that much.
constexpr std::uint32_t kWidth16 = 3584, kHeight16 = 2574;
constexpr std::uint32_t kColourWidth = 2560, kColourHeight = 1920;
constexpr std::uint32_t kRoad2Width = 5640, kRoad2Height = 3710;  // 0x32000 mode 10, cut to 5472 x 3648
// These counts are used twice, at the registrations and in the run names that main builds. Change
// the count here and not at a registration, or main asks for names that no run carries.
constexpr int kFirstRoadIterations = 60;
constexpr int kColourIterations = 30;
constexpr int kRoad2Iterations = 20;

// The seed is fixed, so the same size gives the same bytes in each run of the program and timings
// can be compared. Each byte is the low eight bits of one generator output.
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
    // Three bytes for each of the 2^24 values of a 24-bit colour: 50,331,648 bytes. The arrays
    // made with new below hold indeterminate values, so a benchmark that looks colours up calls
    // rebuildColourTables first.
    camera->tables.colourTable.allocate(3u << 24);
    for (auto& terms : camera->tables.colourTransform) terms.reset(new std::int32_t[65536]);
    camera->tables.toneA16.reset(new std::uint16_t[65536]);
    camera->tables.toneB16.reset(new std::uint16_t[65536]);
    camera->tables.colourChanged = true;
    // One worker is the starting value; ColourLookUp replaces it with its thread argument.
    camera->workerCount = 1;
    return camera;
}

// A 16-bit frame of the first road's largest size in a slot, as the processor fills it,
// with the slot's and the work buffer's pages written.
struct FirstRoadFrame {
    FrameSlot slot;
    ByteBuffer work{frameBufferSize(0x20800)};
    // A member initialiser, so the noise exists before the constructor body calls refill.
    const std::vector<std::uint8_t> raw = noise(std::size_t{kWidth16} * kHeight16 * 2);

    FirstRoadFrame()
    {
        slot.buffer.allocate(frameBufferSize(0x20800));
        // The first write to a fresh page costs a page fault. Writing both buffers here keeps that
        // cost out of the first timed run.
        std::memset(slot.buffer.data(), 0, slot.buffer.size());
        std::memset(work.data(), 0, work.size());
        refill();
    }

    // Restores the size and depth along with the pixels, so a step that changes them still starts
    // its next run from a full frame. The work buffer keeps what the last run left there.
    void refill()
    {
        slot.width = kWidth16;
        slot.height = kHeight16;
        slot.bitsPerPixel = 16;
        std::memcpy(slot.buffer.data(), raw.data(), raw.size());
    }
};

void FirstRoadReference_CopyOfTheFrame(benchmark::State& state)
{
    FirstRoadFrame frame;
    for (auto _ : state) {
        // Here the refill itself is what is timed: one memcpy of the frame and three small
        // assignments. runStep does the same refill with the timer paused, so a step's figure
        // holds none of this copy.
        frame.refill();
        // Makes the compiler treat the written memory as read, so it cannot drop the copy as
        // unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FirstRoadReference_CopyOfTheFrame)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);

// Shared by the first-road steps. The constructor has already filled the frame, so the untimed
// first run needs no refill; each timed run then gets one, because steps work in place and would
// otherwise start from their own result.
template <typename Step>
void runStep(benchmark::State& state, Step step)
{
    FirstRoadFrame frame;
    const auto runOnce = [&] {
        // A new view for each run, so nothing a step notes in the view reaches the next run.
        // Making it is part of the timed work.
        firstroad::Frame view{frame.slot, frame.work};
        step(view);
        benchmark::ClobberMemory();
    };
    runOnce();
    for (auto _ : state) {
        state.PauseTiming();
        frame.refill();
        state.ResumeTiming();
        runOnce();
    }
}

void FirstRoad_ByteSwap(benchmark::State& state)
{
    // The baseline of the three rebuildReadout runs. Binning differs from it only in the last
    // number, 2 for 1, and field interleave only in the first flag, so their extra time over this
    // run is the cost of that one change.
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
    // Goes from 3584 x 2574 to 3326 x 2504, which is 258 columns and 70 rows fewer.
    runStep(state, [](firstroad::Frame& f) { firstroad::cropToRequested(f, 0x20800, {3326, 2504}, 1, 1); });
}
void FirstRoad_RowPairBalance(benchmark::State& state)
{
    runStep(state, [](firstroad::Frame& f) { firstroad::balanceRowPairs(f); });
}
void FirstRoad_DefectColumns(benchmark::State& state)
{
    auto camera = cameraOf(0x20800);
    // 0xFFFF lies past the frame's last column, 3583, so the entries left at it name no column
    // here. The loop below then sets eight real ones in the first group: 100, 500 and so on up to
    // 2900.
    for (auto& group : camera->defectColumns) group.fill(0xFFFF);
    for (int i = 0; i < 8; ++i) camera->defectColumns[0][i] = 100 + 400 * i;
    runStep(state, [&](firstroad::Frame& f) { firstroad::repairDefectColumns(f, *camera, 1, 1); });
}
// These runs are timed by CPU time, without UseRealTime, so their names end at the iteration
// count. The firstRoad helper in main relies on that.
BENCHMARK(FirstRoad_ByteSwap)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_SoftwareBinning2)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_FieldInterleave)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_DarkClamp)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_Crop)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_RowPairBalance)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);
BENCHMARK(FirstRoad_DefectColumns)->Unit(benchmark::kMillisecond)->Iterations(kFirstRoadIterations);

// A 24-bit colour frame of noise in a slot, laid out again before each look-up.
struct ColourFrame {
    // Declared before the slot and filled first, since the constructor sizes the slot's buffer
    // from it.
    const std::vector<std::uint8_t> pixels;
    FrameSlot slot;

    ColourFrame(std::uint32_t width, std::uint32_t height) : pixels(noise(std::size_t{width} * height * 3))
    {
        slot.buffer.allocate(pixels.size());
        refill(width, height);
    }
    // Copies the whole of pixels whatever size is passed, so pass the size the frame was
    // constructed with.
    void refill(std::uint32_t width, std::uint32_t height)
    {
        std::memcpy(slot.buffer.data(), pixels.data(), pixels.size());
        slot.width = width;
        slot.height = height;
        slot.bitsPerPixel = 24;
        // Without this the counts of one run would add to those of the run before.
        slot.histogram.fill(0);
    }
};

// The first road's 24-bit colour look-up (table entry, histogram, tone) on `threads` row bands.
void ColourLookUp(benchmark::State& state)
{
    auto camera = cameraOf(0x40500);
    // The thread count must be set before the look-up, which gets it only through the camera
    // record.
    camera->workerCount = static_cast<std::uint32_t>(state.range(0));
    rebuildColourTables(*camera, true);
    ColourFrame frame(kColourWidth, kColourHeight);
    lookUpColour24(*camera, frame.slot);
    for (auto _ : state) {
        state.PauseTiming();
        frame.refill(kColourWidth, kColourHeight);
        state.ResumeTiming();
        lookUpColour24(*camera, frame.slot);
    }
    // Counts pixels, 4,915,200 for each iteration, so the report also shows pixels per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t{kColourWidth} * kColourHeight);
}

// The second road's 24-bit colour and tone look-up on the task pool, limited to `threads`.
void SecondRoad_ColourStep(benchmark::State& state)
{
    auto camera = cameraOf(0x32000);
    rebuildColourTables(*camera, true);
    constexpr std::uint32_t kWidth = 5472, kHeight = 3648;
    ColourFrame frame(kWidth, kHeight);
    // The limit counts the calling thread, so an argument of 1 keeps the work on that thread
    // alone. Here the arena sets the thread count, while workerCount stays at 1.
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    arena.execute([&] { lookUpColourOnTaskPool(*camera, frame.slot); });
    for (auto _ : state) {
        state.PauseTiming();
        frame.refill(kWidth, kHeight);
        state.ResumeTiming();
        arena.execute([&] { lookUpColourOnTaskPool(*camera, frame.slot); });
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}

// hardware_concurrency may return 0 when it cannot tell, and the floor of 4 covers that. Keep this
// above the registrations: both are initialised at program start in the order they are written.
const int kAllCores = static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
// Wall-clock time is needed because CPU time is measured on the main thread and would miss the
// work of the others. It also adds "/real_time" to the run's name.
BENCHMARK(ColourLookUp)->Arg(1)->Arg(2)->Arg(4)->Arg(kAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(kColourIterations);
BENCHMARK(SecondRoad_ColourStep)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(kColourIterations);

// The live 0x32000 camera in mode 10 with its tables built and its buffers in use, as
// after its first frames.
struct SecondRoadCamera {
    std::unique_ptr<Camera> camera = cameraOf(0x32000);
    const std::vector<std::uint8_t> raw = noise(std::size_t{kRoad2Width} * kRoad2Height);
    FrameSlot slot;

    // The order matters: settings, staging buffer and tables must be in place before the pipeline
    // runs once at the end. That run takes the first-frame work out of the timing.
    SecondRoadCamera()
    {
        camera->mode = 10;
        camera->continuous = true;
        camera->exposure = 20.0;
        camera->staging.allocate(frameBufferSize(0x32000) / 3 * 2);
        std::memset(camera->staging.data(), 0, camera->staging.size());
        rebuildColourTables(*camera, true);
        slot.buffer.allocate(frameBufferSize(0x32000));
        refill();
        runSecondRoadPipeline(*camera, slot);
    }

    // The slot receives the uncut 8-bit mosaic, 5640 x 3710 = 20,924,400 bytes. The size and depth
    // are set again because the pipeline leaves its finished frame in the same slot.
    void refill()
    {
        std::memcpy(slot.buffer.data(), raw.data(), raw.size());
        slot.width = kRoad2Width;
        slot.height = kRoad2Height;
        slot.bitsPerPixel = 8;
    }
};

void SecondRoad_LivePipeline(benchmark::State& state)
{
    // The constructor has already run the pipeline once, so no separate warm-up is needed.
    SecondRoadCamera road;
    for (auto _ : state) {
        state.PauseTiming();
        road.refill();
        state.ResumeTiming();
        runSecondRoadPipeline(*road.camera, road.slot);
    }
}
BENCHMARK(SecondRoad_LivePipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRoad2Iterations);

void SecondRoadReference_OpenCvBayerAndLut(benchmark::State& state)
{
    const auto raw = noise(std::size_t{5472} * 3648);
    // The Mat wraps the noise without copying it, so raw must outlive it. The cast is only for the
    // constructor's non-const pointer; the conversion just reads the mosaic.
    const cv::Mat mosaic(3648, 5472, CV_8UC1, const_cast<std::uint8_t*>(raw.data()));
    cv::Mat lut(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) lut.at<std::uint8_t>(i) = static_cast<std::uint8_t>(255 - i);
    cv::Mat rgb, mapped;
    // This first pass allocates rgb and mapped. Later passes have the same size and type and reuse
    // them, and the input is never changed, so the loop needs no refill.
    cv::cvtColor(mosaic, rgb, cv::COLOR_BayerBG2RGB);
    cv::LUT(rgb, lut, mapped);
    for (auto _ : state) {
        cv::cvtColor(mosaic, rgb, cv::COLOR_BayerBG2RGB);
        cv::LUT(rgb, lut, mapped);
    }
}
BENCHMARK(SecondRoadReference_OpenCvBayerAndLut)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(kRoad2Iterations);

constexpr std::size_t kCopyBytes = 48u << 20;

void RawToSlot_BlockCopy(benchmark::State& state)
{
    const auto source = noise(kCopyBytes + 64);
    // The vector zeroes its bytes, which writes its pages before timing. The 64 spare bytes leave
    // room for the offsets of 1 and 3 used below.
    std::vector<std::uint8_t> destination(kCopyBytes + 64);
    for (auto _ : state) {
        // The two offsets differ, so source and destination are misaligned by different amounts
        // and aligning one does not align the other. The memcpy reference must keep the same
        // offsets to stay comparable.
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
BENCHMARK(RawToSlot_BlockCopy)->Unit(benchmark::kMillisecond)->Iterations(kColourIterations);
BENCHMARK(RawToSlotReference_Memcpy)->Unit(benchmark::kMillisecond)->Iterations(kColourIterations);

// Google Benchmark names a run with a fixed iteration count "<name>/iterations:<n>".
std::string withIterations(const std::string& name, int iterations, const char* suffix = "")
{
    // For example, "ColourLookUp/4" with 30 and "/real_time" gives
    // "ColourLookUp/4/iterations:30/real_time".
    return name + "/iterations:" + std::to_string(iterations) + suffix;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const auto firstRoad = [](const char* step) { return withIterations(step, kFirstRoadIterations); };
    const auto colour = [](const std::string& name) { return withIterations(name, kColourIterations, "/real_time"); };
    const std::string copy = firstRoad("FirstRoadReference_CopyOfTheFrame");
    // The reporter's table below picks these by position: 0 to 3 are each set against the frame
    // copy, and from 4 on they form pairs of run and reference. A name added in the middle shifts
    // every index after it.
    const std::string names[] = {firstRoad("FirstRoad_ByteSwap"), firstRoad("FirstRoad_DarkClamp"),
                                 firstRoad("FirstRoad_Crop"), firstRoad("FirstRoad_RowPairBalance"),
                                 colour("ColourLookUp/4"), colour("ColourLookUp/1"),
                                 colour("SecondRoad_ColourStep/4"), colour("SecondRoad_ColourStep/1"),
                                 withIterations("SecondRoad_LivePipeline", kRoad2Iterations, "/real_time"),
                                 withIterations("SecondRoadReference_OpenCvBayerAndLut", kRoad2Iterations,
                                                "/real_time"),
                                 withIterations("RawToSlot_BlockCopy", kColourIterations),
                                 withIterations("RawToSlotReference_Memcpy", kColourIterations)};
    // Time on 4 threads over time on 1: 0.7 x linear scaling is at most 1 / (0.7 x 4).
    const double scaling = 1 / (0.7 * 4);
    // The entries hold pointers into names and copy, which therefore have to stay alive until the
    // runs end. The scaling limit is about 0.357: if one thread takes 28 ms, four may take 10 ms.
    // Binning, field interleave, defect columns and the two-thread and all-core look-ups are timed
    // but have no entry here.
    RatioReporter reporter({
        {names[0].c_str(), copy.c_str(), "byte swap / frame copy", 3.0},
        {names[1].c_str(), copy.c_str(), "dark clamp / frame copy", 3.0},
        {names[2].c_str(), copy.c_str(), "crop / frame copy", 3.0},
        {names[3].c_str(), copy.c_str(), "row balance / frame copy", 2.0},
        {names[4].c_str(), names[5].c_str(), "first-road colour look-up, 4 threads / 1", scaling},
        {names[6].c_str(), names[7].c_str(), "second-road colour step, 4 threads / 1", scaling},
        {names[8].c_str(), names[9].c_str(), "second road / OpenCV Bayer + LUT", 1.5},
        {names[10].c_str(), names[11].c_str(), "block copy / memcpy", 1.2},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
