// What the process holds after the camera has been opened and closed many times: neither the
// library nor its camera keeps anything per cycle.

#include "AllocationLimit.h"
#include "Client2010.h"

namespace tqvorere2010::testing {
namespace {

// Cycles before the first count, in which the process fills what it keeps for good (the
// camera's bounded traces among them), and cycles in all.
constexpr int kWarmUpCycles = 100;
constexpr int kCycles = 600;
// What the process may hold more after the last cycle than after the warm-up. A cycle that
// kept 16 KB would add 8 MB; one that kept 1 KB, half a megabyte.
constexpr long kMostHeldMoreBytes = 512 * 1024;

TEST_F(Camera2010Test, OpenAndCloseSixHundredTimesKeepsNothing)
{
    plug(kSorbat, 0, 100.0);
    Client library(TQVORERE_ZATH_PATH);
    std::size_t afterWarmUp = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, nullptr), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraPlay(), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraStop(), kOk) << "cycle " << cycle;
        ASSERT_EQ(library.CameraUnInit(), kOk) << "cycle " << cycle;
        if (cycle == kWarmUpCycles) afterWarmUp = ovik::testing::heldBytes();
    }
    const long heldMore = static_cast<long>(ovik::testing::heldBytes()) - static_cast<long>(afterWarmUp);
    EXPECT_LT(heldMore, kMostHeldMoreBytes) << "bytes held more after " << kCycles - kWarmUpCycles << " cycles";
}

}  // namespace
}  // namespace tqvorere2010::testing
