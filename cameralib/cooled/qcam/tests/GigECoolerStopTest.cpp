// The cooler of a GigE camera behind a relay, as a user's network carries it: stopping the
// cooling, or closing the camera, turns the cooler off whatever the regulation was doing and
// however late the camera answers. Judged by what the camera holds once it has taken every
// request the library sent, never by the machine's speed.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <qCam/qCam.h>

#include "BoundedWait.h"
#include "FoundByAScan.h"
#include "GigEPeer.h"
#include "LabelName.h"

namespace qcam::testing {
namespace {

constexpr std::uint32_t kType60800 = 0x60800;
constexpr std::uint8_t kCoolerDrive = 0xE0;
constexpr std::uint8_t kTemperature = 0xE1;

struct LateCooledCamera {
    const char* label;
    std::uint32_t lateMs;  // how late the camera answers while the cooling stops
    bool close;            // the camera is closed (qCamUninit) instead of its cooling stopped
};

void PrintTo(const LateCooledCamera& c, std::ostream* out)
{
    *out << c.label;
}

class CoolerOff : public ::testing::TestWithParam<LateCooledCamera> {
protected:
    void SetUp() override
    {
        if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "GigE wire tests skipped: " << reason;
        ASSERT_TRUE(peer.startRelayed(kType60800)) << peer.error();
    }
    void TearDown() override { qCamUninit(); }

    ::testing::AssertionResult open() { return foundByAScan(handle); }
    // Once this returns, the camera has taken every request the library sent before: it
    // answers in order, and has now answered a later one (a scan's identify request after a
    // close, a communication test after a stop).
    ::testing::AssertionResult everyRequestTaken(bool closed)
    {
        peer.camera().delayReplies(0);
        if (closed) return open();
        return ovik::testing::waitUntil([&] { return qCamCommunicationTest(handle) != 0; }, "the camera answering");
    }

    GigEPeer peer;
    qCamHandle handle = nullptr;
};

// The regulation reads the temperature and writes the drive once a second; the cooling stops
// (or the camera closes) at ten moments of that second, from the reading's request on, with
// the camera answering late: each time the camera's cooler ends at drive 0.
TEST_P(CoolerOff, AtEveryMomentOfTheRegulationsSecond)
{
    constexpr int kMoments = 10;
    constexpr std::chrono::milliseconds kMomentStep{100};
    const LateCooledCamera& c = GetParam();
    ASSERT_TRUE(open());
    int leftOn = 0;
    for (int moment = 0; moment < kMoments; ++moment) {
        SCOPED_TRACE("moment " + std::to_string(moment));
        const std::uint32_t driven = peer.relay().answersToHost(kCoolerDrive);
        const std::uint32_t read = peer.relay().requestsFromHost(kTemperature);
        ASSERT_TRUE(qCamBeginCooling(handle));
        ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().answersToHost(kCoolerDrive) > driven; },
                                             "the cooler driven"));
        peer.camera().delayReplies(c.lateMs);
        ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().requestsFromHost(kTemperature) > read; },
                                             "the regulation's reading"));
        std::this_thread::sleep_for(moment * kMomentStep);
        if (c.close)
            qCamUninit();
        else
            qCamStopCooling(handle);
        ASSERT_TRUE(everyRequestTaken(c.close));
        if (peer.camera().coolerDrive() != 0) ++leftOn;
    }
    EXPECT_EQ(leftOn, 0) << (c.close ? "closes" : "stops") << " of " << kMoments << " that left the cooler on";
}

INSTANTIATE_TEST_SUITE_P(Relay, CoolerOff,
                         ::testing::Values(LateCooledCamera{"stopped, answers 30 ms late", 30, false},
                                           LateCooledCamera{"stopped, answers 60 ms late", 60, false},
                                           LateCooledCamera{"stopped, answers 150 ms late", 150, false},
                                           LateCooledCamera{"closed, answers 30 ms late", 30, true},
                                           LateCooledCamera{"closed, answers 60 ms late", 60, true},
                                           LateCooledCamera{"closed, answers 150 ms late", 150, true}),
                         [](const ::testing::TestParamInfo<LateCooledCamera>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

}  // namespace
}  // namespace qcam::testing
