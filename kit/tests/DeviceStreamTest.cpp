#include "DeviceTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace kittest {
namespace {

// Speed-ups that give frame periods of about 10 to 40 ms at the camera's opening speed.
struct StreamCase {
    int mode;
    double speedUp;
};

class Streaming : public CameraTest, public ::testing::WithParamInterface<StreamCase> {};

// Whole frames arrive byte for byte, at every size: 77 transfers with a short one, 19, 5,
// and 1024 x 768, which is exactly 12 transfers and ends with a zero-length one.
TEST_P(Streaming, FramesArriveWholeAtEverySize)
{
    const zel::Resolution mode = resolution(GetParam().mode);
    camera.setSpeedUp(GetParam().speedUp);
    ASSERT_TRUE(device->open(mode));
    FrameCollector collector;
    device->setFrameCallback(&FrameCollector::receive, &collector);
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 3; })) << device->badFrames() << " bad frames";
    ASSERT_TRUE(device->stop());

    long previous = -1;
    for (const FrameCollector::Frame& frame : collector.kept()) {
        ASSERT_EQ(frame.width, unsigned(mode.width));
        ASSERT_EQ(frame.height, unsigned(mode.height));
        const unsigned number = frameNumberOf(frame.bytes);
        EXPECT_GT(long(number), previous) << "frames in order";
        previous = number;
        ASSERT_TRUE(frame.bytes == camera.renderFrame(number)) << "frame " << number << " differs from the chart";
    }
    EXPECT_EQ(device->frames() - device->badFrames(), long(collector.count()));
    EXPECT_GT(device->frameRate(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Streaming,
                         ::testing::Values(StreamCase{0, 20}, StreamCase{1, 10}, StreamCase{2, 10}, StreamCase{3, 5}));

class StreamLifecycle : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        threadsBefore = threadCount();
        camera.setSpeedUp(20);
        ASSERT_TRUE(device->open(resolution(0)));
        device->setFrameCallback(&FrameCollector::receive, &collector);
    }

    int threadsBefore = 0;
    FrameCollector collector;
};

TEST_F(StreamLifecycle, StopOrPauseRightAfterPlayLeavesNoThread)
{
    EXPECT_TRUE(device->stop()) << "stop before any play";
    EXPECT_FALSE(device->pause()) << "pause before any play";
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(device->play());
        ASSERT_TRUE(i % 2 ? device->pause() : device->stop());
        ASSERT_TRUE(threadsSettleAt(threadsBefore)) << "round " << i << ": " << threadCount() << " threads";
        ASSERT_FALSE(device->isPlaying());
    }
}

// A stream whose thread fails on its way (here a frame callback that throws) ends, and the
// process goes on: the device is no longer playing, and play starts it again.
TEST_F(StreamLifecycle, AStreamWhoseThreadFailsEndsAndPlaysAgain)
{
    static std::atomic<int> calls{0};
    calls = 0;
    device->setFrameCallback(
        [](unsigned char*, unsigned int, unsigned int, void*) -> int {
            ++calls;
            throw std::runtime_error("the client's frame callback failed");
        },
        nullptr);
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return calls > 0 && !device->isPlaying(); })) << "the stream went on";
    EXPECT_EQ(calls.load(), 1);
    device->setFrameCallback(&FrameCollector::receive, &collector);
    ASSERT_TRUE(device->play());
    EXPECT_TRUE(waitUntil([&] { return collector.count() >= 2; })) << "no frames after the new play";
    EXPECT_TRUE(device->stop());
}

TEST_F(StreamLifecycle, ASecondPlayStartsNoSecondThread)
{
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return device->isPlaying(); }));
    ASSERT_TRUE(device->play());
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    EXPECT_TRUE(device->pause());
    EXPECT_FALSE(device->pause()) << "nothing left to pause";
    EXPECT_TRUE(threadsSettleAt(threadsBefore));
}

TEST_F(StreamLifecycle, DestroyingAStreamingDeviceEndsItsStream)
{
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 1; }));
    system.destoryDevice(0);
    const std::size_t delivered = collector.count();
    EXPECT_EQ(system.device(0), nullptr);
    // A callback comes only from the Device's threads: once they have ended, none can come.
    EXPECT_TRUE(threadsSettleAt(threadsBefore));
    EXPECT_EQ(collector.count(), delivered) << "a callback after the Device was gone";
}

TEST_F(StreamLifecycle, GetFrameDataCopiesEachFrameOnce)
{
    std::vector<unsigned char> copy(2592u * 1944u);
    EXPECT_EQ(device->getFrameData(copy.data(), int(copy.size())), 0u) << "before the first frame";
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 1; }));
    ASSERT_TRUE(device->pause());

    std::vector<unsigned char> small(1000, 0xEE);
    EXPECT_EQ(device->getFrameData(small.data(), 0), 0u);
    EXPECT_EQ(device->getFrameData(small.data(), -1), 0u) << "no room: nothing copied, nothing taken";
    EXPECT_EQ(device->getFrameData(small.data(), int(small.size())), 1000u);
    EXPECT_EQ(device->getFrameData(copy.data(), int(copy.size())), 0u) << "each frame is copied once";

    const std::size_t delivered = collector.count();
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() > delivered; }));
    ASSERT_TRUE(device->pause());
    EXPECT_EQ(device->getFrameData(copy.data(), int(copy.size())), copy.size());
    const auto kept = collector.kept();
    ASSERT_EQ(kept.size(), collector.count());
    EXPECT_TRUE(copy == kept.back().bytes) << "the newest frame";
    EXPECT_TRUE(std::equal(small.begin(), small.end(), kept[delivered - 1].bytes.begin()));
}

TEST_F(StreamLifecycle, PacketsPerTransferAreBoundedAndAZeroPacketSizeCannotStream)
{
    device->setPPX(0);
    device->setPPX(-4);
    EXPECT_EQ(device->PPX(), 128);
    device->setPPX(1 << 30);
    EXPECT_EQ(device->PPX(), 4096);
    device->setPPX(16);
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 2; })) << "streams with smaller transfers";
    ASSERT_TRUE(device->stop());
    ASSERT_TRUE(threadsSettleAt(threadsBefore));

    outside::quessa::CameraOptions noPackets;
    noPackets.maxPacketSize = 0;
    outside::quessa::SimulatedCamera broken(1, noPackets);
    broken.plug();
    const int threads = threadCount();
    int ids[4];
    ASSERT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 2);
    zel::Device* brokenDevice = system.device(1);
    ASSERT_TRUE(brokenDevice->open(resolution(3)));
    EXPECT_FALSE(brokenDevice->play());
    EXPECT_TRUE(threadsSettleAt(threads));
    system.destoryDevice(1);
}

TEST(StreamWithoutEndpoint, PlayFailsWithoutAThread)
{
    outside::quessa::CameraOptions options;
    options.streamEndpoint = false;
    outside::quessa::SimulatedCamera camera(0, options);
    camera.plug();
    zel::System system;
    int ids[1];
    ASSERT_EQ(system.scanDevice(zel::DeviceTypeAll, ids), 1);
    zel::Device* device = system.device(0);
    zel::Resolution mode = {0x33, L"640 * 480", 640, 480};
    ASSERT_TRUE(device->open(mode));
    const int threads = threadCount();
    EXPECT_FALSE(device->play());
    EXPECT_TRUE(threadsSettleAt(threads));

    zel::Resolution nonsense = {0x33, L"", -640, 1 << 30};
    system.destoryDevice(0);
    system.scanDevice(zel::DeviceTypeAll, ids);
    device = system.device(0);
    ASSERT_TRUE(device->open(nonsense));
    EXPECT_EQ(device->frameWidth(), 0) << "a size the sensor cannot have gives no frame";
    EXPECT_FALSE(device->play());
}

// Each fault hits one frame after the stream has settled; the process keeps running, the
// frames that follow are whole, and the Device stops and goes with no thread left.
struct FaultCase {
    const char* name;
    std::function<unsigned(outside::quessa::SimulatedCamera&)> inject;  // the frame it hits
    long badFrames;         // bad frames the fault adds
    bool streamContinues;   // false: the stream ends by itself
};

class StreamFaults : public StreamLifecycle, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StreamFaults, LeaveTheProcessRunningAndTheDeviceStoppable)
{
    const FaultCase& fault = GetParam();
    // A host too slow for the sensor (a loaded machine) spoils frames of its own. Bytes lost
    // before the count of bad frames is taken can spoil a frame that ends after it, so the
    // losses are counted from the start of the stream.
    const std::uint64_t droppedBefore = camera.droppedBytes();
    ASSERT_TRUE(device->play());
    ASSERT_TRUE(waitUntil([&] { return collector.count() >= 2; }));
    const long badBefore = device->badFrames();
    const unsigned faultedFrame = fault.inject(camera);
    const auto expectBadFrames = [&](long bad) {
        if (camera.droppedBytes() != droppedBefore)
            EXPECT_GE(bad, fault.badFrames) << fault.name;
        else
            EXPECT_EQ(bad, fault.badFrames) << fault.name;
    };

    if (fault.streamContinues) {
        // Frames are taken in order, so a later frame delivered means the faulted one was counted.
        ASSERT_TRUE(waitUntil([&] { return collector.lastNumber() > faultedFrame + 1; })) << fault.name;
        expectBadFrames(device->badFrames() - badBefore);
        EXPECT_TRUE(device->stop());
        for (const FrameCollector::Frame& frame : collector.kept()) {
            const unsigned number = frameNumberOf(frame.bytes);
            if (fault.badFrames > 0) {
                EXPECT_NE(number, faultedFrame) << "the faulted frame was delivered";
            }
            ASSERT_TRUE(frame.bytes == camera.renderFrame(number)) << fault.name << ": frame " << number;
        }
    } else {
        EXPECT_TRUE(waitUntil([&] { return !device->isPlaying(); })) << fault.name;
        expectBadFrames(device->badFrames() - badBefore);
        device->stop();
    }
    EXPECT_TRUE(threadsSettleAt(threadsBefore)) << fault.name;
    system.destoryDevice(0);
    EXPECT_TRUE(threadsSettleAt(threadsBefore)) << fault.name;
}

constexpr std::size_t kFrameBytes = 2592 * 1944;

INSTANTIATE_TEST_SUITE_P(
    Faults, StreamFaults,
    ::testing::Values(
        // The frame ends early and its rest arrives as a frame of its own: two bad ends.
        FaultCase{"ShortTransfer", [](auto& c) { return c.injectShortTransfer(100000); }, 2, true},
        // The last transfer comes 1000 bytes short.
        FaultCase{"WrongLengthTail", [](auto& c) { return c.injectLostData(kFrameBytes - 1000, 1000); }, 1, true},
        // Whole transfers lost: the tail has the right length but too few came before it.
        FaultCase{"LostTransfers", [](auto& c) { return c.injectLostData(65536, 2 * 65536); }, 1, true},
        // Longer than the wait for a transfer: the transfers are aborted and queued again.
        FaultCase{"StallPastTheTimeOut", [](auto& c) { return c.injectSilence(std::chrono::milliseconds(1700)); }, 0, true},
        FaultCase{"RejectedTransfer", [](auto& c) { c.rejectNextTransfer(); return c.framesProduced(); }, 0, false},
        FaultCase{"UnplugWhileStreaming", [](auto& c) { return c.injectUnplug(kFrameBytes / 2); }, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kittest
