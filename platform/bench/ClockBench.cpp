// Reading the platform clock alone and while other threads read it too (the library's pollers,
// a second camera), and the wall clock that the kernel stamps packets on: a GigE reader reads
// both for every packet it takes, to tell on the platform clock when the packet came. Beside
// them the copy of a packet's 4096 bytes.
#include <platform/Clock.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void TickCount(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(platform::tickCount());
}
BENCHMARK(TickCount)->Threads(1)->Threads(4)->UseRealTime();

void WallClock(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::system_clock::now());
}
BENCHMARK(WallClock)->Threads(1)->Threads(4)->UseRealTime();

void PacketCopy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(4096, 0x5A), to(4096);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PacketCopy)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
