// GigE cameras behind a wire that loses control frames or a camera that answers late, as a
// user's network and a busy camera behave: a relay between the simulated camera and the far
// end of the veth pair loses what the test asks for. Judged by counts of frames, never by the
// machine's speed.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <platform/Clock.h>
#include <qCam/OwnParameters.h>
#include <qCam/qCam.h>

#include "BoundedWait.h"
#include "CooledTestSupport.h"
#include "FoundByAScan.h"
#include "GigEPeer.h"
#include "LabelName.h"
#include "PlatformLogCapture.h"

namespace qcam::testing {
namespace {

constexpr std::uint32_t kGira1 = 0x80500;
constexpr std::uint32_t kTolv1 = 0x60100;
// Far beyond what a frame takes on a loaded machine: a bound on a hang, not on speed.
constexpr int kFrameWaitMs = 60000;
// The transport's wait for an answer, before the camera answered late.
constexpr std::int64_t kReplyWaitMs = 100;

// From its making on, the library's clock runs a hundred times slower than the real one, until
// it goes: a machine that holds a thread of the library up for a second moves that clock by
// 10 ms, so a call timed on it is judged by the library's own waits, not by the machine's speed.
// The camera pulled out: nothing passes the relay either way.
GigERelay::Faults pulledOut()
{
    GigERelay::Faults faults;
    faults.pulled = true;
    return faults;
}

class SlowLibraryClock {
public:
    static constexpr std::uint64_t kSlowdown = 100;

    SlowLibraryClock()
    {
        const std::uint64_t from = platform::monotonicMs();
        const auto since = std::chrono::steady_clock::now();
        previous = platform::setClockFunction([from, since] {
            const auto real = std::chrono::steady_clock::now() - since;
            return from + static_cast<std::uint64_t>(
                              std::chrono::duration_cast<std::chrono::milliseconds>(real).count()) / kSlowdown;
        });
    }
    ~SlowLibraryClock() { platform::setClockFunction(std::move(previous)); }
    SlowLibraryClock(const SlowLibraryClock&) = delete;
    SlowLibraryClock& operator=(const SlowLibraryClock&) = delete;

private:
    platform::ClockFunction previous;
};

// How long a call took on the library's clock, slowed for the call.
template <typename Call>
std::int64_t libraryMsOf(Call call)
{
    const SlowLibraryClock slow;
    const std::uint32_t before = platform::tickCount();
    call();
    return static_cast<std::int64_t>(platform::tickCount() - before);
}

class UnreliableWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "GigE wire tests skipped: " << reason;
    }
    void TearDown() override { qCamUninit(); }

    // A camera behind the relay, opened through qCamInit, with raw frames at the exposure
    // and binning (0: none); a Gira-1 binned 4 x 4 gives 640 x 480 raw samples.
    ::testing::AssertionResult open(std::uint32_t type = kGira1, std::uint8_t binning = 4, double exposure = 10)
    {
        if (!peer.startRelayed(type)) return ::testing::AssertionFailure() << peer.error();
        if (auto found = foundByAScan(handle); !found) return found;
        if ((binning != 0 && !qCamSetBinning(handle, binning, binning)) || !qCamSetRaw(handle, 1) ||
            !qCamSetExposure(handle, exposure))
            return ::testing::AssertionFailure() << "the camera took no settings";
        return ::testing::AssertionSuccess();
    }

    // The camera's image as its raw frames carry it, 8 bits a sample.
    bool isCameraImage(const Frame& frame) { return isImage(frame, peer.camera().idealImage()); }
    static bool isImage(const Frame& frame, const std::vector<std::uint16_t>& ideal)
    {
        if (frame.width != 640 || frame.height != 480 || frame.bitsPerPixel != 8) return false;
        for (std::uint32_t y = 0; y < frame.height; ++y)
            for (std::uint32_t x = 0; x < frame.width; ++x)
                if (frame.sample8(x, y) != ideal[std::size_t{y} * frame.width + x]) return false;
        return true;
    }

    // A single frame; false when the capture ended without one.
    bool singleFrame(Frame& frame)
    {
        if (!ovik::testing::waitUntil([&] { return qCamBeginCapture(handle, 0) != 0; }, "a single frame's capture"))
            return false;
        frame.bytes.resize(qCamGetFrameBufferSize(handle));
        const auto taken = [&] {
            return qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel) != 0;
        };
        bool over = false;
        std::uint32_t silence = 0;
        const bool ended = ovik::testing::waitUntil(
            [&] { return taken() || (over = qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &silence) != 0); },
            "the single frame's capture ending", std::chrono::milliseconds(kFrameWaitMs));
        return ended && (!over || taken());
    }

    // The camera's last eight answers come at once, as the transport's wait of 100 ms expects;
    // from then on it answers `ms` late.
    void answerLate(std::uint32_t ms)
    {
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(qCamCommunicationTest(handle));
        peer.camera().delayReplies(ms);
    }

    // Begins and stops live capture, `begins` times; the begins that showed no frame.
    int beginsWithoutFrames(int begins)
    {
        int without = 0;
        for (int begin = 0; begin < begins; ++begin) {
            EXPECT_TRUE(ovik::testing::waitUntil([&] { return qCamBeginCapture(handle, 1) != 0; }, "live capture"));
            Frame frame;
            if (!waitForFrame(handle, frame, kFrameWaitMs) || !isCameraImage(frame)) ++without;
            qCamStopCapture(handle);
        }
        return without;
    }

    GigEPeer peer;
    qCamHandle handle = nullptr;
};

struct ControlLoss {
    const char* label;
    double toCamera;  // share of the host's control frames lost
    double toHost;    // share of the camera's answers lost
};

void PrintTo(const ControlLoss& c, std::ostream* out)
{
    *out << c.label;
}

class LostControlFrames : public UnreliableWire, public ::testing::WithParamInterface<ControlLoss> {};

// A lost request or answer costs the settings a round sent again, not the frame: of 40 single
// frames at most one ends without its frame, and every live begin shows frames, each the
// camera's image at the settings asked. A single frame is handed on with what it holds after
// 100 ms of silence, which only the camera's sender and the wire, held up by the machine's
// load as they tell, may make: a frame that is not the camera's image must have come after one.
TEST_P(LostControlFrames, CostNoFrames)
{
    constexpr std::chrono::milliseconds kSilence{100};
    const ControlLoss& c = GetParam();
    ASSERT_TRUE(open());
    peer.relay().setFaults({c.toCamera, c.toHost, 0, {}});
    int missing = 0;
    for (int i = 0; i < 40; ++i) {
        peer.camera().takeSingleFramePauses();
        peer.relay().takeLongestHold();
        Frame frame;
        if (!singleFrame(frame)) {
            ++missing;
            continue;
        }
        if (isCameraImage(frame)) continue;
        std::chrono::milliseconds cameraPause{0};
        for (const auto& pause : peer.camera().takeSingleFramePauses()) cameraPause = std::max(cameraPause, pause.length);
        const std::chrono::milliseconds wireHold = peer.relay().takeLongestHold();
        EXPECT_GE((cameraPause + wireHold).count(), kSilence.count())
            << "single frame " << i << " is not the camera's image, though the camera paused at most "
            << cameraPause.count() << " ms and the wire held a packet at most " << wireHold.count() << " ms";
    }
    EXPECT_LE(missing, 1) << "single frames that ended without a frame, of 40";
    EXPECT_EQ(beginsWithoutFrames(10), 0) << "live begins of 10 that showed no frame";
    EXPECT_GT(peer.relay().lostToCamera() + peer.relay().lostToHost(), 20u) << "the relay lost too little to tell";
}

INSTANTIATE_TEST_SUITE_P(Relay, LostControlFrames,
                         ::testing::Values(ControlLoss{"10 % of the control frames lost both ways", 0.10, 0.10},
                                           ControlLoss{"20 % of the answers lost", 0.0, 0.20}),
                         [](const ::testing::TestParamInfo<ControlLoss>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

// A camera that answers every request later than the 100 ms the transport first waits is
// waited for longer once it has answered late: every begin shows frames and every single frame
// comes, and the log says once how late it answers.
TEST_F(UnreliableWire, ACameraThatAnswersLateIsStillArmed)
{
    ASSERT_TRUE(open());
    ovik::testing::PlatformLogCapture log("qGigE: the camera answered");
    peer.camera().delayReplies(120);
    EXPECT_EQ(beginsWithoutFrames(5), 0) << "live begins of 5 that showed no frame";
    for (int i = 0; i < 10; ++i) {
        Frame frame;
        ASSERT_TRUE(singleFrame(frame)) << "single frame " << i << " of 10 ended without a frame";
        EXPECT_TRUE(isCameraImage(frame)) << "single frame " << i << " is not the camera's image";
    }
    const std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), 1u) << "one line for a camera that answers late";
    EXPECT_NE(lines[0].find(" ms after it was sent; its answers are awaited up to "), std::string::npos) << lines[0];
}

// A camera answering 150 ms late leaves a read's wait of 100 ms unanswered: its answer still
// belongs to that read, and the read of another block right after it returns that block's own
// bytes or fails. The log tells how late the camera answered the request it answered, before
// the second read returned.
TEST_F(UnreliableWire, AReadTakesOnlyItsOwnAnswer)
{
    ASSERT_TRUE(open());
    std::vector<std::uint8_t> first(16), second(16);
    for (std::uint8_t i = 0; i < 16; ++i) {
        first[i] = static_cast<std::uint8_t>(0x30 + i);
        second[i] = static_cast<std::uint8_t>(0x90 + i);
    }
    peer.camera().writeEeprom(0xA0, first);
    peer.camera().writeEeprom(0xC0, second);
    ovik::testing::PlatformLogCapture log("qGigE: the camera answered a request ");
    answerLate(150);
    std::vector<std::uint8_t> read(16, 0);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_FALSE(qCamEepromRead(handle, 0xA0, read.data(), 16)) << "the camera's answer 150 ms late came within the wait";
    if (qCamEepromRead(handle, 0xC0, read.data(), 16)) {
        EXPECT_EQ(read, second) << "the read of 0xC0 took another answer";
    }
    const auto returnedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    std::vector<std::string> lines;
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return !(lines = log.take()).empty(); }, "the late answer logged"));
    const std::int64_t lateness = std::stoll(lines[0].substr(std::string("qGigE: the camera answered a request ").size()));
    EXPECT_GE(lateness, 150) << lines[0];
    EXPECT_LE(lateness, returnedMs + 1) << lines[0] << ": later than the reads took, " << returnedMs << " ms";
}

// A write whose request the wire lost, right after one whose answer comes late, fails: the
// late answer is the first write's, and the camera keeps what it held.
TEST_F(UnreliableWire, AWriteWhoseRequestWasLostFails)
{
    ASSERT_TRUE(open());
    const std::vector<std::uint8_t> held(16, 0x21);
    std::vector<std::uint8_t> first(16, 0x5A), lost(16, 0x6B);
    peer.camera().writeEeprom(0xC0, held);
    answerLate(150);
    ASSERT_FALSE(qCamEepromWrite(handle, 0xA0, first.data(), 16)) << "the camera's answer 150 ms late came within the wait";
    peer.relay().setFaults({1.0, 0, 0, {}});
    EXPECT_FALSE(qCamEepromWrite(handle, 0xC0, lost.data(), 16)) << "a write whose request was lost was reported done";
    peer.relay().setFaults({});
    peer.camera().delayReplies(0);
    std::vector<std::uint8_t> read(16, 0);
    ASSERT_TRUE(qCamEepromRead(handle, 0xC0, read.data(), 16));
    EXPECT_EQ(read, held) << "the lost write reached the camera";
}

struct SilentCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;       // 0: the type has none
    std::uint8_t firstSetting;  // the opcode of the first setting a begin sends after the identify
};

void PrintTo(const SilentCase& c, std::ostream* out)
{
    *out << c.label;
}

// A camera pulled out, or switched off, after it once answered a request 450 ms late: the
// transport then waits about 900 ms for each answer. A stop or a close ends that wait, and the
// rounds of settings, at once: no identify request goes out after its call, the camera is told
// to stop its stream, and the call returns within two of the transport's 100 ms waits (the
// second road's stream stop is a request of its own), far below the 900 ms waits, one after
// another, of a stop that waited for the camera. The calls are timed on the library's clock,
// slowed for each call.
class SilentCamera : public UnreliableWire, public ::testing::WithParamInterface<SilentCase> {
protected:
    static constexpr std::int64_t kStopBoundMs = 2 * kReplyWaitMs;

    // A live capture whose camera, once its frames came, answered a request 450 ms late.
    void liveAfterALateAnswer()
    {
        const SilentCase& c = GetParam();
        ASSERT_TRUE(open(c.type, c.binning));
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame, kFrameWaitMs));
        const std::uint32_t answered = peer.relay().answersToHost(0xFF);
        peer.camera().delayReplies(450);
        qCamCommunicationTest(handle);
        ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().answersToHost(0xFF) > answered; },
                                             "the late answer"));
        peer.camera().delayReplies(0);
    }
    // Returns once the host has sent one more request of the opcode than `before`.
    void awaitRequest(std::uint8_t opcode, std::uint32_t before)
    {
        ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().requestsFromHost(opcode) > before; },
                                             "a request to the silent camera"));
    }
    // Begins live capture and returns once its reader waits for the camera's identification.
    void beginUnanswered()
    {
        const std::uint32_t before = peer.relay().requestsFromHost(0xFF);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        awaitRequest(0xFF, before);
    }
    // Stops (or closes) the capture: how long the call took on the library's clock.
    template <typename Stop>
    std::int64_t libraryMsOfStop(Stop stop)
    {
        const std::uint32_t identifies = peer.relay().requestsFromHost(0xFF);
        const auto called = std::chrono::steady_clock::now();
        const std::int64_t took = libraryMsOf(stop);
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().lastResetFromHost() >= called; },
                                             "the stop's stream reset"));
        EXPECT_EQ(peer.relay().requestsFromHost(0xFF), identifies) << "identify requests sent after the stop's call";
        return took;
    }
};

TEST_P(SilentCamera, PulledOutItStopsAndClosesAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(liveAfterALateAnswer());
    const std::uint32_t identified = peer.relay().requestsFromHost(0xFF);
    peer.relay().setFaults(pulledOut());
    ASSERT_NO_FATAL_FAILURE(awaitRequest(0xFF, identified));
    EXPECT_LE(libraryMsOfStop([&] { qCamStopCapture(handle); }), kStopBoundMs) << "the live capture's stop";
    ASSERT_NO_FATAL_FAILURE(beginUnanswered());
    EXPECT_LE(libraryMsOfStop([&] { qCamStopCapture(handle); }), kStopBoundMs) << "a begin's stop";
    ASSERT_NO_FATAL_FAILURE(beginUnanswered());
    EXPECT_LE(libraryMsOfStop([&] { qCamUninit(); }), kStopBoundMs) << "the close";
}

// The camera answers a begin's identify request and is switched off as its first setting
// reaches it.
TEST_P(SilentCamera, SwitchedOffAmidABeginsSettingsItStopsAndClosesAtOnce)
{
    const SilentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(liveAfterALateAnswer());
    qCamStopCapture(handle);
    peer.camera().restartOnRequest(c.firstSetting, std::chrono::minutes(1));
    const std::uint32_t before = peer.relay().requestsFromHost(c.firstSetting);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_NO_FATAL_FAILURE(awaitRequest(c.firstSetting, before));
    EXPECT_LE(libraryMsOfStop([&] { qCamStopCapture(handle); }), kStopBoundMs) << "the begin's stop";
    ASSERT_NO_FATAL_FAILURE(beginUnanswered());
    EXPECT_LE(libraryMsOfStop([&] { qCamUninit(); }), kStopBoundMs) << "the close";
}

INSTANTIATE_TEST_SUITE_P(Relay, SilentCamera,
                         ::testing::Values(SilentCase{"Gira-1, first road", kGira1, 4, 0x10},
                                           SilentCase{"Tolv-1, second road", kTolv1, 0, 0x61}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

// A 0x60800 regulates its cooler on a thread of the library's, reading its temperature every
// second; stopping the cooling turns its cooler off. Pulled out after it answered one reading
// 450 ms late, its readings wait about 900 ms each: stopping the cooling ends that wait at once,
// within two of the 100 ms waits on the library's clock, slowed for the call.
TEST_F(UnreliableWire, APulledCamerasCoolingStopsAtOnce)
{
    constexpr std::uint8_t kTemperature = 0xE1;
    constexpr std::int64_t kStopBoundMs = 2 * kReplyWaitMs;
    ASSERT_TRUE(open(0x60800, 0));
    ASSERT_TRUE(qCamBeginCooling(handle));
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.camera().coolerDrive() > 0; }, "the cooler on"));
    qCamStopCooling(handle);
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return peer.camera().coolerDrive() == 0; }, "the cooler off"))
        << "a camera that answers has its cooler turned off";
    ASSERT_TRUE(qCamBeginCooling(handle));
    const auto requested = [&] { return peer.relay().requestsFromHost(kTemperature); };
    const auto awaitReading = [&](std::uint32_t before) {
        return ovik::testing::waitUntil([&] { return requested() > before; }, "a temperature reading");
    };
    ASSERT_TRUE(awaitReading(0));
    peer.camera().delayReplies(450);
    const std::uint32_t answered = peer.relay().answersToHost(kTemperature);
    ASSERT_TRUE(awaitReading(requested()));
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.relay().answersToHost(kTemperature) > answered; },
                                         "the late answer"));
    peer.camera().delayReplies(0);
    peer.relay().setFaults(pulledOut());
    ASSERT_TRUE(awaitReading(requested()));
    EXPECT_LE(libraryMsOf([&] { qCamStopCooling(handle); }), kStopBoundMs) << "the cooling's stop";
}

struct StaleBurst {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;  // 0: the type has none
    bool armedPerFrame;    // each frame is a stream start of its own
};

void PrintTo(const StaleBurst& c, std::ostream* out)
{
    *out << c.label;
}

class StalePackets : public UnreliableWire, public ::testing::WithParamInterface<StaleBurst> {};

// After every stream reset, 50 packets the camera sent before it arrive 300 ms late, numbered
// far ahead of the stream that began at 0, with an older picture's samples. The collection
// keeps to the camera's own numbering: of the 10 frames the camera sends after each burst, at
// most three more are not handed on than of the 10 it sends next (the frame the burst came
// amid, one more, and one the begin drops that a loaded machine may start late), and no frame
// handed on holds a stale packet. A camera armed for each frame gets the tail of the frame
// before after each of its frames: no frame is mixed.
//
// The client is handed the newest frame, so a loaded machine that holds the test's thread or
// the library's up loses frames by itself; the 10 frames after a burst are judged beside the
// 10 after them, summed over the bursts.
TEST_P(StalePackets, CostFewFramesAndMixIntoNone)
{
    constexpr int kBursts = 5;
    constexpr std::uint32_t kFramesAfterBurst = 10;
    const StaleBurst& c = GetParam();
    ASSERT_TRUE(open(c.type, c.binning, 100));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame first;
    ASSERT_TRUE(waitForFrame(handle, first, kFrameWaitMs)) << "no frame before the bursts";
    const std::size_t frameBytes = first.stride() * first.height;
    Frame frame;
    frame.bytes.resize(qCamGetFrameBufferSize(handle));
    int damaged = 0;
    // A frame handed on since the last look; counts it damaged unless it is the first one's.
    const auto take = [&] {
        if (!qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel)) return false;
        if (frame.width != first.width || frame.height != first.height ||
            !std::equal(first.bytes.begin(), first.bytes.begin() + frameBytes, frame.bytes.begin()))
            ++damaged;
        return true;
    };
    peer.relay().setFaults({0, 0, 50, std::chrono::milliseconds(300)});
    std::uint32_t takenAfterBursts = 0;
    std::uint32_t takenLater = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        SCOPED_TRACE("burst " + std::to_string(burst));
        // The stop resets the stream: the burst of what came before it arrives after the begin.
        const std::uint32_t delivered = peer.relay().staleDelivered();
        qCamStopCapture(handle);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        ASSERT_TRUE(ovik::testing::waitUntil(
            [&] {
                take();
                return peer.relay().staleDelivered() > delivered;
            },
            "a stale burst", std::chrono::milliseconds(kFrameWaitMs)));
        const std::uint32_t sentAtBurst = peer.camera().framesSent();
        // Frames handed on until the camera has sent `frames` more since the burst.
        const auto takeUntilSent = [&](std::uint32_t frames) {
            std::uint32_t taken = 0;
            const bool sent = ovik::testing::waitUntil(
                [&] {
                    if (take()) ++taken;
                    return peer.camera().framesSent() >= sentAtBurst + frames;
                },
                "the camera's frames after a stale burst", std::chrono::milliseconds(kFrameWaitMs));
            EXPECT_TRUE(sent);
            return taken;
        };
        takenAfterBursts += takeUntilSent(kFramesAfterBurst);
        takenLater += takeUntilSent(2 * kFramesAfterBurst);
    }
    if (!c.armedPerFrame) {
        EXPECT_GE(takenAfterBursts + 3 * kBursts, takenLater)
            << "frames handed on of the 10 after each burst, beside those of the 10 after them";
    }
    EXPECT_EQ(damaged, 0) << "frames handed on that hold packets of another picture";
    qCamStopCapture(handle);
}

// Ten stops, each followed by a begin at another exposure; the last 800 packets the camera sent
// before each stop (eleven frames and more) arrive 300 ms into the begin's stream (after the
// setup of a begin, which may take longer than that), numbered where the capture before reached,
// far ahead of the begin's own stream, their samples those of an older picture. The begin knows
// how far the capture before reached, and follows no run ahead into those numbers that ends
// before the camera's silence has passed. Judged by the frames the camera sent in the begins'
// captures and those the library collected: none more (a frame of the burst would be one), and
// at most two fewer a begin (the frame the stop cut off, and one the burst came amid), where a
// collection that followed the burst loses the camera's frames until it comes back; and no
// frame of another picture is handed on after one of the begin's own. The camera leaves a
// loaded machine room to take its frames: at 125 Mbit/s and 100 ms of exposure, the kernel's
// buffer and the transport's ring hold some three seconds of its stream.
TEST_F(UnreliableWire, ABeginHandsOnNoFrameOfTheCaptureBefore)
{
    constexpr int kBegins = 10;
    constexpr std::uint32_t kStalePackets = 800;
    constexpr std::uint32_t kFramesAfterBurst = 15;
    constexpr std::uint32_t kFramesLostByABegin = 2;
    constexpr double kExposures[] = {100, 140};
    ASSERT_TRUE(open(kGira1, 4, kExposures[0]));
    peer.camera().setStreamRate(125);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame, kFrameWaitMs)) << "no frame before the begins";
    // The capture before the first stop sends as many packets as the others, more than the
    // burst holds.
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return peer.camera().framesSent() >= 20; },
                                         "20 frames of the first capture", std::chrono::milliseconds(kFrameWaitMs)));
    peer.relay().setFaults({0, 0, kStalePackets, std::chrono::milliseconds(300), true});
    int foreign = 0, foreignAfterOwn = 0;
    // The frames the camera sent in the begins' captures, up to each stop and by its end, and
    // those the library collected, each capture counted once it stopped. What the camera sends
    // while the stop is under way, which a loaded machine makes longer, is not the capture's to
    // collect, but it may collect a frame that ends then.
    std::uint32_t sentUpToStops = 0, sentByStopsEnds = 0, collected = 0, sentBefore = 0;
    const auto stopBegin = [&](int begin) {
        const std::uint32_t sentAtStop = peer.camera().framesSent();
        qCamStopCapture(handle);
        if (begin == 0) return;
        std::uint32_t frames = 0;
        ASSERT_EQ(qCamGetParam(handle, QCAM_PARAM_FRAMES_COLLECTED, &frames), 0);
        collected += frames;
        sentUpToStops += sentAtStop - sentBefore;
        sentByStopsEnds += peer.camera().framesSent() - sentBefore;
    };
    for (int begin = 1; begin <= kBegins; ++begin) {
        SCOPED_TRACE("begin " + std::to_string(begin));
        const std::uint32_t delivered = peer.relay().staleDelivered();
        stopBegin(begin - 1);
        ASSERT_TRUE(qCamSetExposure(handle, kExposures[begin % 2]));
        sentBefore = peer.camera().framesSent();
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        // The camera streams at the begin's settings once a frame came.
        ASSERT_TRUE(waitForFrame(handle, frame, kFrameWaitMs)) << "no frame after the begin";
        const std::vector<std::uint16_t> own = peer.camera().idealImage();
        bool ownSeen = false;
        const auto judge = [&] {
            if (isImage(frame, own)) {
                ownSeen = true;
                return;
            }
            ++foreign;
            if (ownSeen) ++foreignAfterOwn;
        };
        judge();
        const auto take = [&] {
            if (qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel)) judge();
        };
        ASSERT_TRUE(ovik::testing::waitUntil(
            [&] {
                take();
                return peer.relay().staleDelivered() >= delivered + kStalePackets;
            },
            "the capture before's stale burst", std::chrono::milliseconds(kFrameWaitMs)));
        const std::uint32_t sentAtBurst = peer.camera().framesSent();
        EXPECT_TRUE(ovik::testing::waitUntil(
            [&] {
                take();
                return peer.camera().framesSent() >= sentAtBurst + kFramesAfterBurst;
            },
            "the camera's frames after a stale burst", std::chrono::milliseconds(kFrameWaitMs)));
    }
    stopBegin(kBegins);
    EXPECT_LE(collected, sentByStopsEnds)
        << "frames the library collected in the begins' captures, of those the camera sent";
    EXPECT_GE(collected + kFramesLostByABegin * kBegins, sentUpToStops)
        << "frames the library collected in the begins' captures, of those the camera sent before each stop";
    EXPECT_EQ(foreignAfterOwn, 0) << "frames of another picture handed on after one of the begin's own (" << foreign
                                  << " in all)";
}

INSTANTIATE_TEST_SUITE_P(Relay, StalePackets,
                         ::testing::Values(StaleBurst{"Gira-1, first road", kGira1, 4, false},
                                           StaleBurst{"Tolv-1, second road", kTolv1, 0, false},
                                           StaleBurst{"0x60800, armed per frame", 0x60800, 0, true}),
                         [](const ::testing::TestParamInfo<StaleBurst>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

}  // namespace
}  // namespace qcam::testing
