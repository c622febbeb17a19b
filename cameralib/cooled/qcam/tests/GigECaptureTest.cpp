// GigE cameras on a real wire: a simulated camera on the far end of a veth pair.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <platform/Clock.h>

#include <qCam/CooledProtocol.h>
#include <qCam/OwnParameters.h>
#include <qCam/qCam.h>
#include <qGigE/qGigE.h>
#include <qImg/qImg.h>

#include "CooledTestSupport.h"
#include "FoundByAScan.h"
#include "GigEPeer.h"
#include "LabelName.h"
#include "PlatformLogCapture.h"

namespace qcam::testing {
namespace {

using Ideal = std::vector<std::uint16_t>;

class GigE : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "GigE wire tests skipped: " << reason;
    }
    void TearDown() override { qCamUninit(); }

    // A camera of the type on the wire, opened through qCamInit.
    ::testing::AssertionResult start(std::uint32_t type, double speedUp = 1.0)
    {
        if (!peer.start(type, speedUp)) return ::testing::AssertionFailure() << peer.error();
        return foundByAScan(handle);
    }

    GigEPeer peer;
    qCamHandle handle = nullptr;
};

TEST_F(GigE, TheCameraIsIdentifiedAndItsEepromReadInFrames)
{
    ASSERT_TRUE(start(0x80500));
    EXPECT_EQ(qCamGetCamType(handle), 0x80500u);
    // The open step read the EEPROM: 0xA6 with address and length, within one frame.
    bool readSignature = false;
    for (const auto& request : peer.camera().requests())
        if (request[0] == 0xA6 && request[1] == 0x30) readSignature = request[2] == 16;
    EXPECT_TRUE(readSignature);
    uint8_t block[49] = {};
    EXPECT_TRUE(qCamEepromRead(handle, 0x10, block, 49));
    EXPECT_FALSE(qCamEepromRead(handle, 0x10, block, 50));  // more than a frame carries
    EXPECT_TRUE(qCamCommunicationTest(handle));
}

// The unchecked request writes the reply over the caller's data within the length the
// caller gave; a longer, zero-padded request takes more of the reply.
TEST_F(GigE, TheUncheckedRequestWritesTheReplyWithinTheCallersLength)
{
    ASSERT_TRUE(start(0x80500));
    constexpr std::uint8_t kUntouched = 0xEE;
    for (const int length : {3, 50}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> data(length + 8, kUntouched);
        std::fill_n(data.begin(), length, 0);
        data[0] = 0xFF;  // identify: the type string comes in reply bytes 1 to 16
        ASSERT_TRUE(qCamGigESendUncheckedRequest(handle, 1, 0x8886, data.data(), length));
        const std::string typeString = "Gira-Series";
        for (int i = 1; i < length; ++i)
            EXPECT_EQ(data[i], i <= int(typeString.size()) ? std::uint8_t(typeString[i - 1]) : 0) << "byte " << i;
        for (std::size_t i = length; i < data.size(); ++i) ASSERT_EQ(data[i], kUntouched) << "byte " << i;
    }
    std::vector<std::uint8_t> tooLong(51, 0);
    EXPECT_FALSE(qCamGigESendUncheckedRequest(handle, 1, 0x8886, tooLong.data(), 51)) << "more than a frame carries";
}

TEST_F(GigE, LiveFramesOfAFirstRoadCameraEqualItsSensorImage)
{
    ASSERT_TRUE(start(0x80500));
    ASSERT_TRUE(qCamSetBinning(handle, 4, 4));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, 640, 480, frame));
    EXPECT_EQ(peer.camera().registerValue(0x22), 0x33u);
    const Ideal ideal = peer.camera().idealImage();
    for (std::uint32_t y = 0; y < 480; y += 3)
        for (std::uint32_t x = 0; x < 640; x += 5)
            ASSERT_EQ(frame.sample8(x, y), ideal[y * 640 + x]) << "at " << x << "," << y;
    qCamStopCapture(handle);
}

TEST_F(GigE, DuplicatedPacketsCannotCompleteAFrameThatLostOne)
{
    ASSERT_TRUE(start(0x80500));
    ASSERT_TRUE(qCamSetBinning(handle, 4, 4));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, 640, 480, frame));
    peer.camera().duplicatePackets({3, 4});
    peer.camera().losePackets({10});
    // The frame that lost a packet never shows; every frame handed out is whole.
    const Ideal ideal = peer.camera().idealImage();
    const std::uint32_t sent = peer.camera().framesSent();
    while (peer.camera().framesSent() < sent + 4) {
        if (!qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (std::uint32_t y = 0; y < 480; y += 11)
            for (std::uint32_t x = 0; x < 640; x += 13) ASSERT_EQ(frame.sample8(x, y), ideal[y * 640 + x]);
    }
    qCamStopCapture(handle);
}

// The first road's live frames at 640 x 480, 8 bits and raw: 75 packets a frame.
constexpr std::uint32_t kWidth = 640, kHeight = 480;

void startFirstRoad(qCamHandle handle, bool live)
{
    ASSERT_TRUE(qCamSetBinning(handle, 4, 4));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, live ? 1 : 0));
}

// Where a frame differs from the camera's image of `width` x `height` samples of 8 or 16
// bits ("" where it does not).
std::string differenceFrom(const Frame& frame, const Ideal& ideal, std::uint32_t width = kWidth,
                           std::uint32_t height = kHeight)
{
    if (frame.width != width || frame.height != height)
        return "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t sample = frame.bitsPerPixel == 16 ? frame.sample16(x, y) : frame.sample8(x, y);
            const std::uint32_t expected = ideal[std::size_t{y} * width + x];
            if (sample != expected)
                return "sample " + std::to_string(sample) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       " where the camera has " + std::to_string(expected);
        }
    return "";
}

// The next `count` frames handed out each equal the camera's image (of its programming once
// a frame came: the reader sends the settings when capture begins).
void expectWholeFrames(qCamHandle handle, const outside::cooled::SimulatedGigECamera& camera, int count)
{
    Ideal ideal;
    for (int i = 0; i < count; ++i) {
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame)) << "frame " << i;
        if (ideal.empty()) ideal = camera.idealImage();
        ASSERT_EQ(differenceFrom(frame, ideal), "") << "frame " << i;
    }
}

// After the reset-stream request the camera numbers its packets from 0: when the first
// packet after each start is lost, the frame it began is dropped and the frames after it
// are whole.
TEST_F(GigE, FirstRoadFramesAreWholeAfterEachStartLostItsFirstPacket)
{
    ASSERT_TRUE(start(0x80500));
    peer.camera().losePacketsAfterEachReset({0});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("start " + std::to_string(round + 1));
        const std::uint32_t withheld = peer.camera().packetsWithheld();
        startFirstRoad(handle, true);
        expectWholeFrames(handle, peer.camera(), 3);
        EXPECT_GT(peer.camera().packetsWithheld(), withheld) << "the start's first packet was sent";
        qCamStopCapture(handle);
    }
}

struct Injection {
    const char* label;
    std::vector<std::int64_t> offsets;  // of the packets' numbers from the camera's next
    bool cameraContent;                 // the camera's own packets sent again, or junk
};

void PrintTo(const Injection& c, std::ostream* out)
{
    *out << c.label;
}

class FirstRoadInjection : public GigE, public ::testing::WithParamInterface<Injection> {};

// A second socket beside the camera sends packets once, in the middle of a live stream:
// they neither stop the stream nor move its frames off the camera's.
TEST_P(FirstRoadInjection, FramesStayWhole)
{
    const Injection& c = GetParam();
    constexpr std::uint32_t kPacketsPerFrame = kWidth * kHeight / 4096;
    ASSERT_TRUE(start(0x80500));
    startFirstRoad(handle, true);
    expectWholeFrames(handle, peer.camera(), 1);
    const Ideal ideal = peer.camera().idealImage();
    std::uint32_t next = peer.camera().nextPacketNumber();
    if (static_cast<std::uint32_t>(next + c.offsets[0]) % kPacketsPerFrame == 0) ++next;  // off the frame grid
    for (const std::int64_t offset : c.offsets) {
        const auto number = static_cast<std::uint32_t>(next + offset);
        std::vector<std::uint8_t> packet(4 + 4096, 0xEE);
        for (int i = 0; i < 4; ++i) packet[i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
        const std::size_t at = number % kPacketsPerFrame * 4096;
        if (c.cameraContent)
            for (std::size_t i = 0; i < 4096; ++i) packet[4 + i] = static_cast<std::uint8_t>(ideal[at + i]);
        ASSERT_TRUE(peer.inject(0x8887, packet, 4114));
    }
    expectWholeFrames(handle, peer.camera(), 5);
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(Packets, FirstRoadInjection,
                         ::testing::Values(Injection{"two camera packets 200 packets late", {-200, -199}, true},
                                           Injection{"a stray a million packets ahead", {1000000}, false}));

// A fault on the wire or in a camera streaming live, brought about by `bring`, which gives the
// exposure it asks for with it (0: none); `happened` tells from the camera that it came about.
struct StreamFault {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;  // 0: the type has none
    bool sensorImage;      // raw frames are the camera's image as it is (else prepared from it)
    std::function<double(qCamHandle, GigEPeer&)> bring;
    std::function<bool(const outside::cooled::SimulatedGigECamera&)> happened;
};

void PrintTo(const StreamFault& c, std::ostream* out)
{
    *out << c.label;
}

// Another station writes 16 data packets numbered one after the other just ahead of the
// camera's stream, as a stream of its own would come.
double secondSender(qCamHandle, GigEPeer& peer)
{
    const std::uint32_t first = peer.camera().nextPacketNumber() + 200;
    for (std::uint32_t number = first; number < first + 16; ++number) {
        std::vector<std::uint8_t> packet(4 + 4096, 0x5A);
        for (int i = 0; i < 4; ++i) packet[i] = static_cast<std::uint8_t>(number >> (24 - 8 * i));
        if (!peer.inject(0x8887, packet, 4114, GigEPeer::kOtherStation)) return -1;
    }
    return 0;
}

constexpr double kFaultExposure = 30;

std::vector<StreamFault> streamFaults()
{
    using Camera = outside::cooled::SimulatedGigECamera;
    const auto armLost = [](const Camera& camera) { return camera.armsLost() == 1; };
    const auto packetsWithheld = [](const Camera& camera) { return camera.packetsWithheld() > 0; };
    const auto always = [](const Camera&) { return true; };
    const auto loseArmAtExposure = [](qCamHandle handle, GigEPeer& peer) {
        peer.camera().loseArms(1);
        return qCamSetExposure(handle, kFaultExposure) ? kFaultExposure : -1;
    };
    const auto sendPastRestart = [](qCamHandle handle, GigEPeer& peer) {
        peer.camera().keepSendingPastStop(std::chrono::milliseconds(10));
        return qCamSetExposure(handle, kFaultExposure) ? kFaultExposure : -1;
    };
    const auto loseFrame = [](qCamHandle, GigEPeer& peer) {
        peer.camera().loseNextFrame();
        return 0.0;
    };
    const auto loseArm = [](qCamHandle, GigEPeer& peer) {
        peer.camera().loseArms(1);
        return 0.0;
    };
    const auto renumber = [](qCamHandle, GigEPeer& peer) {
        peer.camera().renumberAtNextFrame();
        return 0.0;
    };
    return {
        {"Gira-1: the arm after an exposure change lost", 0x80500, 4, true, loseArmAtExposure, armLost},
        {"Gira-1: a frame lost whole", 0x80500, 4, true, loseFrame, packetsWithheld},
        {"Gira-1: the camera sends 10 ms past a restart", 0x80500, 4, true, sendPastRestart, always},
        {"Gira-1: a second sender on the wire", 0x80500, 4, true, secondSender, always},
        {"Gira-1: the camera renumbers by itself", 0x80500, 4, true, renumber, always},
        {"Mirra-S1: an arm lost", 0x60800, 1, true, loseArm, armLost},
        {"Mirra-S1: a frame lost whole", 0x60800, 1, true, loseFrame, packetsWithheld},
        {"Tolv-1: the camera sends 10 ms past a restart", 0x60100, 0, false, sendPastRestart, always},
        {"Tolv-1: a second sender on the wire", 0x60100, 0, false, secondSender, always},
        {"Tolv-1: the camera renumbers by itself", 0x60100, 0, false, renumber, always},
    };
}

// Frames of up to 18 MB, a few of them checked whole.
class StreamFaults : public GigE, public ::testing::WithParamInterface<StreamFault> {};

// After the fault every frame handed out is the camera's image: the one it showed before
// until, where the fault came with a setting, the first frame of the new one, and then that
// (the camera's image stands still, so a frame mixed of two is neither). Where raw frames are
// the image as it is, they are checked against it too. Frames keep coming.
TEST_P(StreamFaults, FramesStayTheCamerasAndKeepComing)
{
    constexpr int kFramesAfter = 4;
    constexpr int kMostFramesBefore = 10;
    const StreamFault& c = GetParam();
    ASSERT_TRUE(start(c.type));
    outside::cooled::SimulatedGigECamera& camera = peer.camera();
    if (c.binning != 0) {
        ASSERT_TRUE(qCamSetBinning(handle, c.binning, c.binning));
    }
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame)) << "no frame before the fault";
    const std::uint32_t width = camera.geometry().width, height = camera.geometry().height;
    if (c.sensorImage) {
        ASSERT_EQ(differenceFrom(frame, camera.idealImage(), width, height), "") << "before the fault";
    }
    const std::size_t frameBytes = frame.stride() * frame.height;
    std::vector<std::uint8_t> shown(frame.bytes.begin(), frame.bytes.begin() + frameBytes);

    const double asked = c.bring(handle, peer);
    ASSERT_GE(asked, 0) << "the fault could not be brought about";
    bool settingShown = asked == 0;
    int framesBefore = 0;
    for (int framesAfter = 0; framesAfter < kFramesAfter;) {
        ASSERT_TRUE(waitForFrame(handle, frame)) << "frames stopped after " << framesAfter;
        ASSERT_EQ(frame.stride() * frame.height, frameBytes) << "a frame of another size";
        if (std::equal(shown.begin(), shown.end(), frame.bytes.begin())) {
            if (settingShown) {
                ++framesAfter;
            } else {
                ASSERT_LT(++framesBefore, kMostFramesBefore) << "the camera's image before the setting goes on";
            }
            continue;
        }
        ASSERT_FALSE(settingShown) << "a frame that is not the camera's image, after " << framesAfter;
        // The first frame of the new setting: the camera exposes what was asked.
        EXPECT_NEAR(camera.exposureMs(), asked, 1.0);
        if (c.sensorImage) {
            ASSERT_EQ(differenceFrom(frame, camera.idealImage(), width, height), "") << "the first frame after";
        }
        shown.assign(frame.bytes.begin(), frame.bytes.begin() + frameBytes);
        settingShown = true;
        ++framesAfter;
    }
    EXPECT_TRUE(c.happened(camera)) << "the fault did not come about";
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(Faults, StreamFaults, ::testing::ValuesIn(streamFaults()),
                         [](const ::testing::TestParamInfo<StreamFault>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

struct CameraRestart {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;  // 0: the type has none
    bool sensorImage;      // raw frames are the camera's image as it is (else prepared from it)
    std::uint64_t rawBytes;         // of a live raw frame at the test's settings
    std::chrono::milliseconds off;  // how long the camera is off
    bool takesExposure = true;      // false: it streams at an exposure and gain of its own
    std::vector<std::uint32_t> lostAfterEachStart{};  // by the wire, of each stream start's first frame
};

void PrintTo(const CameraRestart& c, std::ostream* out)
{
    *out << c.label;
}

class CameraRestarts : public GigE, public ::testing::WithParamInterface<CameraRestart> {};

// The stream's start bound as the library sets it from the camera's exposure and readout: the
// exposure, the frame's readout and way over the wire (eight times its time at a gigabit a
// second, at least 500 ms, at the normal readout speed) and the camera's 100 ms of silence.
std::int64_t startBoundMs(double exposureMs, std::uint64_t rawBytes)
{
    const auto wireMs = static_cast<std::int64_t>(8 * static_cast<double>(rawBytes) / 125000.0);
    return static_cast<std::int64_t>(exposureMs) + std::max<std::int64_t>(500, wireMs) + 100;
}

// Once the client has a frame of the camera's stream since its last restart: the camera sent
// its first frame since then before the stream's start bound had passed twice after its first
// answer since then. Measured at the camera, whose sender no load holds off; the client's
// frame follows after its processing, which a loaded machine stretches without bound.
::testing::AssertionResult streamsAgainInTime(const outside::cooled::SimulatedGigECamera& camera,
                                             std::int64_t startBoundMs)
{
    if (auto streamed = eventually([&] { return camera.firstFrameSinceRestart().has_value(); },
                                   "the camera's first frame since its restart");
        !streamed)
        return streamed;
    const auto answered = camera.firstAnswerSinceRestart();
    if (!answered) return ::testing::AssertionFailure() << "the camera streamed before it answered";
    const auto afterAnswer = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 *camera.firstFrameSinceRestart() - answered->at)
                                 .count();
    if (afterAnswer < 2 * startBoundMs) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the camera's first frame came " << afterAnswer
                                         << " ms after its first answer; the stream's start bound is "
                                         << startBoundMs << " ms";
}

// The first frame handed out after those finished by now.
bool nextNewFrame(qCamHandle handle, Frame& frame)
{
    Frame older;
    older.bytes.resize(qCamGetFrameBufferSize(handle));
    while (qCamGetFrame(handle, older.bytes.data(), &older.width, &older.height, &older.bitsPerPixel)) {
    }
    return waitForFrame(handle, frame);
}

// A fresh camera takes the address in the middle of a live stream: the camera restarted (power
// cycled, or its port reset) and came back with its settings lost, unarmed and silent. The
// library starts the stream anew each time the stream's start bound passes without a packet,
// and arms the camera once it answers every setting: the camera streams again before that
// bound has passed twice after its first answer. Live frames come again, each the frame it
// gave before at the settings asked (the camera's image stands still; a frame of another
// window, exposure or gain differs); so they do after a stop and a begin, and after a begin
// when the camera restarted while capture was stopped.
TEST_P(CameraRestarts, LiveFramesComeAgainAtTheSettingsAsked)
{
    constexpr double kExposure = 50;
    constexpr std::uint8_t kGain = 30;
    constexpr int kFramesChecked = 3;
    const CameraRestart& c = GetParam();
    ASSERT_TRUE(start(c.type));
    outside::cooled::SimulatedGigECamera& camera = peer.camera();
    camera.losePacketsAfterEachReset(c.lostAfterEachStart);
    if (c.binning != 0) {
        ASSERT_TRUE(qCamSetBinning(handle, c.binning, c.binning));
    }
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamSetExposure(handle, kExposure));
    ASSERT_TRUE(qCamSetGain(handle, kGain));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame)) << "no frame before the restart";
    const double exposure = camera.exposureMs();
    if (c.takesExposure) {
        ASSERT_NEAR(exposure, kExposure, 1.0);
    }
    const int gain = camera.gain();
    if (c.sensorImage) {
        ASSERT_EQ(differenceFrom(frame, camera.idealImage()), "") << "before the restart";
    }
    const std::size_t frameBytes = frame.stride() * frame.height;
    const std::vector<std::uint8_t> shown(frame.bytes.begin(), frame.bytes.begin() + frameBytes);
    const auto isShown = [&](const Frame& taken) {
        return taken.width == frame.width && taken.height == frame.height &&
               std::equal(shown.begin(), shown.end(), taken.bytes.begin());
    };
    const auto expectShownFrames = [&](const char* when) {
        for (int i = 0; i < kFramesChecked; ++i) {
            Frame taken;
            ASSERT_TRUE(waitForFrame(handle, taken)) << when << ": no frame " << i;
            ASSERT_TRUE(isShown(taken)) << when << ": frame " << i << " is not the camera's image";
        }
        EXPECT_NEAR(camera.exposureMs(), exposure, 1.0) << when;
        EXPECT_EQ(camera.gain(), gain) << when;
    };

    const std::int64_t startBound = startBoundMs(kExposure, c.rawBytes);
    ovik::testing::PlatformLogCapture log("qCam: ");
    camera.restart(c.off);
    ASSERT_TRUE(eventually([&] { return camera.firstAnswerSinceRestart().has_value(); },
                           "the camera's first answer since its restart", std::chrono::seconds(60)));
    ASSERT_TRUE(nextNewFrame(handle, frame)) << "no frame after the restart";
    EXPECT_TRUE(streamsAgainInTime(camera, startBound));
    const std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), 1u) << "one line for the restart";
    // A camera armed per frame meets its silence at a start; the others amid their stream.
    const std::string bound = std::to_string(startBound) + " ms";
    EXPECT_EQ(lines[0], c.type == 0x60800
                            ? "qCam: no packet came within " + bound + " of the stream start; the stream starts anew"
                            : "qCam: the camera sent nothing for " + bound + "; the stream starts anew");
    EXPECT_TRUE(isShown(frame)) << "the first frame after the restart is not the camera's image";
    expectShownFrames("after the restart");

    qCamStopCapture(handle);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    expectShownFrames("after a stop and a begin");

    qCamStopCapture(handle);
    camera.restart(c.off);
    ASSERT_TRUE(eventually([&] { return camera.isOn(); }, "the camera on again"));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    expectShownFrames("after a begin with a camera that restarted while capture was stopped");
    qCamStopCapture(handle);
}

// Off for less than the camera's silence that the library waits for, or for longer, so that
// its starts anew meet a camera that is off.
constexpr std::chrono::milliseconds kShortOff{300}, kLongOff{2000};

// Raw frames of 8-bit samples (16-bit on 0x60800), with the head and tail of the type's frames.
INSTANTIATE_TEST_SUITE_P(Roads, CameraRestarts,
                         ::testing::Values(CameraRestart{"Gira-1, first road", 0x80500, 4, true, 640 * 480, kShortOff},
                                           CameraRestart{"Tolv-1, second road", 0x60100, 0, false,
                                                         4 + 2820 * 1846 + 292, kShortOff},
                                           CameraRestart{"Gira-1, off for 2 s", 0x80500, 4, true, 640 * 480, kLongOff},
                                           CameraRestart{"Gira-1, each start's first packet lost", 0x80500, 4, true,
                                                         640 * 480, kShortOff, true, {0}},
                                           CameraRestart{"0x60800, first road armed per frame", 0x60800, 0, false,
                                                         3584 * 2574 * 2 + 30720, kShortOff},
                                           CameraRestart{"Gira-2, streaming by itself", 0x81400, 0, false,
                                                         4 + 4352 * 3280 + 4092, kShortOff, false}),
                         [](const ::testing::TestParamInfo<CameraRestart>& info) {
                             return ovik::testing::labelName(info.param.label);
                         });

struct RestartInSettings {
    const char* label;
    std::uint32_t type;
    std::uint8_t binning;  // 0: the type has none
    std::uint8_t request;  // the first byte of the setting request that the restart takes
};

void PrintTo(const RestartInSettings& c, std::ostream* out)
{
    *out << c.label;
}

class RestartsInSettings : public GigE, public ::testing::WithParamInterface<RestartInSettings> {};

// The camera restarts as a setting of its start anew reaches it, and is on again before the
// other settings have gone: a stream armed then would run at the camera's power-on window and
// exposure. Frames come again at the settings asked.
TEST_P(RestartsInSettings, FramesComeAgainAtTheSettingsAsked)
{
    const RestartInSettings& c = GetParam();
    ASSERT_TRUE(start(c.type));
    outside::cooled::SimulatedGigECamera& camera = peer.camera();
    if (c.binning != 0) {
        ASSERT_TRUE(qCamSetBinning(handle, c.binning, c.binning));
    }
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamSetExposure(handle, 50));
    ASSERT_TRUE(qCamSetGain(handle, 30));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame)) << "no frame before the restarts";
    const double exposure = camera.exposureMs();
    const int gain = camera.gain();
    const std::vector<std::uint8_t> shown(frame.bytes.begin(), frame.bytes.begin() + frame.stride() * frame.height);

    camera.restartOnRequest(c.request, std::chrono::milliseconds(30));
    camera.restart(std::chrono::milliseconds(300));
    ASSERT_TRUE(eventually([&] { return camera.firstAnswerSinceRestart().has_value(); },
                           "the camera's first answer since its restarts", std::chrono::seconds(60)));
    ASSERT_TRUE(nextNewFrame(handle, frame)) << "no frame after the restarts";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitForFrame(handle, frame)) << "no frame " << i;
        ASSERT_TRUE(frame.stride() * frame.height == shown.size() &&
                    std::equal(shown.begin(), shown.end(), frame.bytes.begin()))
            << "frame " << i << " is not the camera's image: " << frame.width << " x " << frame.height;
    }
    EXPECT_NEAR(camera.exposureMs(), exposure, 1.0);
    EXPECT_EQ(camera.gain(), gain);
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RestartsInSettings,
    ::testing::Values(RestartInSettings{"Gira-1, at its window", 0x80500, 4, 0x10},
                      RestartInSettings{"Tolv-1, at its exposure", 0x60100, 0, 0x64},
                      RestartInSettings{"0x60800, at its setting block", 0x60800, 0, 0x12}),
    [](const ::testing::TestParamInfo<RestartInSettings>& info) { return ovik::testing::labelName(info.param.label); });

struct ThrowingReader {
    const char* label;
    std::uint32_t type;
    std::vector<std::uint16_t> stopFrames;  // ether types that tell the camera its stream ended
};

void PrintTo(const ThrowingReader& c, std::ostream* out)
{
    *out << c.label;
}

class ThrowingReaders : public GigE, public ::testing::WithParamInterface<ThrowingReader> {};

// A reader whose body throws (here its clock, once) still ends its stream: it tells the
// camera, which stops sending.
TEST_P(ThrowingReaders, StillEndTheirStream)
{
    const ThrowingReader& c = GetParam();
    ASSERT_TRUE(start(c.type));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame));
    peer.camera().clearReceived();
    // Only the capture's threads read the library's clock: the test's own waits do not.
    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<bool> thrown{false};
    const platform::ClockFunction previous = platform::setClockFunction([&]() -> std::uint64_t {
        if (std::this_thread::get_id() != testThread && !thrown.exchange(true))
            throw std::runtime_error("the clock failed");
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    });
    const bool threw = ovik::testing::waitUntil([&] { return thrown.load(); }, "the reader reading its clock");
    const auto told = [&] {
        const std::vector<std::uint16_t> types = peer.camera().etherTypes();
        return std::all_of(c.stopFrames.begin(), c.stopFrames.end(), [&](std::uint16_t type) {
            return std::find(types.begin(), types.end(), type) != types.end();
        });
    };
    EXPECT_TRUE(ovik::testing::waitUntil(told, "the camera told that its stream ended"));
    platform::setClockFunction(previous);
    EXPECT_TRUE(threw);
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(Roads, ThrowingReaders,
                         ::testing::Values(ThrowingReader{"first road", 0x80500, {0x888B, 0x888C}},
                                           ThrowingReader{"second road", 0x60100, {0x8886, 0x888B, 0x888C}}),
                         [](const ::testing::TestParamInfo<ThrowingReader>& info) {
                             return info.param.type == 0x80500 ? std::string("FirstRoad") : std::string("SecondRoad");
                         });

// The log without the lines of streams started anew, which a loaded machine may bring about by
// holding a camera's first packet past a start's bound.
std::vector<std::string> withoutStartsAnew(std::vector<std::string> lines)
{
    const std::string anew = "; the stream starts anew";
    const auto startedAnew = [&](const std::string& line) {
        return line.size() >= anew.size() && line.compare(line.size() - anew.size(), anew.size(), anew) == 0;
    };
    lines.erase(std::remove_if(lines.begin(), lines.end(), startedAnew), lines.end());
    return lines;
}

// The packets the last single frame lacked, as the library tells its client; -1 when it
// does not tell.
std::int64_t packetsMissing(qCamHandle handle)
{
    std::uint32_t packets = 0;
    return qCamGetParam(handle, QCAM_PARAM_PACKETS_MISSING, &packets) == 0 ? std::int64_t{packets} : -1;
}

// A single frame that lost a packet is handed on after the camera fell silent, with the
// lost packet's place blank; the log tells the packet was lost before this machine, and
// which packet it was, and the client learns that the frame lacked one packet. A whole
// single frame after it lacks none. (The camera loses the packet of each stream start's
// frame: a loaded machine may hold the first packet past the start's bound, and the stream
// then starts anew, as the log tells first.)
TEST_F(GigE, AFirstRoadSingleFrameThatLostAPacketIsHandedOnBlankThere)
{
    constexpr std::uint32_t kLost = 10;
    ASSERT_TRUE(start(0x80500));
    peer.camera().losePacketsAfterEachReset({kLost});
    ovik::testing::PlatformLogCapture log("qCam: ");
    startFirstRoad(handle, false);
    Frame frame;
    ASSERT_TRUE(waitForSingleFrame(handle, frame)) << "no single frame";
    EXPECT_EQ(withoutStartsAnew(log.take()),
              (std::vector<std::string>{
                  "qCam: a single frame was handed on with 1 of 80 packets missing; this machine lost 0 while it came",
                  "qCam: the first packet the single frame lacked was packet 10"}));
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    const Ideal ideal = peer.camera().idealImage();
    for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
        const bool lost = i / 4096 == kLost;
        const auto x = static_cast<std::uint32_t>(i % kWidth), y = static_cast<std::uint32_t>(i / kWidth);
        ASSERT_EQ(frame.sample8(x, y), lost ? 0 : ideal[i]) << "at " << x << "," << y;
    }
    EXPECT_GE(peer.camera().packetsWithheld(), 1u);
    EXPECT_EQ(packetsMissing(handle), 1);
    std::uint32_t packets = 0;
    EXPECT_EQ(qCamSetParam(handle, QCAM_PARAM_PACKETS_MISSING, &packets), 1) << "it cannot be set";

    peer.camera().losePacketsAfterEachReset({});
    peer.camera().losePackets({});
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(waitForSingleFrame(handle, frame)) << "no second single frame";
    EXPECT_EQ(differenceFrom(frame, ideal), "");
    EXPECT_EQ(packetsMissing(handle), 0);
}

// A single frame whose camera takes none of its three arms: the capture ends without a frame
// and the log says why; the next capture begins at once and brings the frame.
TEST_F(GigE, ASingleFrameArmedThriceInVainEndsWithoutAFrame)
{
    ASSERT_TRUE(start(0x80500));
    peer.camera().loseArms(3);
    ovik::testing::PlatformLogCapture log("qCam: ");
    std::vector<std::string> lines;
    startFirstRoad(handle, false);
    ASSERT_TRUE(ovik::testing::waitUntil(
        [&] {
            for (std::string& line : log.take()) lines.push_back(std::move(line));
            return lines.size() == 2;
        },
        "the capture ending without its frame"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "qCam: no packet came within 620 ms of the stream start; the stream starts anew",
                         "qCam: a single frame came in none of 3 stream starts, the last: no packet came within 620 "
                         "ms of the stream start; the capture ends without it"}));
    Frame frame;
    frame.bytes.resize(qCamGetFrameBufferSize(handle));
    EXPECT_FALSE(qCamGetFrame(handle, frame.bytes.data(), &frame.width, &frame.height, &frame.bitsPerPixel));
    EXPECT_EQ(peer.camera().armsLost(), 3);
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return qCamBeginCapture(handle, 0) != 0; }, "a new capture"));
    EXPECT_TRUE(waitForSingleFrame(handle, frame)) << "no single frame";
}

// A single frame of 0x60100, prepared (binned, filtered and sharpened) by the library.
Frame singleFrame(qCamHandle handle)
{
    Frame frame;
    EXPECT_TRUE(qCamBeginCapture(handle, 0));
    EXPECT_TRUE(waitForSingleFrame(handle, frame)) << "no single frame";
    return frame;
}

// The camera sends one frame at each stream start and then keeps quiet for a minute, so a
// single frame that lost packets can only be completed by asking for them again. The
// scene is dimmed so that the picture looks as at a 20 ms exposure.
void exposeLong(qCamHandle handle, outside::cooled::SimulatedGigECamera& camera)
{
    constexpr double kQuietMs = 60000.0;
    camera.setScene({20.0 / kQuietMs});
    ASSERT_TRUE(qCamSetExposure(handle, kQuietMs));
}

TEST_F(GigE, ASecondRoadSingleFrameIsCompletedByResentPackets)
{
    ASSERT_TRUE(start(0x60100));
    exposeLong(handle, peer.camera());
    const Frame whole = singleFrame(handle);
    EXPECT_EQ(whole.width, 1368u);
    EXPECT_EQ(whole.height, 918u);
    // Every third packet is lost: a reply wait of 100 ms per resend request would take
    // 42 s to ask for them all.
    std::vector<std::uint32_t> lost;
    const std::uint32_t packets = peer.camera().geometry().width * peer.camera().geometry().height / 4096 + 1;
    for (std::uint32_t index = 0; index < packets; index += 3) lost.push_back(index);
    peer.camera().losePackets(lost);
    const std::uint32_t sent = peer.camera().framesSent();
    const std::size_t earlierResends = peer.camera().resendRequestTimes().size();
    const Frame resent = singleFrame(handle);
    EXPECT_EQ(peer.camera().framesSent(), sent + 1) << "the frame was not completed by the packets asked for again";
    EXPECT_GE(peer.camera().resendsAnswered(), lost.size());
    EXPECT_EQ(resent.bytes, whole.bytes);
    // The requests are not answered as requests: a host that waited its 100 ms reply time
    // after each would take at least that long per request, however fast the machine. Sent
    // at once, they take a small part of it however loaded the machine is.
    const auto all = peer.camera().resendRequestTimes();
    const std::vector<std::chrono::steady_clock::time_point> times(all.begin() + earlierResends, all.end());
    ASSERT_GE(times.size(), 2u);
    const auto spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(times.back() - times.front()).count();
    const auto replyWaitsMs = static_cast<std::int64_t>(times.size() - 1) * 100;
    EXPECT_LT(spanMs, replyWaitsMs) << "the host waited between its " << times.size() << " resend requests";
}

TEST_F(GigE, PacketNumbersThatWrapPlaceEveryPacket)
{
    ASSERT_TRUE(start(0x60100));
    exposeLong(handle, peer.camera());
    const Frame ordinary = singleFrame(handle);
    // The frame's numbers run from 2^32 - 256 over the wrap.
    peer.camera().setFirstPacketNumber(0xFFFFFF00u);
    const Frame wrapped = singleFrame(handle);
    EXPECT_EQ(wrapped.bytes, ordinary.bytes);
}

struct PreparationCase {
    const char* label;
    int mosaic;  // the sensor's colour mosaic: 0 none
    bool live;
};

void PrintTo(const PreparationCase& c, std::ostream* out)
{
    *out << c.label;
}

class Type60500 : public GigE, public ::testing::WithParamInterface<PreparationCase> {};

// The frames of 0x60500 leave as 8-bit grey of its active area (rows 10 to 1845, samples
// 60 to 2795): a colour sensor's mosaic is demosaiced and turned to grey, single frames
// are median-filtered, and every frame is sharpened (gently when live). The expected frame
// is made here from the camera's image with the image library's own steps.
TEST_P(Type60500, FramesAreCroppedTurnedGreyFilteredAndSharpened)
{
    const PreparationCase& c = GetParam();
    constexpr std::uint32_t kWidth = 2736, kHeight = 1836, kSensorRow = 2820;
    ASSERT_TRUE(start(0x60500));
    peer.camera().setMosaic(c.mosaic);
    Frame frame;
    if (c.live) {
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        ASSERT_TRUE(waitForFrameOfSize(handle, kWidth, kHeight, frame));
        qCamStopCapture(handle);
    } else {
        exposeLong(handle, peer.camera());
        frame = singleFrame(handle);
    }
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    ASSERT_EQ(frame.bitsPerPixel, 8u);

    const Ideal ideal = peer.camera().idealImage();
    const std::size_t stride = frame.stride();
    std::vector<std::uint8_t> grey(stride * kHeight), scratch(stride * kHeight * 3);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            grey[stride * y + x] = static_cast<std::uint8_t>(ideal[std::size_t{y + 10} * kSensorRow + x + 60]);
    const int w = kWidth, h = kHeight;
    if (c.mosaic != 0) {
        ASSERT_EQ(qImgFunc_4116767A(grey.data(), w, h, 8, scratch.data(), 10, 20), 0);
        ASSERT_EQ(qImgAdaptBpp(scratch.data(), w, h, 24, grey.data(), 8), 0);
    }
    if (!c.live) {
        ASSERT_EQ(qImgFunc_E1AA358C(grey.data(), w, h, 8, scratch.data(), 3), 0);
        std::copy_n(scratch.begin(), grey.size(), grey.begin());
    }
    std::vector<std::uint8_t> expected(grey.size());
    ASSERT_EQ((c.live ? qImgFunc_69A39956 : qImgFunc_4AA867D1)(grey.data(), w, h, 8, expected.data(), 1.0), 0);
    for (std::uint32_t y = 0; y < kHeight; y += 3)
        for (std::uint32_t x = 0; x < kWidth; x += 7)
            ASSERT_EQ(frame.sample8(x, y), expected[stride * y + x]) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, Type60500,
                         ::testing::Values(PreparationCase{"monochrome sensor, live", 0, true},
                                           PreparationCase{"monochrome sensor, single frame", 0, false},
                                           PreparationCase{"colour sensor, live", 10, true},
                                           PreparationCase{"colour sensor, single frame", 10, false}));

class Programming : public GigE, public ::testing::WithParamInterface<ProgrammingCase> {};

// Live frames expose for the exposure asked and at the gain asked, each way the GigE types
// are programmed.
TEST_P(Programming, LiveFramesTakeTheExposureAndGainAsked)
{
    constexpr double kSpeedUp = 20;
    ASSERT_TRUE(start(GetParam().type, kSpeedUp));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    expectProgrammingTaken(handle, peer.camera(), GetParam());
    qCamStopCapture(handle);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, Programming,
                         ::testing::Values(ProgrammingCase{0x80500, {5, 200, 1500}, true},
                                           ProgrammingCase{0x60100, {5, 200}, true},
                                           ProgrammingCase{0x60800, {5, 200, 1500}, true},
                                           ProgrammingCase{0x80201, {5, 200}, false},
                                           ProgrammingCase{0x80600, {5, 200}, true}),
                         [](const auto& info) { return typeTestName(info.param.type); });

// The gain registers each way of programming a GigE type carries, written out for low,
// middle and top gains and both sides of each code step, in the order asked.
struct GainRequests {
    int gain;
    std::vector<std::vector<std::uint8_t>> requests;
};
struct GigEGainCase {
    std::uint32_t type;
    std::vector<GainRequests> programs;
};
void PrintTo(const GigEGainCase& c, std::ostream* out)
{
    *out << typeTestName(c.type);
}

// The gain requests among those received, without the padding of their frames: 8-bit sensor
// registers (opcode 0x63: register, value), and register lists (opcode 0x10: count, then
// register and value pairs) that begin with the first colour gain register.
std::vector<std::vector<std::uint8_t>> gainRequests(const std::vector<std::vector<std::uint8_t>>& received)
{
    constexpr std::uint8_t kRegister8 = 0x63, kRegisterList = 0x10, kFirstColourGain = 0x2B;
    std::vector<std::vector<std::uint8_t>> requests;
    for (const auto& request : received) {
        std::size_t length = 0;
        if (request.size() >= 4 && request[0] == kRegister8) length = 4;
        if (request.size() >= 4 && request[0] == kRegisterList && request[2] == 0 && request[3] == kFirstColourGain)
            length = 2 + 4 * std::size_t{request[1]};
        if (length != 0 && length <= request.size()) requests.emplace_back(request.begin(), request.begin() + length);
    }
    return requests;
}

std::vector<std::uint8_t> colourGainList(std::uint16_t code, std::uint8_t multiplier)
{
    std::vector<std::uint8_t> list{0x10, 5};
    for (std::uint8_t reg : {0x2B, 0x2C, 0x2D, 0x2E})
        list.insert(list.end(), {0x00, reg, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)});
    list.insert(list.end(), {0x00, 0x3E, 0x00, multiplier});
    return list;
}

class GainCodes : public GigE, public ::testing::WithParamInterface<GigEGainCase> {};

TEST_P(GainCodes, GainRequestsCarryTheSensorsCodes)
{
    ASSERT_TRUE(start(GetParam().type, 20));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    for (const GainRequests& program : GetParam().programs) {
        ASSERT_TRUE(qCamSetGain(handle, static_cast<std::uint8_t>(program.gain)));
        const auto lastGainRequests = [&] {
            const auto sent = gainRequests(peer.camera().requests());
            const auto keep = static_cast<std::ptrdiff_t>(std::min(sent.size(), program.requests.size()));
            return std::vector<std::vector<std::uint8_t>>(sent.end() - keep, sent.end());
        };
        ASSERT_TRUE(ovik::testing::waitUntil([&] { return lastGainRequests() == program.requests; },
                                             "the gain requests of gain " + std::to_string(program.gain)))
            << ::testing::PrintToString(lastGainRequests());
    }
    qCamStopCapture(handle);
}

std::vector<std::vector<std::uint8_t>> highByteFirst(std::uint8_t high, std::uint8_t low)
{
    return {{0x63, 0x00, 0x0A, high}, {0x63, 0x00, 0x09, low}};
}

std::vector<std::vector<std::uint8_t>> doubledGain(std::uint8_t low)
{
    return {{0x63, 0x30, 0x1F, low}, {0x63, 0x30, 0x20, 0x00}};
}

// Consecutive gains differ in their codes, so that each program is seen to arrive.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, GainCodes,
    ::testing::Values(GigEGainCase{0x60500,
                                   {{0, highByteFirst(0x00, 0x00)},
                                    {1, highByteFirst(0x00, 0x3E)},
                                    {4, highByteFirst(0x00, 0xEF)},
                                    {5, highByteFirst(0x01, 0x26)},
                                    {50, highByteFirst(0x06, 0x4F)},
                                    {99, highByteFirst(0x07, 0xA1)},
                                    {100, highByteFirst(0x07, 0xA4)}}},
                      GigEGainCase{0x80600, {{0, doubledGain(0)}, {1, doubledGain(2)}, {40, doubledGain(80)},
                                             {100, doubledGain(200)}}},
                      GigEGainCase{0x80500,
                                   {{0, {colourGainList(12, 7)}},
                                    {20, {colourGainList(32, 7)}},
                                    {21, {colourGainList(81, 0x87)}},
                                    {36, {colourGainList(96, 0x87)}},
                                    {100, {colourGainList(8288, 0x87)}},
                                    {37, {colourGainList(96, 0x87)}},
                                    {38, {colourGainList(352, 0x87)}},
                                    {70, {colourGainList(4448, 0x87)}}}}),
    [](const auto& info) { return typeTestName(info.param.type); });

// An exposure asked while capture's first settings are still on their way to the camera
// is not lost: the camera goes on to expose it.
TEST_F(GigE, AnExposureAskedWhileCaptureStartsIsTaken)
{
    constexpr double kSpeedUp = 20;
    // Long enough for the client to ask while the library awaits the first exposure's
    // answer, well within the time the library waits for one.
    constexpr std::uint32_t kReplyDelayMs = 40;
    constexpr double kAsked = 200;
    ASSERT_TRUE(start(0x60100, kSpeedUp));
    peer.camera().clearReceived();
    peer.camera().delayReplies(kReplyDelayMs);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    const auto firstExposureSent = [this] {
        for (const auto& request : peer.camera().requests())
            if (request[0] == protocol::gige::kExposure) return true;
        return false;
    };
    ASSERT_TRUE(ovik::testing::waitUntil(firstExposureSent, "the first exposure request of the capture"));
    ASSERT_TRUE(qCamSetExposure(handle, kAsked));
    EXPECT_TRUE(ovik::testing::waitUntil([this] { return std::abs(peer.camera().exposureMs() - kAsked) <= 1.0; },
                                         "the camera exposing 200 ms"))
        << "the camera exposes " << peer.camera().exposureMs() << " ms";
    qCamStopCapture(handle);
}

// 0x81400 takes no stream control and no exposure or gain: it streams at its own exposure,
// and the library reads its live and single frames as they come, also after a setting
// restarted the collection; it sends the camera nothing but resend requests.
TEST_F(GigE, ACameraWithoutStreamControlIsReadAsItStreams)
{
    constexpr std::uint32_t kWidth = 4352, kHeight = 3280;
    ASSERT_TRUE(start(0x81400, 20));
    ASSERT_TRUE(qCamSetRaw(handle, 1));
    peer.camera().clearReceived();
    const Ideal ideal = peer.camera().idealImage();
    const auto expectSensorImage = [&](const Frame& frame) {
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        for (std::uint32_t y = 0; y < kHeight; y += 7)
            for (std::uint32_t x = 0; x < kWidth; x += 11)
                ASSERT_EQ(frame.sample8(x, y), ideal[std::size_t{y} * kWidth + x]) << "at " << x << "," << y;
    };
    Frame frame;
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_TRUE(waitForFrame(handle, frame)) << "no live frame";
    expectSensorImage(frame);
    ASSERT_TRUE(qCamSetExposure(handle, 5));
    ASSERT_TRUE(qCamSetGain(handle, 40));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitForFrame(handle, frame));
        expectSensorImage(frame);
    }
    qCamStopCapture(handle);
    ASSERT_TRUE(qCamBeginCapture(handle, 0));
    ASSERT_TRUE(waitForSingleFrame(handle, frame)) << "no single frame";
    expectSensorImage(frame);
    qCamStopCapture(handle);
    EXPECT_EQ(peer.camera().exposureMs(), 20.0);
    EXPECT_EQ(peer.camera().requests(), std::vector<std::vector<std::uint8_t>>{});
    // A single frame that lacked packets after the library's silence asked for them again.
    for (std::uint16_t etherType : peer.camera().etherTypes())
        EXPECT_EQ(etherType, 0x8888) << "only resend requests reach the camera";
}

TEST_F(GigE, TheCoolerOfType60800IsRegulatedByRequests)
{
    ASSERT_TRUE(start(0x60800));
    EXPECT_FALSE(qCamSetTargetTemperature(handle, -10.0));  // not for this type
    ASSERT_TRUE(qCamBeginCooling(handle));
    EXPECT_TRUE(
        ovik::testing::waitUntil([this] { return peer.camera().coolerDrive() == 255; }, "the cooler driven full"))
        << "the cooler's drive is " << int{peer.camera().coolerDrive()};
    qCamStopCooling(handle);
    EXPECT_EQ(peer.camera().coolerDrive(), 0);
}


}  // namespace

}  // namespace qcam::testing
