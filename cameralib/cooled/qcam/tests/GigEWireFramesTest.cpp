// GigE cameras in ordinary use behind a relay on the veth pair: a camera that answers late, a
// wire that loses control frames, a camera that pauses little between its frames. Judged by
// counts the camera, the relay and the library keep (frames sent, control frames the host sent,
// frames the library collected), never by how fast the machine is.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <qCam/OwnParameters.h>
#include <qCam/qCam.h>

#include "BoundedWait.h"
#include "CooledTestSupport.h"
#include "FoundByAScan.h"
#include "GigEPeer.h"
#include "LabelName.h"

namespace qcam::testing {
namespace {

class WireFrames : public ::testing::Test {
public:
    static constexpr std::uint32_t kGira1 = 0x80500;
    static constexpr std::uint32_t kTolv1 = 0x60100;

protected:
    void SetUp() override
    {
        if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "GigE wire tests skipped: " << reason;
    }
    void TearDown() override { qCamUninit(); }

    // A camera behind the relay, opened through qCamInit, with raw frames at the exposure and
    // binning (0: the type has none).
    ::testing::AssertionResult open(std::uint32_t type, std::uint8_t binning, double exposure = 10)
    {
        if (!peer.startRelayed(type)) return ::testing::AssertionFailure() << peer.error();
        if (auto found = foundByAScan(handle); !found) return found;
        if ((binning != 0 && !qCamSetBinning(handle, binning, binning)) || !qCamSetRaw(handle, 1) ||
            !qCamSetExposure(handle, exposure))
            return ::testing::AssertionFailure() << "the camera took no settings";
        return ::testing::AssertionSuccess();
    }

    // A single frame, whole; false when the capture ended without one, or with one that lacked
    // packets, or did not end within the bound: it is then stopped, as a client that gives up
    // stops it, so that the next one can begin. Why each one failed is kept in `failures`.
    bool wholeSingleFrame()
    {
        const auto failed = [&](const std::string& why) {
            failures += "\n  single frame " + std::to_string(++singleFrames) + ": " + why;
            return false;
        };
        if (!ovik::testing::waitUntil([&] { return qCamBeginCapture(handle, 0) != 0; }, "a single frame's capture"))
            return failed("the capture did not begin (a capture before it still runs)");
        Frame frame;
        frame.bytes.resize(qCamGetFrameBufferSize(handle));
        const auto taken = [&] {
            return qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel) != 0;
        };
        bool over = false;
        std::uint32_t silence = 0;
        const bool ended = ovik::testing::waitUntil(
            [&] {
                if (taken()) return true;
                over = qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &silence) != 0;
                if (!over) longestSilence = std::max(longestSilence, silence);
                return over;
            },
            "the single frame's capture ending", std::chrono::milliseconds(kFrameWaitMs));
        if (!ended) {
            std::uint32_t collected = 0;
            qCamGetParam(handle, QCAM_PARAM_FRAMES_COLLECTED, &collected);
            qCamStopCapture(handle);
            return failed("the capture did not end within " + std::to_string(kFrameWaitMs) + " ms (camera silence " +
                          std::to_string(silence) + " ms, " + std::to_string(collected) + " frames collected)");
        }
        if (over && !taken()) return failed("the capture ended without a frame");
        std::uint32_t missing = 0;
        qCamGetParam(handle, QCAM_PARAM_PACKETS_MISSING, &missing);
        if (missing != 0) return failed("the frame lacked " + std::to_string(missing) + " packets");
        if (frame.width == 0 || frame.height == 0) return failed("the frame is empty");
        ++singleFrames;
        return true;
    }

    // Of `count` single frames, those that came whole.
    int wholeSingleFrames(int count)
    {
        singleFrames = 0;
        failures.clear();
        int whole = 0;
        for (int i = 0; i < count; ++i)
            if (wholeSingleFrame()) ++whole;
        return whole;
    }

    std::uint32_t framesCollected()
    {
        std::uint32_t frames = 0;
        EXPECT_EQ(qCamGetParam(handle, QCAM_PARAM_FRAMES_COLLECTED, &frames), 0);
        return frames;
    }

    // A live capture until the camera has sent `frames` frames; its frames sent before the stop
    // and collected. What the camera sends while the stop is under way, which a loaded machine
    // makes longer, is not the capture's to collect.
    struct Counts {
        std::uint32_t sent = 0;
        std::uint32_t collected = 0;
    };
    Counts liveUntilSent(std::uint32_t frames)
    {
        const std::uint32_t before = peer.camera().framesSent();
        EXPECT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return peer.camera().framesSent() >= before + frames; },
                                             "the camera's frames", std::chrono::milliseconds(kFrameWaitMs)));
        const std::uint32_t sent = peer.camera().framesSent() - before;
        qCamStopCapture(handle);
        return {sent, framesCollected()};
    }

    GigEPeer peer;
    qCamHandle handle = nullptr;
    // The longest camera silence the library told while a single frame was awaited.
    std::uint32_t longestSilence = 0;
    int singleFrames = 0;
    std::string failures;
};

struct LateAnswers {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;  // 0: the type has none
    std::uint32_t ms;
};

void PrintTo(const LateAnswers& c, std::ostream* out)
{
    *out << c.label;
}

class LateCamera : public WireFrames, public ::testing::WithParamInterface<LateAnswers> {};

// A camera that answers every request late, as a loaded machine or a slow link makes it: every
// single frame comes whole. A Tolv-1 streams on once its stream start's request is sent, before
// its late answer comes, and the transport's ring cannot hold what it sends meanwhile.
TEST_P(LateCamera, EverySingleFrameComesWhole)
{
    const LateAnswers& c = GetParam();
    ASSERT_TRUE(open(c.type, c.binning));
    // The camera has sent a frame at these settings before it turns late, as a live view runs
    // before a snapshot: the simulated camera renders its image at new settings before it sends,
    // which a loaded machine can stretch past the library's three stream starts, as no camera
    // takes that long.
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return wholeSingleFrame(); }, "a whole single frame at these settings",
                                         std::chrono::milliseconds(kFrameWaitMs)));
    // The camera's last eight answers come at once, as the transport's first wait of 100 ms
    // expects; from then on it answers late.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(qCamCommunicationTest(handle));
    peer.camera().delayReplies(c.ms);
    EXPECT_EQ(wholeSingleFrames(10), 10) << "single frames of 10 that came whole" << failures;
}

INSTANTIATE_TEST_SUITE_P(Relay, LateCamera,
                         ::testing::Values(LateAnswers{"Tolv-1 80 ms late", WireFrames::kTolv1, 0, 80},
                                           LateAnswers{"Tolv-1 120 ms late", WireFrames::kTolv1, 0, 120},
                                           LateAnswers{"Tolv-1 300 ms late", WireFrames::kTolv1, 0, 300},
                                           LateAnswers{"Gira-1 300 ms late", WireFrames::kGira1, 4, 300}),
                         [](const ::testing::TestParamInfo<LateAnswers>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

// A wire that loses 20 % of the control frames both ways: of 20 Tolv-1 single frames at most one
// ends without its frame, and the host sends few control frames for them: each start's requests
// and its rounds of settings, sent again while a request or its answer was lost, and a frame's
// missing packets asked for once a silence while the camera answers, never a request for each
// packet of a 1,271-packet frame every 100 ms.
TEST_F(WireFrames, LostControlFramesCostFewSingleFramesAndFewRequests)
{
    constexpr int kSingleFrames = 20;
    // Some 20 a single frame where every control frame passes; a round of settings of six
    // requests comes back whole one time in 14 where each request or its answer is lost one time
    // in three, and the rounds take 100 to 250 a single frame. Asking for every packet of a
    // Tolv-1's frame at each 100 ms of silence takes thousands.
    constexpr std::uint32_t kMostControlFrames = 400 * kSingleFrames;
    ASSERT_TRUE(open(kTolv1, 0));
    peer.relay().setFaults({0.20, 0.20, 0, {}});
    const std::uint32_t before = peer.relay().controlFromHost();
    EXPECT_GE(wholeSingleFrames(kSingleFrames), kSingleFrames - 1) << "single frames of 20 that came whole" << failures;
    const std::uint32_t sent = peer.relay().controlFromHost() - before;
    EXPECT_LE(sent, kMostControlFrames) << "control frames the host sent for 20 single frames";
    EXPECT_GT(peer.relay().lostToCamera() + peer.relay().lostToHost(), 20u) << "the relay lost too little to tell";
    std::cout << "control frames the host sent for " << kSingleFrames << " single frames: " << sent
              << "; the longest camera silence: " << longestSilence << " ms\n";
}

// A Gira-1 pausing 2.5 ms between its frames, whose wire loses 0.1 % of the data packets: a stop
// and a begin every 240 frames (3 s) cost no more of the frames the camera sends than the loss
// costs one capture that runs as long: of the frames the camera sent, the share the library
// collected with begins is within 5 % of the share without.
TEST_F(WireFrames, BeginsAtShortPausesCostNoFrames)
{
    constexpr std::uint32_t kSegment = 240;
    constexpr int kSegments = 3;
    ASSERT_TRUE(open(kGira1, 4));
    peer.camera().setStreamRate(250);
    peer.camera().setFramePause(std::chrono::microseconds(2500));
    GigERelay::Faults faults;
    faults.dataLost = 0.001;
    peer.relay().setFaults(faults);
    const Counts alone = liveUntilSent(kSegments * kSegment);
    Counts begun;
    std::string segments;
    for (int segment = 0; segment < kSegments; ++segment) {
        const Counts counts = liveUntilSent(kSegment);
        begun.sent += counts.sent;
        begun.collected += counts.collected;
        segments += " " + std::to_string(counts.collected) + " of " + std::to_string(counts.sent) + ";";
    }
    const double shareAlone = static_cast<double>(alone.collected) / alone.sent;
    const double shareBegun = static_cast<double>(begun.collected) / begun.sent;
    EXPECT_GE(shareBegun, shareAlone - 0.05) << "frames collected of those sent: " << begun.collected << " of "
                                             << begun.sent << " with begins, " << alone.collected << " of "
                                             << alone.sent << " without; each capture with begins:" << segments;
    EXPECT_GT(peer.relay().dataLost(), 0u) << "the relay lost no data packet";
    std::cout << "frames collected of those sent: " << begun.collected << " of " << begun.sent << " with begins, "
              << alone.collected << " of " << alone.sent << " without\n";
}

}  // namespace
}  // namespace qcam::testing
