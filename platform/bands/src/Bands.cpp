#include <platform/Bands.h>

#include <algorithm>

#if defined(OVIK_THREAD_SANITIZER)
#include <exception>
#include <thread>
#include <vector>
#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace platform {

namespace {

using Band = std::function<void(int first, int end)>;

#if defined(OVIK_THREAD_SANITIZER)

// Enough threads for a race between bands to show, few enough for a machine of two cores.
constexpr int kMostSanitizedThreads = 4;

// One band per thread, the calling thread taking the first: every band runs on a thread
// that ThreadSanitizer follows from its start to its join. A band whose thread cannot be
// started runs on the calling thread.
void runOnOwnThreads(int count, const BandPlan& plan, const Band& band)
{
    const int wanted = plan.threads > 0 ? plan.threads : kMostSanitizedThreads;
    const int bands = std::min({wanted, kMostSanitizedThreads, (count + plan.grain - 1) / plan.grain});
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
    const auto runBand = [&](int i) {
        try {
            band(static_cast<int>(static_cast<long long>(count) * i / bands),
                 static_cast<int>(static_cast<long long>(count) * (i + 1) / bands));
        } catch (...) {
            failures[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    std::vector<int> leftOver;
    helpers.reserve(static_cast<std::size_t>(bands));
    leftOver.reserve(static_cast<std::size_t>(bands));
    for (int i = 1; i < bands; ++i) {
        try {
            helpers.emplace_back(runBand, i);
        } catch (...) {
            leftOver.push_back(i);
        }
    }
    runBand(0);
    for (int i : leftOver) runBand(i);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

#else

void runOnWorkers(int count, const BandPlan& plan, const Band& band)
{
    const auto bands = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, count, static_cast<std::size_t>(plan.grain)),
                          [&band](const tbb::blocked_range<int>& run) { band(run.begin(), run.end()); });
    };
    if (plan.threads == 0) {
        bands();
        return;
    }
    // No more threads than the process may use: oneTBB would refuse the rest with a warning.
    const int usable = std::min(plan.threads, tbb::this_task_arena::max_concurrency());
    if (usable <= 1) {
        band(0, count);
        return;
    }
    tbb::task_arena arena(usable);
    arena.execute(bands);
}

#endif

}  // namespace

void runBands(int count, const BandPlan& plan, const Band& band)
{
    if (count <= 0)
        return;
    if (plan.threads == 1 || count <= plan.grain) {
        band(0, count);
        return;
    }
    BandPlan checked = plan;
    checked.grain = std::max(1, plan.grain);
#if defined(OVIK_THREAD_SANITIZER)
    runOnOwnThreads(count, checked, band);
#else
    runOnWorkers(count, checked, band);
#endif
}

}  // namespace platform
