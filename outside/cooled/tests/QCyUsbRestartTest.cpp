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

bool registerWrite(qCyUsbHandle handle, std::uint16_t reg, std::uint16_t value)
{
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return qCyUsbVendorReqWrite(handle, p::vendor::kRegister16Write, 0, reg, bytes, 2) != 0;
}

// Waits (bounded) until the camera has filled every read the host queued.
bool readsAllFilled(const outside::cooled::SimulatedUsbCamera& camera)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (camera.pendingHostReads() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A Kelo-C2 streams on while the host programs it, as for a snapshot from live view: its
// small frames fill every read the host queued at the stream's start, and the host, having
// read them, keeps reads for frames of that size. The camera's frames then grow fourfold
// (binned 2 instead of 4): they come all the same, whole.
TEST(QCyUsbRestart, FramesLongerThanTheStreamCarriedSoFarCome)
{
    OneCamera one(0x40500);
    ASSERT_TRUE(one.isFound());
    const qCyUsbHandle handle = one.handle();
    constexpr std::uint16_t kBinningRegister = 0x22, kBinned4 = 0x33, kBinned2 = 0x11;
    // A window of 2560 x 1920 sensor pixels.
    ASSERT_TRUE(registerWrite(handle, 3, 1919));
    ASSERT_TRUE(registerWrite(handle, 4, 2559));
    ASSERT_TRUE(registerWrite(handle, kBinningRegister, kBinned4));
    const std::size_t small = frameBytes(one.camera.geometry());
    ASSERT_EQ(small, std::size_t{640} * 480 + 5);
    ASSERT_EQ(qCyUsbBeginRawDataRead(handle), 1);
    std::uint8_t zero = 0;
    ASSERT_TRUE(qCyUsbVendorReqWrite(handle, p::vendor::kStreamStart, 0, 0, &zero, 1));
    ASSERT_TRUE(readsAllFilled(one.camera)) << one.camera.pendingHostReads() << " reads still wait for data";

    ASSERT_TRUE(registerWrite(handle, kBinningRegister, kBinned2));
    const std::size_t large = frameBytes(one.camera.geometry());
    ASSERT_EQ(large, std::size_t{1280} * 960 + 5);
    int smallFrames = 0;
    std::size_t transfer = 0;
    while ((transfer = readTransfer(handle)) == small) ++smallFrames;
    ASSERT_EQ(transfer, large) << "after " << smallFrames << " frames of " << small << " bytes";
    EXPECT_GT(smallFrames, 0);
    EXPECT_EQ(readTransfer(handle), large) << "the second large frame";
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
