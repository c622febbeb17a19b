// The legacy model's restart, software trigger and trigger mode through the exported
// functions: what reaches the logic device, which frames come, and which processed frames
// are thrown away.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>

#include <opencv2/imgcodecs.hpp>
#include <outside/usb3/Scene.h>

#include "FileChecks.h"
#include "FrameWaiter.h"
#include "Usb3Library.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// Operation slots of the logic device that a capture with a switch calls.
constexpr int kSetImageSizeSel = 15;
constexpr int kStartVideo = 97;
constexpr int kStopVideo = 98;
constexpr int kCaptureBmp = 2;

// What the frame callback saw of one frame.
struct SeenFrame {
    int flag;   // word 8: the frame came in trigger mode
    int value;  // word 11: the device's frame number
};

class LegacyTriggerRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = plugLegacyCamera("Sim", testCamera());
        HalixDeviceInfo list[1]{};
        int count = 1;
        ASSERT_EQ(library.CameraGetDevList(list, &count), 1);
        ASSERT_EQ(library.CameraInit(receiveFrame, testCamera().friendlyName.c_str(), nullptr, &id), 1);
        setFrameReceiver(id, [this](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            if (process)
                library.CameraISP(cameraId, frame, info);
            {
                std::lock_guard<std::mutex> guard(seenMutex);
                seen.push_back(SeenFrame{info->word[HALIX_FRAME_FLAG], info->word[HALIX_FRAME_VALUE]});
            }
            frames.add();
        });
        camera->clearJournal();
    }

    void TearDown() override { library.CameraUnInit(id); }

    std::vector<SeenFrame> seenFrames()
    {
        std::lock_guard<std::mutex> guard(seenMutex);
        return seen;
    }

    // What GetImageData answers for a processed frame: 1 one is ready, 2 none came within
    // the time-out.
    int processedFrameReady(int timeoutMs)
    {
        std::vector<uint8_t> rgb(64 * 48 * 3);
        HalixFrameInfo info{};
        EXPECT_EQ(library.CameraSetImageTimeout(id, timeoutMs), 1);
        return library.CameraGetImageData(id, rgb.data(), HALIX_RGB24, &info);
    }

    std::vector<JournalEntry> requests() const { return camera->journalOf(111); }

    Usb3Library library;
    std::shared_ptr<SimulatedLegacyCamera> camera;
    int id = 0;
    std::atomic<bool> process{true};
    FrameWaiter frames;
    std::mutex seenMutex;  // guards seen
    std::vector<SeenFrame> seen;
};

struct StreamCallCase {
    const char* name;
    std::function<int(Usb3Library&, SimulatedLegacyCamera&, int)> call;
    int result;
    int slot;  // the logic device's operation it reaches; 0: none
    std::vector<double> arguments;
    int frameReady;  // what GetImageData answers after the image thread has seen the call
};

std::ostream& operator<<(std::ostream& out, const StreamCallCase& c)
{
    return out << c.name;
}

class LegacyStreamCalls : public LegacyTriggerRoad, public ::testing::WithParamInterface<StreamCallCase> {};

// A processed frame is ready when the call comes and no later frame is processed: a
// restart whose type holds the bit of value 2, and a software trigger, throw it away.
TEST_P(LegacyStreamCalls, ReachTheDeviceAndFlushWhenTheyShould)
{
    const StreamCallCase& c = GetParam();
    ASSERT_EQ(library.CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(2)) << "no processed frame";
    process = false;
    ASSERT_TRUE(frames.waitFor(frames.count() + 2)) << "the last processed frame is published by now";
    camera->clearJournal();

    EXPECT_EQ(c.call(library, *camera, id), c.result);
    ASSERT_TRUE(frames.waitFor(frames.count() + 2)) << "the image thread has seen the call";
    if (c.slot != 0) {
        const std::vector<JournalEntry> calls = camera->journalOf(c.slot);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].arguments, c.arguments);
    }
    EXPECT_TRUE(requests().size() == (c.slot == 111 ? 1u : 0u)) << "no other request";
    EXPECT_EQ(processedFrameReady(50), c.frameReady);
}

using Legacy = SimulatedLegacyCamera;

// Request 128 (restart) and 129 (hold) carry the type as their index and no data.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyStreamCalls,
    ::testing::Values(
        StreamCallCase{"RestartOfTypeZero", [](Usb3Library& l, Legacy&, int id) { return l.CameraRestart(id, 0); }, -4, 0, {}, 1},
        StreamCallCase{"RestartOfTypeOne", [](Usb3Library& l, Legacy&, int id) { return l.CameraRestart(id, 1); }, 1, 111, {128, 1, 0}, 1},
        StreamCallCase{"RestartOfTypeTwo", [](Usb3Library& l, Legacy&, int id) { return l.CameraRestart(id, 2); }, 1, 111, {128, 2, 0}, 2},
        StreamCallCase{"RestartOfTypeThree", [](Usb3Library& l, Legacy&, int id) { return l.CameraRestart(id, 3); }, 1, 111, {128, 3, 0}, 2},
        StreamCallCase{"RestartOfTypeFour", [](Usb3Library& l, Legacy&, int id) { return l.CameraRestart(id, 4); }, -4, 0, {}, 1},
        StreamCallCase{"Hold", [](Usb3Library& l, Legacy&, int id) { return l.CameraHold(id, 2); }, 1, 111, {129, 2, 0}, 1},
        StreamCallCase{"SoftwareTriggerTheDeviceRefuses",
                       [](Usb3Library& l, Legacy& camera, int id) {
                           camera.failSlot(54, -5);
                           return l.CameraTrigger(id);
                       },
                       -5, 54, {}, 2}),
    [](const ::testing::TestParamInfo<StreamCallCase>& info) { return std::string(info.param.name); });

// Trigger mode on: no frame comes but one per software trigger, each marked as triggered
// and processed into the trigger buffers; trigger mode off: the stream runs freely again.
TEST_F(LegacyTriggerRoad, TriggerModeDeliversOneMarkedFramePerSoftwareTrigger)
{
    ASSERT_EQ(library.CameraSetTriggerMode(id, 1), 1);
    EXPECT_EQ(camera->journalOf(19).back().arguments, std::vector<double>{1});
    int mode = -1;
    ASSERT_EQ(library.CameraGetTriggerMode(id, &mode), 1);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(library.CameraPlay(id), 1);
    EXPECT_FALSE(camera->journalOf(46).empty()) << "play reads the trigger image size";

    for (int trigger = 1; trigger <= 3; ++trigger) {
        ASSERT_EQ(library.CameraTrigger(id), 1);
        ASSERT_TRUE(frames.waitFor(trigger)) << "no frame for trigger " << trigger;
        EXPECT_EQ(frames.count(), trigger) << "frames come only when triggered";
    }
    EXPECT_EQ(camera->journalOf(54).size(), 3u);
    const std::vector<SeenFrame> triggered = seenFrames();
    ASSERT_EQ(triggered.size(), 3u);
    for (size_t i = 0; i < triggered.size(); ++i) {
        EXPECT_EQ(triggered[i].flag, 1) << i;
        EXPECT_EQ(triggered[i].value, triggered[0].value + static_cast<int>(i)) << "consecutive frames";
    }
    EXPECT_EQ(processedFrameReady(20000), 1) << "the last trigger's frame from the trigger buffers";

    ASSERT_EQ(library.CameraSetTriggerMode(id, 0), 1);
    ASSERT_TRUE(frames.waitFor(6)) << "the stream runs freely again";
    EXPECT_EQ(seenFrames().back().flag, 0);
    EXPECT_EQ(library.CameraTrigger(id + 7), -3) << "no such camera";
    EXPECT_EQ(library.CameraRestart(id + 7, 1), -3);
}

// In trigger mode a capture never switches to the capture resolution (here 32 x 24, the
// preview 64 x 48): it takes the triggered frame the stream processed, at the trigger image
// size, without stopping the stream or touching the resolution; the next trigger's frame
// comes as before.
TEST_F(LegacyTriggerRoad, CaptureInTriggerModeTakesTheTriggeredFrameWithoutSwitching)
{
    ASSERT_EQ(library.CameraSetTriggerMode(id, 1), 1);
    ASSERT_EQ(library.CameraSetImageSizeSel(id, 1, 1), 1);
    ASSERT_EQ(library.CameraPlay(id), 1);
    const std::string still = freshFolder("legacy-trigger-capture") + "/still";
    std::vector<uint8_t> data(64 * 48 * 3);
    HalixFrameInfo info{};
    const struct {
        const char* name;
        std::function<int()> capture;
    } captures[] = {
        {"CaptureFile", [&] { return library.CameraCaptureFile(id, still.c_str(), kCaptureBmp, 90); }},
        {"CaptureDataEx", [&] { return library.CameraCaptureDataEx(id, data.data(), &info, HALIX_RGB24); }},
    };
    const std::vector<uint8_t> expected = expectedBgr(testCamera().scene, HALIX_BAYER_RG8, 64, 48);
    for (const auto& capture : captures) {
        SCOPED_TRACE(capture.name);
        const int before = frames.count();
        ASSERT_EQ(library.CameraTrigger(id), 1);
        ASSERT_TRUE(frames.waitFor(before + 1)) << "the triggered frame";
        camera->clearJournal();
        EXPECT_EQ(capture.capture(), 1);
        EXPECT_TRUE(camera->journalOf(kSetImageSizeSel).empty()) << "the resolution was switched";
        EXPECT_TRUE(camera->journalOf(kStopVideo).empty()) << "the stream was stopped";
        EXPECT_TRUE(camera->journalOf(kStartVideo).empty()) << "the stream was started again";
    }
    const cv::Mat file = cv::imread(still + ".bmp", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file.size(), cv::Size(64, 48)) << "the trigger image size";
    EXPECT_EQ(cv::norm(file, topDown(expected, 64, 48), cv::NORM_INF), 0.0);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(info.word[HALIX_FRAME_WIDTH], 64);

    const int before = frames.count();
    ASSERT_EQ(library.CameraTrigger(id), 1);
    EXPECT_TRUE(frames.waitFor(before + 1)) << "a trigger after the captures";
}

}  // namespace
