#pragma once

// Work split into horizontal bands of a frame, run on oneTBB's threads, which live across
// frames; all bands are waited for.

#include <algorithm>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace qcam {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer cannot see the pool's hand-overs; its builds take the bands in turn.
constexpr bool kBandsSideBySide = false;
#else
constexpr bool kBandsSideBySide = true;
#endif

// Calls band(i) for i = 0 .. count - 1 and returns when every call has returned.
template <typename Band>
void runBands(std::uint32_t count, const Band& band)
{
    if (!kBandsSideBySide) {
        for (std::uint32_t i = 0; i < count; ++i) band(i);
        return;
    }
    tbb::parallel_for(std::uint32_t{0}, count, [&band](std::uint32_t i) { band(i); });
}

// Calls rows(first, end) over runs of at most `rowsPerRun` rows that together cover rows
// 0 .. count - 1, each row once, on at most `threads` threads (the calling one included),
// and returns when every call has returned.
template <typename Rows>
void runRowRuns(std::uint32_t count, std::uint32_t rowsPerRun, std::uint32_t threads, const Rows& rows)
{
    // No more threads than the process may use: oneTBB would refuse the rest with a warning.
    const int usable = std::min(static_cast<int>(threads), tbb::this_task_arena::max_concurrency());
    if (!kBandsSideBySide || usable <= 1) {
        rows(std::uint32_t{0}, count);
        return;
    }
    tbb::task_arena arena(usable);
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, count, rowsPerRun),
                          [&rows](const tbb::blocked_range<std::uint32_t>& run) { rows(run.begin(), run.end()); });
    });
}

}  // namespace qcam
