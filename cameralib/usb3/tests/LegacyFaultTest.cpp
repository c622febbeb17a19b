// Failures of the outside components and the camera's life while streaming: the library
// answers with its codes, delivers no corrupt frame and leaves no thread behind.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <outside/usb3/EncoderSim.h>
#include <outside/usb3/ImageProcessing.h>
#include <platform/Clock.h>
#include <platform/DiskSpace.h>
#include <platform/ManualClock.h>
#include <platform/MessageBox.h>

#include "FrameWaiter.h"
#include "Usb3Library.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// These tests run the library's exported calls against a simulated camera and let one outside part
// fail or change at a time: a driver step, the processing module, the disk, or the camera's own
// state while it streams. A test plugs a camera, opens it by name, usually plays it, then checks
// the returned codes and what is left behind. Frames reach the callbacks on a thread of the
// library, so counters shared with the test are atomic and the tests wait for conditions instead
// of fixed times. Waits come before exact counts, because the stream runs on between two
// statements.
class LegacyFaults : public ::testing::Test {
protected:
    // Lists the devices right after plugging, so a test can open the camera by its friendly name.
    // The checks are EXPECT and not ASSERT because a method that returns a value cannot use
    // ASSERT.
    std::shared_ptr<SimulatedLegacyCamera> plug(LegacyCameraConfig config = testCamera())
    {
        auto plugged = plugLegacyCamera("Sim", config);
        HalixDeviceInfo list[4]{};
        int count = 4;
        EXPECT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        return plugged;
    }

    // GoogleTest builds a new fixture for each test. This member outlives the locals of a test
    // body, so a receiver that captures such locals must be stopped before the body ends; that is
    // why the streaming tests finish with a stop or an un-init.
    Usb3Library library;
};

TEST_F(LegacyFaults, DriverRefusingAStepOfTheOpenFailsTheOpen)
{
    struct Case {
        int slot;
        int result;
    };
    // The result of the refused step must come back from the init unchanged. Slot 91 answers 0,
    // which shows that zero counts as a failure here just as the negative codes do.
    for (const Case& c : {Case{92, -7}, Case{91, 0}, Case{95, -9}}) {
        auto camera = plug();
        camera->failSlot(c.slot, c.result);
        // Starts at -1 so that the 0 checked below can only have been written by the failed open.
        int id = -1;
        EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), c.result) << c.slot;
        EXPECT_EQ(id, 0);
        EXPECT_FALSE(camera->deviceExists()) << "the failed open deleted the device";
        // Each turn plugs its own camera, so the one with the failing slot has to go before the
        // next turn opens by the same name.
        unplugLegacyCamera(camera);
    }
}

TEST_F(LegacyFaults, DriverOfAnotherInterfaceVersionIsRefusedWithItsNumbers)
{
    LegacyCameraConfig config = testCamera();
    // Only the second number is changed; it comes back as the 41 in the text 0.41.3.1.
    config.version[1] = 41;
    plug(config);
    // Must exist before the init, since the box is raised inside that call.
    platform::MessageBoxCapture boxes;
    int id = 0;
    EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), -1);
    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "The version of logic driver file does not match! Ver: 0.41.3.1");
    EXPECT_EQ(boxes.messages()[0].title, "warning!");
}

TEST_F(LegacyFaults, VideoThatFailsToStartIsStartedAgainByTheNextPlay)
{
    auto camera = plug();
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
    FrameWaiter frames;
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
    // The simulated driver answers -12 for this slot until it is told otherwise, and the play must
    // pass that code on.
    camera->failSlot(97, -12);
    EXPECT_EQ(library.Halix1_CameraPlay(id), -12);
    // 1 is the driver's answer for success, so this lifts the failure.
    camera->failSlot(97, 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    EXPECT_TRUE(frames.waitFor(3));
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
    // One entry for the refused start and one for the good one: the second play really asked the
    // driver again.
    EXPECT_EQ(camera->journalOf(97).size(), 2u);
}

int statusSeen = 0;
// The callback is a plain function without a context argument, so its counts have to be globals. A
// test sets the ones it relies on to 0 itself, since they keep their values from test to test.
std::atomic<int> failedReads{0};
std::atomic<int> goodReads{0};

// Sorts each call by the status word: 1 is a good read, anything else a failed one. It runs on the
// library's thread.
int statusCallback(int, unsigned char*, HalixFrameInfo*, int* status)
{
    statusSeen = *status;
    (*status == 1 ? goodReads : failedReads)++;
    return 1;
}

TEST_F(LegacyFaults, FailedFrameReadReachesTheStatusWord)
{
    auto camera = plug();
    int status = 0;
    int id = 0;
    goodReads = 0;
    failedReads = 0;
    ASSERT_EQ(library.Halix1_CameraInit2(statusCallback, "USB3 Camera@0", nullptr, &status, &id), 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    // Two good frames first, so the failures hit a stream that is already running.
    ASSERT_TRUE(waitUntil([] { return goodReads >= 2; })) << "frames before the failures";
    // Exactly two reads fail with -1201, which is why the count of failed reads can be checked for
    // equality after the stop.
    camera->failFrames(-1201, 2);
    ASSERT_TRUE(waitUntil([] { return failedReads >= 2; })) << "the failed reads reach the callback";
    // Taken after the failures were seen, so the two further good reads must be new ones.
    const int good = goodReads;
    ASSERT_TRUE(waitUntil([&] { return goodReads >= good + 2; })) << "frames after the failures";
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
    EXPECT_EQ(failedReads, 2);
    // Read after the stop, when no callback writes it any more; the last reads were good, so the
    // word is back at 1.
    EXPECT_EQ(status, 1);
    // The call returns the status pointer that was in force before it: first the one given at the
    // init, then the null pointer set by this very call. An unknown id such as 99 gives null as
    // well.
    int* previous = library.Halix1_CameraSetCallbackFunc(id, statusCallback, nullptr);
    EXPECT_EQ(previous, &status);
    EXPECT_EQ(library.Halix1_CameraSetCallbackFunc(id, nullptr, nullptr), nullptr);
    EXPECT_EQ(library.Halix1_CameraSetCallbackFunc(99, nullptr, nullptr), nullptr);
}

TEST_F(LegacyFaults, ProcessingModuleThatFailsOrThrowsPublishesNoFrame)
{
    using Failure = ImageProcessingBehaviour::Failure;
    const LegacyCameraConfig config = testCamera();
    plug(config);
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInitEx("USB3 Camera@0", &id), 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    for (Failure failure : {Failure::Refuse, Failure::ThrowBadAlloc, Failure::ThrowFileError, Failure::ThrowOther}) {
        // A new capture for every kind of failure, so the limit of one notice applies to each kind
        // separately.
        platform::MessageBoxCapture boxes;
        ImageProcessingBehaviour behaviour;
        behaviour.failure = failure;
        setImageProcessingBehaviour(behaviour);
        unsigned char* slot = nullptr;
        // Frames processed before the failure began may still be lent; then none comes.
        while (library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot) == 1)
            library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, slot);
        // 2 means that no frame came in time.
        EXPECT_EQ(library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot), 2);
        EXPECT_LE(boxes.texts().size(), 1u) << "at most one notice for a failing module";
        setImageProcessingBehaviour({});
        int result = 2;
        // A request may still time out with 2 just after the module recovers, so it is repeated,
        // at most 20 times; any other code ends the loop at once.
        for (int tries = 0; tries < 20 && result == 2; ++tries)
            result = library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot);
        ASSERT_EQ(result, 1) << "frames come again once the module works";
        const std::vector<uint8_t> expected = expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), slot));
        // Each of the four turns borrows a slot here. Buffer mode lends three at most, so without
        // this release the last turn would get none.
        library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, slot);
    }
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

TEST_F(LegacyFaults, FullRecordingDiskEndsTheRecording)
{
    plug();
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
    std::atomic<bool> ended{false};
    // The receiver tries to record from the first frame on. Answers given before the recording
    // starts are ignored, since only -1300 sets the flag.
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        if (unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info))
            if (library.Halix1_CameraRecordFrame(cameraId, rgb, info) == -1300)
                ended = true;
    });
    platform::ManualClock clock(1000);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    const std::string folder = freshFolder("legacy-full-disk");
    ASSERT_EQ(library.Halix1_CameraStartRecordVideo(id, (folder + "/clip").c_str()), 1);
    // Set after the recording has started, so the start itself does not meet the low figure; 200u
    // << 20 is 209715200 bytes, or 200 MiB.
    platform::setFreeDiskFunction([](const std::string&) -> std::optional<uint64_t> { return 200u << 20; });
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }))
        << "the frame in hand was written and -1300 told the recording ended";
    platform::setFreeDiskFunction({});
    // Checked before the camera is stopped, so it was the end of the recording that released the
    // encoder and not the stop.
    EXPECT_EQ(liveEncoders(), 0) << "the file was finished";
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

// Counts the polls of an image thread whose camera is paused: its sleeps of 100 ms, the only
// sleeps of that length in the library. Every sleep lasts a millisecond of real time.
class PausePolls {
public:
    PausePolls()
        : previous(platform::setSleepFunction([polls = count](uint32_t ms) {
              if (ms == 100)
                  ++*polls;
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }))
    {
    }
    ~PausePolls() { platform::setSleepFunction(previous); }
    // A copy would put the previous sleep function back a second time.
    PausePolls(const PausePolls&) = delete;
    PausePolls& operator=(const PausePolls&) = delete;

    // Waits for `more` polls after those counted so far.
    bool waitFor(int more)
    {
        // Counts from the moment of the call, so polls made before it do not satisfy the wait.
        const int wanted = *count + more;
        return waitUntil([&] { return *count >= wanted; });
    }

private:
    // Shared with the installed function, which a thread may still be running.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    // Declared after the counter on purpose: members are built in this order, and the initialiser
    // of this one copies the counter into the installed function.
    platform::SleepFunction previous;
};

// The image thread runs the callbacks: once it polls after a pause, a callback in progress
// at the pause has ended; polls after that without callbacks show that none came while
// paused.
TEST_F(LegacyFaults, PauseResumeAndReinitWhileStreaming)
{
    // Installed before the camera exists, so no poll of its image thread is missed.
    PausePolls polls;
    plug();
    int status = 0;
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit2(statusCallback, "USB3 Camera@0", nullptr, &status, &id), 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    goodReads = 0;
    ASSERT_TRUE(waitUntil([] { return goodReads >= 2; })) << "frames while playing";
    ASSERT_EQ(library.Halix1_CameraPause(id), 1);
    ASSERT_TRUE(polls.waitFor(1)) << "the image thread waits while paused";
    const int paused = goodReads;
    ASSERT_TRUE(polls.waitFor(3));
    EXPECT_EQ(goodReads, paused) << "no callbacks while paused";
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    ASSERT_TRUE(waitUntil([&] { return goodReads >= paused + 2; })) << "frames after the resume";

    ASSERT_EQ(library.Halix1_CameraReinit(id), 1);
    // Read once the re-init has returned, so the two frames waited for come from the reopened
    // camera.
    const int reopened = goodReads;
    ASSERT_TRUE(waitUntil([&] { return goodReads >= reopened + 2; })) << "a playing camera plays after its re-init";
    ASSERT_EQ(library.Halix1_CameraPause(id), 1);
    ASSERT_EQ(library.Halix1_CameraReinit(id), 1);
    ASSERT_TRUE(polls.waitFor(1)) << "a paused camera is paused again after its re-init";
    const int pausedAgain = goodReads;
    ASSERT_TRUE(polls.waitFor(3));
    EXPECT_EQ(goodReads, pausedAgain) << "no callbacks after the re-init of a paused camera";
    // Pausing a camera that is already paused succeeds, while pausing a stopped one answers -4.
    EXPECT_EQ(library.Halix1_CameraPause(id), 1);
    ASSERT_EQ(library.Halix1_CameraStop(id), 1);
    EXPECT_EQ(library.Halix1_CameraPause(id), -4);
}

TEST_F(LegacyFaults, ReinitKeepsBufferModeWithItsThreeSlots)
{
    plug();
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInitEx("USB3 Camera@0", &id), 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    ASSERT_EQ(library.Halix1_CameraReinit(id), 1);
    std::vector<unsigned char*> lent;
    // The condition itself borrows: every successful call keeps one more slot, and calls that time
    // out are simply repeated. Nothing is released, so after three successes all slots are out.
    ASSERT_TRUE(waitUntil([&] {
        unsigned char* slot = nullptr;
        if (library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot) == 1)
            lent.push_back(slot);
        return lent.size() == 3;
    })) << "three slots lent, got " << lent.size();
    unsigned char* fourth = nullptr;
    EXPECT_EQ(library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &fourth), 2) << "no fourth slot";
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

TEST_F(LegacyFaults, CloseFromAnotherThreadWhileFramesAreProcessed)
{
    plug();
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
    FrameWaiter frames;
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        library.Halix1_CameraISP(cameraId, frame, info);
        frames.add();
    });
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    // The close arrives on a thread that neither opened the camera nor runs its callbacks. The
    // join follows at once, so the captured locals outlive the thread.
    std::thread closer([&] { EXPECT_EQ(library.Halix1_CameraUnInit(id), 1); });
    closer.join();
    // The id is no longer open, hence -3.
    EXPECT_EQ(library.Halix1_CameraPlay(id), -3);
}

TEST(LegacyUnload, LibraryUnloadedWithAStreamingCameraClosesIt)
{
    std::shared_ptr<SimulatedLegacyCamera> camera;
    // Declared outside the block, like the camera, because the callback may use it until the
    // library's destructor has ended the streaming.
    FrameWaiter frames;
    {
        Usb3Library library;
        camera = plugLegacyCamera("Sim", testCamera());
        HalixDeviceInfo list[1]{};
        int count = 1;
        ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        int id = 0;
        ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, "USB3 Camera@0", nullptr, &id), 1);
        setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
        ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
        ASSERT_TRUE(frames.waitFor(3)) << "the camera streams before the library goes";
    }
    // The destructor at the end of the block is the only thing that could have closed the camera;
    // no stop or un-init was called.
    EXPECT_FALSE(camera->deviceExists());
    EXPECT_EQ(liveImageProcessingObjects(), 0);
}

}  // namespace
