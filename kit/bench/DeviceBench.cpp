// Streaming a 2592 x 1944 camera, beside a memcpy of the same frame in the same run:
// - Streaming_handlerWork: the streaming thread's own work on the 77 transfers of a frame
//   (byte count, frame assembly, frame counters, the hand-off to the callback), given
//   transfers that have completed;
// - Streaming_throughStandIn: the whole stream through the simulated USB bus, the camera
//   sending as fast as the bus stand-in moves its bytes; time per whole frame delivered,
//   with the streaming thread's CPU time per frame end (whole or bad) as a counter.
#include "RatioReporter.h"
#include "src/frame_stream_p.h"

#include <outside/quessa/SimulatedCamera.h>
#include <zel/system.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight;
constexpr std::size_t kTransferBytes = 512 * 128;

int countFrame(unsigned char*, unsigned int, unsigned int, void* user)
{
    ++*static_cast<long*>(user);
    return 0;
}

void Streaming_handlerWork(benchmark::State& state)
{
    const zel::TransferPlan plan = zel::planTransfers(kFrameBytes, kTransferBytes);
    std::vector<std::vector<unsigned char>> ring(plan.count, std::vector<unsigned char>(kTransferBytes, 0x5A));
    zel::StreamContext context;
    context.width = kWidth;
    context.height = kHeight;
    context.frame.assign(kFrameBytes, 0);
    long delivered = 0;
    context.callback = countFrame;
    context.user = &delivered;
    zel::FrameAssembler assembler(plan);
    for (auto _ : state) {
        for (std::size_t i = 0; i < plan.count; ++i)
            zel::takeTransfer(context, assembler, ring[i].data(), i < plan.fullPerFrame ? kTransferBytes : plan.lastBytes,
                              1.0);
    }
    if (delivered != long(state.iterations()) || context.badFrames != 0)
        state.SkipWithError("frames were not delivered whole");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

double threadCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The streaming thread's CPU clock at the last frame delivered.
class FrameClock {
public:
    static int onFrame(unsigned char*, unsigned int, unsigned int, void* user)
    {
        auto* clock = static_cast<FrameClock*>(user);
        const double cpu = threadCpuSeconds();
        {
            std::lock_guard<std::mutex> lock(clock->mutex);
            clock->cpuAtFrame = cpu;
            ++clock->frames;
        }
        clock->arrived.notify_one();
        return 0;
    }

    // Waits for the next frame; its streaming-thread CPU clock.
    double nextFrame()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const long seen = frames;
        arrived.wait(lock, [&] { return frames > seen; });
        return cpuAtFrame;
    }

private:
    std::mutex mutex;  // guards cpuAtFrame, frames
    std::condition_variable arrived;
    double cpuAtFrame = 0;
    long frames = 0;
};

void Streaming_throughStandIn(benchmark::State& state)
{
    outside::quessa::SimulatedCamera camera(0);
    camera.plug();
    camera.setSpeedUp(1e6);
    zel::System system;
    int ids[1];
    system.scanDevice(zel::DeviceTypeAll, ids);
    zel::Device* device = system.device(ids[0]);
    zel::Resolution modes[1];
    device->resolutionList(modes, 1);
    device->open(modes[0]);
    FrameClock clock;
    device->setFrameCallback(&FrameClock::onFrame, &clock);
    device->play();

    const double cpuStart = clock.nextFrame();
    const long endsStart = device->frames();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        clock.nextFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpu = clock.nextFrame() - cpuStart;
    const long ends = device->frames() - endsStart;
    const long bad = device->badFrames();
    device->stop();
    state.counters["cpu_ms_per_frame_end"] = cpu * 1e3 / double(ends);
    state.counters["bad_share"] = double(bad) / double(device->frames());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

void Streaming_memcpy(benchmark::State& state)
{
    std::vector<unsigned char> source(kFrameBytes, 0x5A), target(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kFrameBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

BENCHMARK(Streaming_handlerWork)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Streaming_throughStandIn)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Streaming_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({
        {"Streaming_handlerWork/real_time", "Streaming_memcpy/real_time", "streaming thread's work per frame / memcpy",
         2.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
