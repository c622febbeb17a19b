// qCyUsb's raw stream stopped and started again between frames, as the second road does for
// every change of exposure or gain (automatic exposure makes one every few frames): the
// restart queues the reads it had at once, taking no new memory for their buffers, and the
// camera finds reads for a whole frame waiting when it is told to stream. Restarts inside a
// frame bring whole frames too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include <outside/cooled/SimulatedUsbCamera.h>
#include <qCam/CooledProtocol.h>
#include <qCyUsb/qCyUsb.h>

#include "AllocationLimit.h"

namespace {

namespace p = qcam::protocol;

constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::uint32_t kWaitMs = 30000;  // a loaded machine renders 12-megapixel frames slowly

bool streamSwitch(qCyUsbHandle handle, std::uint8_t on)
{
    return qCyUsbVendorReqWrite(handle, p::vendor::kD0, 0, 0, &on, 1) != 0;
}

// Reads chunks until a transfer ends (a chunk it does not fill); the transfer's bytes, or 0
// when a wait gave no data.
std::size_t readTransfer(qCyUsbHandle handle)
{
    std::size_t bytes = 0;
    for (;;) {
        std::uint8_t* chunk = nullptr;
        std::int32_t length = 0;
        if (qCyUsbWaitForData(handle, kWaitMs, &chunk, &length) != QCYUSB_WAIT_DATA) return 0;
        bytes += static_cast<std::size_t>(length);
        qCyUsbResumeRawDataRead(handle);
        if (static_cast<std::size_t>(length) < kChunkBytes) return bytes;
    }
}

// The first transfer after a start may hold the rest of a frame a stop cut off: one of the
// first three transfers is a whole frame.
bool aWholeFrameArrives(qCyUsbHandle handle, std::size_t frame)
{
    for (int transfer = 0; transfer < 3; ++transfer)
        if (readTransfer(handle) == frame) return true;
    return false;
}

std::size_t frameBytes(const outside::cooled::StreamGeometry& g)
{
    return g.head + std::size_t{g.width} * g.height * g.bytesPerSample + g.tail;
}

// Waits (bounded) until the camera's streamer has idled with its stream off.
void waitUntilStopped(const outside::cooled::SimulatedUsbCamera& camera)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::uint32_t sent = camera.framesSent();
    for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        quiet = camera.framesSent() == sent ? quiet + 1 : 0;
        sent = camera.framesSent();
    }
}

// Reads and resumes `count` chunks; false when a wait gave no data.
bool readChunks(qCyUsbHandle handle, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint8_t* chunk = nullptr;
        std::int32_t length = 0;
        if (qCyUsbWaitForData(handle, kWaitMs, &chunk, &length) != QCYUSB_WAIT_DATA) return false;
        qCyUsbResumeRawDataRead(handle);
    }
    return true;
}

// The one camera on the bus, of the type, plugged in and enumerated.
class OneCamera {
public:
    explicit OneCamera(std::uint32_t type) : camera(type, 0)
    {
        camera.plug();
        std::int32_t count = 0;
        qCyUsbEnumCam(handles, &count);
        found = count == 1;
    }
    ~OneCamera()
    {
        streamSwitch(handles[0], 0);
        qCyUsbStopRawDataRead(handles[0], 0);
        qCyUsbReleaseCam();
    }
    bool isFound() const { return found; }
    qCyUsbHandle handle() const { return handles[0]; }
    outside::cooled::SimulatedUsbCamera camera;

private:
    qCyUsbHandle handles[16] = {};
    bool found = false;
};

// A slow frame is stopped in the middle and the stream started again at once at 16 bits,
// as a snapshot does from live view: the camera sends whole frames of the new depth, nothing
// of the frame it was told to stop.
TEST(QCyUsbRestart, AStartRightAfterAStopInsideAFrameBringsWholeFramesOfTheNewSettings)
{
    OneCamera one(0x31200);
    ASSERT_TRUE(one.isFound());
    const qCyUsbHandle handle = one.handle();
    one.camera.setSlowestReadout(20000);
    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    ASSERT_TRUE(streamSwitch(handle, 1));
    ASSERT_TRUE(readChunks(handle, 1)) << "the slow frame did not begin";

    ASSERT_TRUE(streamSwitch(handle, 0));
    ASSERT_EQ(qCyUsbStopRawDataRead(handle, 1), 1);
    one.camera.setSlowestReadout(0);
    std::uint8_t deep = 1;
    ASSERT_TRUE(qCyUsbVendorReqWrite(handle, p::vendor::kD1, 0, 0, &deep, 1));
    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    ASSERT_TRUE(streamSwitch(handle, 1));
    ASSERT_EQ(one.camera.geometry().bytesPerSample, 2u);
    const std::size_t frame = frameBytes(one.camera.geometry());
    for (int transfer = 1; transfer <= 2; ++transfer)
        EXPECT_EQ(readTransfer(handle), frame) << "transfer " << transfer << " after the start";
}

// The host's reads are cancelled and queued anew while the camera goes on streaming, as when
// its stop did not reach it: the stream begins with the rest of a frame, and whole frames
// keep coming after it.
TEST(QCyUsbRestart, AStreamJoinedInsideAFrameKeepsComing)
{
    // The largest frame of these cameras: 5472 x 3648 at 16 bits.
    OneCamera one(0x32000);
    ASSERT_TRUE(one.isFound());
    const qCyUsbHandle handle = one.handle();
    std::uint8_t deep = 1;
    ASSERT_TRUE(qCyUsbVendorReqWrite(handle, p::vendor::kD1, 0, 0, &deep, 1));
    // Slow enough that the host's reads stay well ahead of the camera.
    one.camera.setSlowestReadout(2000);
    const std::size_t frame = frameBytes(one.camera.geometry());
    ASSERT_GT(frame, std::size_t{5472} * 3648 * 2);
    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    ASSERT_TRUE(streamSwitch(handle, 1));
    // Far enough into the frame that its rest takes fewer reads than a whole frame.
    ASSERT_TRUE(readChunks(handle, 10)) << "the frame did not begin";
    ASSERT_EQ(qCyUsbStopRawDataRead(handle, 1), 1);
    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    EXPECT_LT(readTransfer(handle), frame) << "the stream began at a frame";
    for (int transfer = 1; transfer <= 3; ++transfer)
        ASSERT_EQ(readTransfer(handle), frame) << "whole frame " << transfer;
}

TEST(QCyUsbRestart, ARestartBetweenFramesQueuesItsReadsAtOnceWithoutNewBuffers)
{
    outside::cooled::SimulatedUsbCamera camera(0x31200, 0);  // 4000 x 3000, the largest default frame
    camera.plug();
    qCyUsbHandle handles[16] = {};
    std::int32_t count = 0;
    qCyUsbEnumCam(handles, &count);
    ASSERT_EQ(count, 1);
    const qCyUsbHandle handle = handles[0];
    const std::size_t frame = frameBytes(camera.geometry());

    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    ASSERT_TRUE(streamSwitch(handle, 1));
    ASSERT_TRUE(aWholeFrameArrives(handle, frame)) << "no whole frame at the start";

    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        ASSERT_TRUE(streamSwitch(handle, 0));
        ASSERT_EQ(qCyUsbStopRawDataRead(handle, 1), 1);
        waitUntilStopped(camera);
        const std::size_t before = ovik::testing::heldBytes();
        ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
        const std::size_t after = ovik::testing::heldBytes();
        EXPECT_LT(after > before ? after - before : 0, kChunkBytes) << "the restart took new buffers for its reads";
        EXPECT_GE(camera.pendingHostReads() * kChunkBytes, frame)
            << "the camera would wait for the host to queue reads for a frame";
        ASSERT_TRUE(streamSwitch(handle, 1));
        EXPECT_TRUE(aWholeFrameArrives(handle, frame)) << "no whole frame after the restart";
    }
    streamSwitch(handle, 0);
    qCyUsbStopRawDataRead(handle, 0);
    qCyUsbReleaseCam();
}

}  // namespace
