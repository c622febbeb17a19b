// What the process holds after the camera has been opened and closed many times: neither the
// library nor its camera keeps anything per cycle.

#include <algorithm>
#include <cstdint>
#include <map>

#include "AllocationLimit.h"
#include "Client2010.h"

namespace tqvorere2010::testing {
namespace {

// Cycles before the first count, in which the process fills what it keeps for good (the
// camera's bounded traces among them), and cycles in all.
constexpr int kWarmUpCycles = 100;
constexpr int kCycles = 600;
// What the process may come to hold more in each half of the counted cycles. Something kept
// per cycle grows the process in both halves alike: 16 KB a cycle adds 4 MB to each, 1 KB a
// quarter of a megabyte. Something the library keeps for good once a frame first went through
// it (a buffer of a few megabytes) may come in either half, but not in both.
constexpr long kMostHeldMoreBytes = 192 * 1024;
// Each count is the least the process held after any of this many cycles: a buffer that a
// thread of the camera frees a moment after the close returns counts in none of them.
constexpr int kCountedCycles = 10;

TEST_F(Camera2010Test, OpenAndCloseSixHundredTimesKeepsNothing)
{
#if defined(OVIK_THREAD_SANITIZER)
    GTEST_SKIP() << "a count of memory over 600 cycles, minutes long under ThreadSanitizer: it runs in the other "
                    "trees, and the threads of an open and a close are checked here by Contract2010";
#endif
    plug(kSorbat, 0, 100.0);
    Client library(TQVORERE_ZATH_PATH);
    constexpr int kMiddle = (kWarmUpCycles + kCycles) / 2;
    std::map<int, std::size_t> held{{kWarmUpCycles, SIZE_MAX}, {kMiddle, SIZE_MAX}, {kCycles, SIZE_MAX}};
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, nullptr), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraPlay(), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraStop(), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraUnInit(), kOk) << "cycle " << cycle;
        for (auto& [counted, least] : held)
            if (cycle > counted - kCountedCycles && cycle <= counted)
                least = std::min(least, ovik::testing::heldBytes());
    }
    const long firstHalf = static_cast<long>(held[kMiddle]) - static_cast<long>(held[kWarmUpCycles]);
    const long secondHalf = static_cast<long>(held[kCycles]) - static_cast<long>(held[kMiddle]);
    EXPECT_LT(std::min(firstHalf, secondHalf), kMostHeldMoreBytes)
        << "bytes held more in the two halves of " << kCycles - kWarmUpCycles << " cycles: " << firstHalf << " and "
        << secondHalf;
}

}  // namespace
}  // namespace tqvorere2010::testing
