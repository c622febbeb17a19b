#include <platform/Bands.h>

#include <gtest/gtest.h>

#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using platform::BandPlan;
using platform::runBands;

namespace {

#if defined(OVIK_THREAD_SANITIZER)
constexpr bool kSanitizedThreads = true;
#else
constexpr bool kSanitizedThreads = false;
#endif

// The threads that ran bands, each band holding its thread a little so that others join in.
struct ThreadsSeen {
    std::mutex mutex;  // guards ids
    std::set<std::thread::id> ids;

    void note()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

struct Cover {
    int count;
    BandPlan plan;
};

}  // namespace

// Every index lies in exactly one band, and no band is empty or reaches outside the range.
TEST(Bands, CoverEveryIndexOnce)
{
    const Cover cases[] = {{0, {}},          {1, {}},          {7, {}},          {1000, {}},       {1000, {32, 0}},
                           {1000, {32, 2}},  {1000, {1, 1}},   {33, {32, 8}},    {5, {1, 64}},     {1944, {121, 0}}};
    for (const Cover& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " indexes, grain " << c.plan.grain << ", " << c.plan.threads
                                        << " threads");
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.count));
        std::atomic<bool> badBand{false};
        runBands(c.count, c.plan, [&](int first, int end) {
            if (first < 0 || end > c.count || first >= end) badBand = true;
            for (int i = first; i < end; ++i) ++hits[static_cast<std::size_t>(i)];
        });
        EXPECT_FALSE(badBand.load());
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "index " << i;
    }
}

// A plan's thread count bounds the threads of its bands, so one thread is the calling one.
TEST(Bands, TakeNoMoreThreadsThanThePlanAllows)
{
    for (const int threads : {1, 2}) {
        ThreadsSeen seen;
        runBands(256, {1, threads}, [&](int, int) { seen.note(); });
        EXPECT_LE(seen.ids.size(), static_cast<std::size_t>(threads)) << threads << " thread(s)";
        if (threads == 1) {
            EXPECT_EQ(seen.ids.count(std::this_thread::get_id()), 1U) << "not on the calling thread";
        }
    }
}

// What a band throws reaches the caller, after the other bands have ended.
TEST(Bands, ABandThatThrowsThrowsToTheCaller)
{
    std::atomic<int> running{0};
    const auto throwing = [&] {
        runBands(64, {1, 4}, [&](int first, int) {
            ++running;
            if (first == 0) throw std::runtime_error("band failed");
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            --running;
        });
    };
    EXPECT_THROW(throwing(), std::runtime_error);
    EXPECT_EQ(running.load(), 1) << "a band still ran when the exception reached the caller";
}

// Under ThreadSanitizer every band of several runs on a thread the sanitizer follows, and
// more than one thread takes bands, so that a race between two bands is reported.
TEST(Bands, UnderTheThreadSanitizerBandsRunOnSeveralThreads)
{
    if (!kSanitizedThreads)
        GTEST_SKIP() << "ordinary builds run bands on oneTBB's workers, which may take them all";
    ThreadsSeen seen;
    runBands(8, {}, [&](int, int) { seen.note(); });
    EXPECT_GE(seen.ids.size(), 2U);
}

// A plan that asks for more threads than the process may use (a cpuset, taskset) takes the
// threads there are, and oneTBB has no request to refuse with a warning on standard error.
TEST(Bands, AskForNoMoreThreadsThanTheProcessMayUse)
{
    if (kSanitizedThreads)
        GTEST_SKIP() << "ThreadSanitizer builds run bands on threads of their own, not on oneTBB";
    // A process of its own, so that oneTBB starts there as it does in a program: with its
    // default pool first, for other frame work, and the bands after.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tbb::parallel_for(0, 2, [](int) {});
            runBands(256, {1, tbb::info::default_concurrency() + 7}, [](int, int) {});
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("TBB Warning")));
}
