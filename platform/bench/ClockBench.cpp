// Reading the platform clock, as the GigE capture thread does for every packet it stamps,
// alone and while other threads read it too (the library's pollers, a second camera), beside
// the copy of the packet's 4096 bytes that the stamp goes with.
#include <platform/Clock.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void TickCount(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(platform::tickCount());
}
BENCHMARK(TickCount)->Threads(1)->Threads(4)->UseRealTime();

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
