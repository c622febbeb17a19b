// New-model streaming: the frame callback on the grab thread, CameraISP inside it, play,
// pause, stop from other threads and from the callback, and size changes while playing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <outside/usb3/Scene.h>
#include <platform/ThreadBodyFault.h>

#include "NewModelFixture.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// Opens the one simulated camera before each test. The receivers run on the grab thread while the
// test body runs on its own, so what they share is atomic or goes through FrameWaiter.
class NewModelStream : public NewModelFixture {
protected:
    void SetUp() override
    {
        NewModelFixture::SetUp();
        listAndOpen();
    }

    // The count once every frame the driver had begun at the call has come back from its raw
    // callback, which returns after the caller's callback; a failure when that takes 20 s.
    int countOnceBegunFramesAreBack(FrameWaiter& frames)
    {
        // The number is read once, before the wait, so frames that begin later do not move the
        // target. Without this wait a frame begun before a pause could still raise the count after
        // it was read.
        const auto begun = static_cast<uint64_t>(
            valueAt<int32_t>(camera->record(tqcam::kFrameStatistics), tqcam::statistics::kDelivered));
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return camera->rawCallbacks() >= begun; }))
            << "frame " << begun << " of the driver did not come back";
        return frames.count();
    }
};

TEST_F(NewModelStream, TheCallbackGetsRawFramesAndCameraIspTheDriversBgrImage)
{
    FrameWaiter frames;
    std::atomic<int> rawFormat{0};
    std::atomic<int> processedFormat{0};
    std::atomic<bool> sameOnSecondCall{true};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        rawFormat = info->word[HALIX_FRAME_FORMAT];
        // CameraISP also rewrites the header: the format is the raw one before the call and the
        // processed one after it. That is why the format is stored twice, on either side of the
        // call.
        unsigned char* rgb = library->CameraISP(cameraId, frame, info);
        // A failing ASSERT in a lambda leaves this callback only; the test goes on and then fails
        // at waiting for frames.
        ASSERT_NE(rgb, nullptr);
        processedFormat = info->word[HALIX_FRAME_FORMAT];
        if (library->CameraISP(cameraId, frame, info) != rgb)
            sameOnSecondCall = false;
        // The image belongs to the library, so it is copied while the frame is in hand: 64 * 48 *
        // 3 = 9216 bytes.
        frames.add(std::vector<uint8_t>(rgb, rgb + info->word[HALIX_FRAME_WIDTH] * info->word[HALIX_FRAME_HEIGHT] * 3));
    });
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(5));
    EXPECT_EQ(frames.image(), expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48));
    EXPECT_EQ(rawFormat.load(), HALIX_BAYER_RG8);
    EXPECT_EQ(processedFormat.load(), HALIX_RGB24_PROCESSED);
    EXPECT_TRUE(sameOnSecondCall.load()) << "a second call on the same frame gives the same image";
    ASSERT_EQ(library->CameraStop(id), 1);
    // At least 5, as frames can still arrive between the end of the wait and the stop.
    EXPECT_GE(camera->processedCallbacks(), 5u);
}

TEST_F(NewModelStream, WithoutCameraIspTheDriverProcessesNothing)
{
    FrameWaiter frames;
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(5));
    ASSERT_EQ(library->CameraStop(id), 1);
    EXPECT_EQ(camera->processedCallbacks(), 0u);
    // Raw callbacks can outnumber the receiver's, never the other way round, since the receiver
    // runs inside a raw callback.
    EXPECT_GE(camera->rawCallbacks(), static_cast<uint64_t>(frames.count()));
}

TEST_F(NewModelStream, CameraIspRefusesAnyBufferButTheFrameInHandOnItsGrabThread)
{
    FrameWaiter frames;
    std::atomic<unsigned char*> lastFrame{nullptr};
    std::atomic<int> refusedInside{0};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        // A valid address that is not the current frame, so the refusal has to come from comparing
        // the pointer. Nothing may read it as an image, as it has 8 bytes.
        unsigned char other[8] = {};
        if (library->CameraISP(cameraId, other, info) == nullptr && library->CameraISP(cameraId, nullptr, info) == nullptr)
            ++refusedInside;
        lastFrame = frame;
        frames.add();
    });
    HalixFrameInfo info{};
    EXPECT_EQ(library->CameraISP(id, nullptr, &info), nullptr) << "no frame in hand";
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    // The pointer may well be that of a frame in hand at this moment, so the calling thread must
    // decide the refusal. Twenty tries hit different moments of the stream.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(library->CameraISP(id, lastFrame.load(), &info), nullptr) << "not on the grab thread";
    // Refused calls must not leave the grab thread waiting for an image, so three more frames have
    // to come after them.
    const int before = frames.count();
    EXPECT_TRUE(frames.waitFor(before + 3)) << "the hand-shake goes on";
    ASSERT_EQ(library->CameraStop(id), 1);
    // The refusal is counted before the frame is added, and the stop has ended the callbacks, so
    // both counts must agree exactly.
    EXPECT_EQ(refusedInside.load(), frames.count());
    EXPECT_EQ(camera->processedCallbacks(), 0u);
}

TEST_F(NewModelStream, PlayPausePlayAndStopFromAnotherThread)
{
    FrameWaiter frames;
    // While this is set, an arriving callback counts as an error. It must be cleared before a
    // play, or the resumed frames would be counted too.
    std::atomic<bool> halted{false};
    std::atomic<int> whileHalted{0};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        if (halted)
            ++whileHalted;
        library->CameraISP(cameraId, frame, info);
        frames.add();
    });
    EXPECT_EQ(library->CameraPause(id), 0) << "not playing";
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(library->CameraPlay(id), 2) << "already playing";

    ASSERT_EQ(library->CameraPause(id), 1);
    // A frame begun before the pause may still call back after it returned. Those are let through
    // first, and then the flag is set.
    const int paused = countOnceBegunFramesAreBack(frames);
    halted = true;
    EXPECT_EQ(camera->record(tqcam::kPause)[0], 1);
    // The exchange also sets the counter back to 0 for the check after the stop.
    EXPECT_EQ(whileHalted.exchange(0), 0) << "callbacks while paused";

    halted = false;
    ASSERT_EQ(library->CameraPlay(id), 1) << "resumes";
    EXPECT_EQ(camera->record(tqcam::kPause)[0], 0);
    ASSERT_TRUE(frames.waitFor(paused + 3));

    std::atomic<int> stopped{0};
    // The stop comes from a thread that neither opened the camera nor started the play, and join
    // makes sure its result is there to read.
    std::thread stopper([&] { stopped = library->CameraStop(id); });
    stopper.join();
    EXPECT_EQ(stopped.load(), 1);
    // Set at once, without the wait used after the pause: once a stop has returned, no callback
    // may come, not even for a frame already begun. The wait that follows gives such a frame time
    // to show itself.
    halted = true;
    const int afterStop = countOnceBegunFramesAreBack(frames);
    EXPECT_EQ(whileHalted.exchange(0), 0) << "callbacks after the stop returned";

    halted = false;
    ASSERT_EQ(library->CameraPlay(id), 1) << "plays again after a stop";
    EXPECT_TRUE(frames.waitFor(afterStop + 3));
    EXPECT_EQ(library->CameraStop(id), 1);
}

TEST_F(NewModelStream, StopFromInsideTheCallbackEndsTheStream)
{
    FrameWaiter frames;
    std::atomic<int> stopResult{0};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        library->CameraISP(cameraId, frame, info);
        frames.add();
        // Equality makes the stop happen once. After the second play the count goes on from 4, so
        // that stream is not stopped from here.
        if (frames.count() == 3)
            stopResult = library->CameraStop(cameraId);
    });
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    // The third frame is added before the stop is called, so the waiter can wake while the stop is
    // still running. The initial 0 means that it has not returned yet.
    ASSERT_TRUE(waitUntil([&] { return stopResult.load() != 0; })) << "the stop inside the callback returned";
    EXPECT_EQ(stopResult.load(), 1);
    EXPECT_EQ(frames.count(), 3);
    ASSERT_EQ(library->CameraPlay(id), 1);
    EXPECT_TRUE(frames.waitFor(6));
    // Closed while still playing, without a stop before it; closing has to end the stream itself.
    EXPECT_EQ(library->CameraUnInit(id), 1);
}

// Each frame's callback stops and plays again; the grab thread goes on with the next frame,
// and the driver's frame (header on its stack) stays in hand until the callback is done.
TEST_F(NewModelStream, StopAndPlayFromInsideTheCallbackKeepEachFrameInHandUntilItsCallbackIsDone)
{
    FrameWaiter frames;
    std::atomic<int> failedCalls{0};
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        // The play is tried only after a successful stop, and a failure of either counts once.
        if (library->CameraStop(cameraId) != 1 || library->CameraPlay(cameraId) != 1)
            ++failedCalls;
        // The header is read after the stop and the play on purpose: it lives on the driver's
        // stack and would be gone if the stop had let the driver's callback return.
        if (info->word[HALIX_FRAME_WIDTH] <= 0 || frame == nullptr)
            ++failedCalls;
        frames.add();
    });
    ASSERT_EQ(library->CameraPlay(id), 1);
    EXPECT_TRUE(frames.waitFor(40)) << "frames go on after each stop and play inside the callback";
    EXPECT_EQ(library->CameraStop(id), 1);
    EXPECT_EQ(failedCalls.load(), 0);
}

TEST_F(NewModelStream, AFailedStartLeavesTheCameraStoppedSoThatTheNextPlayStarts)
{
    FrameWaiter frames;
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
    camera->fail("Start", -1, -12);
    EXPECT_EQ(library->CameraPlay(id), -12);
    // Lets the driver's start succeed again. The receiver stays set through the failed start, so
    // frames reach it after the next play.
    camera->fail("Start", -1, 1);
    EXPECT_EQ(library->CameraPlay(id), 1) << "not 2: the failed start did not count as playing";
    EXPECT_TRUE(frames.waitFor(3));
    EXPECT_EQ(library->CameraStop(id), 1);
}

// A grab thread that runs out of memory on its way ends the stream: a play no longer finds
// the camera playing, and after a stop the camera plays again.
TEST_F(NewModelStream, AGrabThreadThatFailsEndsTheStream)
{
    FrameWaiter frames;
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
    {
        // Lives in a block of its own, so that the fault is gone before the plays below start new
        // grab threads.
        platform::ThreadBodyFault fault;
        ASSERT_EQ(library->CameraPlay(id), 1);
        EXPECT_EQ(fault.failedBodies(), 1);
    }
    // The failed thread ends in its own time, so the play is repeated: it returns 2 while the
    // stream still counts as playing and 1 once it has ended.
    EXPECT_TRUE(waitUntil([&] { return library->CameraPlay(id) == 1; })) << "not 2: the failed stream counts as playing";
    EXPECT_EQ(library->CameraStop(id), 1);
    ASSERT_EQ(library->CameraPlay(id), 1);
    EXPECT_TRUE(frames.waitFor(3));
    EXPECT_EQ(library->CameraStop(id), 1);
}

TEST_F(NewModelStream, FramesOfAnotherSizeThanThePreviewGetNoCallback)
{
    FrameWaiter frames;
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo* info) {
        EXPECT_EQ(info->word[HALIX_FRAME_WIDTH], 64);
        frames.add();
    });
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(2));
    const std::vector<uint8_t> size = camera->record(tqcam::kImageSize);
    // Changes the width in the simulated driver behind the library's back. The driver now delivers
    // frames 32 wide while the library still expects 64.
    patchRecord(tqcam::kImageSize, tqcam::imagesize::kWidth, bytesOf<int32_t>(32));
    // Frames begun at the old width may still call back, so the count is taken after they are
    // through.
    const int before = countOnceBegunFramesAreBack(frames);
    const uint64_t raw = camera->rawCallbacks();
    // At least three more raw callbacks show that the driver kept delivering, so an unchanged
    // count means that frames were dropped and not that the stream stood still.
    EXPECT_TRUE(waitUntil([&] { return camera->rawCallbacks() > raw + 2; })) << "the driver still delivers";
    EXPECT_EQ(frames.count(), before);
    // With the old record back, callbacks resume without a new play, so the dropped frames did not
    // end the stream.
    camera->setRecord(tqcam::kImageSize, size);
    EXPECT_TRUE(frames.waitFor(before + 2));
    EXPECT_EQ(library->CameraStop(id), 1);
}

TEST_F(NewModelStream, APreviewSizeChangeWhilePlayingBringsFramesOfTheNewSize)
{
    FrameWaiter frames;
    std::atomic<int> width{0};
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo* info) {
        width = info->word[HALIX_FRAME_WIDTH];
        frames.add();
    });
    ASSERT_EQ(library->CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(2));
    ASSERT_EQ(library->CameraSetImageSizeSel(id, 2, 0), 1);
    // Counted after the size change has returned; three further frames make sure the last width
    // seen belongs to the new size, 16 x 12.
    const int before = frames.count();
    ASSERT_TRUE(frames.waitFor(before + 3));
    EXPECT_EQ(width.load(), 16);
    EXPECT_EQ(library->CameraSetImageSizeSel(id, 3, 0), -4) << "the last choice is not offered";
    EXPECT_EQ(library->CameraStop(id), 1);
}

using NewModelFrames = NewModelFixture;

TEST_F(NewModelFrames, FramesOnRequestInTheFormatOfTheirPlane)
{
    ASSERT_EQ(list(), 1);
    ASSERT_EQ(library->CameraInitEx(config.friendlyName.c_str(), &id), 1);
    // Large enough for each format asked for here: raw 8-bit takes 3072 bytes, 16-bit words 6144
    // and RGB24 all 9216.
    std::vector<uint8_t> buffer(64 * 48 * 3);
    HalixFrameInfo info{};
    EXPECT_EQ(library->CameraGetImageData(id, buffer.data(), HALIX_BAYER_RG8, &info), -1000) << "not started";
    ASSERT_EQ(library->CameraPlay(id), 1);

    ASSERT_EQ(library->CameraGetImageData(id, buffer.data(), HALIX_BAYER_RG8, &info), 1);
    EXPECT_EQ(info.word[HALIX_FRAME_WIDTH], 64);
    EXPECT_EQ(info.word[HALIX_FRAME_FORMAT], HALIX_BAYER_RG8);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 64 * 48), renderRaw(config.scene, HALIX_BAYER_RG8, 64, 48));
    EXPECT_EQ(library->CameraGetImageData(id, buffer.data(), HALIX_RGB24, &info), -2) << "the plane holds raw data";

    // The media type changes while the camera plays, and the next request must already deliver the
    // new format, which was refused just before.
    ASSERT_EQ(library->CameraSetMediaType(id, HALIX_RGB24), 1);
    ASSERT_EQ(library->CameraGetImageData(id, buffer.data(), HALIX_RGB24, &info), 1);
    EXPECT_EQ(buffer, expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48));
    unsigned char* lent = nullptr;
    // This call lends the library's buffer instead of filling the caller's. Its contents are
    // compared before the release, as the pointer must not be used after it.
    ASSERT_EQ(library->CameraGetImageBuffer(id, HALIX_RGB24, &lent), 1);
    EXPECT_EQ(std::vector<uint8_t>(lent, lent + buffer.size()), buffer);
    EXPECT_EQ(library->CameraReleaseImageBuffer(id, HALIX_RGB24, lent), 1);

    ASSERT_EQ(library->CameraSetMediaType(id, 33), 1);
    ASSERT_EQ(library->CameraGetImageData(id, buffer.data(), 33, &info), 1);
    const RawFormat format{Cfa::RG, 16, RawFormat::Layout::Word};
    // The sample of pixel 5 in row 0 sits at bytes 5 * 2 = 10 and 11. A sample of 0x1234 would be
    // stored as 0x12, then 0x34.
    const uint16_t sample = sampleAt(config.scene, format, 5, 0, 64, 48);
    EXPECT_EQ(buffer[10], sample >> 8) << "upper byte first";
    EXPECT_EQ(buffer[11], sample & 0xFF);

    ASSERT_EQ(library->CameraSetImageTimeout(id, 20), 1);
    // The period is far longer than the timeout of 20, so the request gives up before the next
    // frame. It returns the same -1000 as a request before the play.
    camera->setFramePeriod(1000);
    EXPECT_EQ(library->CameraGetImageData(id, buffer.data(), 33, &info), -1000) << "timed out";
    EXPECT_EQ(library->CameraStop(id), 1);
}

}  // namespace
