#pragma once

// What a figure and its memcpy reference share so that they are measured alike: frames
// taken in turn from a ring too large for the processor's caches (a frame has left them
// before it comes round again), a copy shared out in bands of rows over the threads of the
// calling oneTBB arena, as the code beside it shares out its rows, and the two registered on
// as many threads.

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Assumed when the system does not tell the size of its last-level cache.
constexpr std::size_t kAssumedCacheBytes = std::size_t{64} << 20;
constexpr std::size_t kFewestRingSlots = 4;

// The size of the last-level cache (level 3, else level 2).
inline std::size_t lastLevelCacheBytes()
{
    for (const int level : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        const long bytes = sysconf(level);
        if (bytes > 0)
            return static_cast<std::size_t>(bytes);
    }
    return kAssumedCacheBytes;
}

// Slots of `slotBytes` enough to fill twice the last-level cache.
inline std::size_t slotsToLeaveTheCache(std::size_t slotBytes)
{
    return std::max(kFewestRingSlots, (2 * lastLevelCacheBytes() + slotBytes - 1) / slotBytes);
}

// Copies of a frame, each written before any timing starts.
class FrameRing {
public:
    FrameRing(const std::vector<unsigned char>& frame, std::size_t count) : original(frame), copies(count, frame) {}

    std::size_t size() const { return copies.size(); }
    unsigned char* slot(std::size_t i) { return copies[i % copies.size()].data(); }
    // Copies the frame into slot i again, after a figure that works in place.
    void restore(std::size_t i) { std::memcpy(slot(i), original.data(), original.size()); }

private:
    const std::vector<unsigned char> original;
    std::vector<std::vector<unsigned char>> copies;
};

// memcpy of `rows` rows of `rowBytes` in bands on the threads of the calling arena.
inline void copyInBands(unsigned char* target, const unsigned char* source, std::size_t rowBytes, int rows)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& band) {
        const std::size_t first = static_cast<std::size_t>(band.begin()) * rowBytes;
        std::memcpy(target + first, source + first, static_cast<std::size_t>(band.size()) * rowBytes);
    });
}

// Registers our figure and its reference, each run in a oneTBB arena of `threads` threads
// (state.range(0)) for `iterations` iterations in real time; returns their run names.
inline std::pair<std::string, std::string> registerOnThreads(const char* ours, void (*oursFunction)(benchmark::State&),
                                                             const char* reference,
                                                             void (*referenceFunction)(benchmark::State&),
                                                             int threads, int iterations)
{
    std::string names[2];
    const std::pair<const char*, void (*)(benchmark::State&)> pair[] = {{ours, oursFunction},
                                                                         {reference, referenceFunction}};
    for (int i = 0; i < 2; ++i) {
        benchmark::RegisterBenchmark(pair[i].first, pair[i].second)
            ->ArgName("threads")
            ->Arg(threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
        // Google Benchmark's name of such a run.
        names[i] = std::string(pair[i].first) + "/threads:" + std::to_string(threads) +
                   "/iterations:" + std::to_string(iterations) + "/real_time";
    }
    return {names[0], names[1]};
}
