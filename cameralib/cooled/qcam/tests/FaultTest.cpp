// Faults on the capture road: unplugging mid-stream, stopping during a blocked read,
// frames of another live size.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = outside::cooled::ReceivedRequest::Kind;

bool received(const outside::cooled::SimulatedUsbCamera& camera, std::uint8_t request)
{
    for (const auto& r : camera.requests())
        if (r.kind == Kind::VendorOut && r.request == request) return true;
    return false;
}

TEST(Faults, UnplugAndReplugMidStreamRecoversWithEverySettingSentAgain)
{
    PluggedCameras cameras({0x31200});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, 1328, 1000, frame));

    cameras.camera(0).unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cameras.camera(0).clearRequests();
    const std::uint32_t sentBefore = cameras.camera(0).framesSent();
    cameras.camera(0).plug();
    // The reader binds its handle to the re-plugged camera and programs it from scratch.
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline && cameras.camera(0).framesSent() < sentBefore + 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(cameras.camera(0).framesSent(), sentBefore + 2);
    for (std::uint8_t request : {0xD5, 0xD1, 0xD4, 0xD3}) EXPECT_TRUE(received(cameras.camera(0), request)) << request;
    const std::uint32_t sentNow = cameras.camera(0).framesSent();
    while (Clock::now() < deadline && cameras.camera(0).framesSent() < sentNow + 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(waitForFrameOfSize(handle, 1328, 1000, frame));
    qCamStopCapture(handle);
}

TEST(Faults, StopReturnsWhileAReadWaitsForALongExposure)
{
    // One camera per reader that can block: a qWinUsb whole-frame read, a qCyUsb stream
    // wait of the second road, and a family-2 long-exposure wait.
    for (std::uint32_t type : {0x10110u, 0x31200u, 0x20100u}) {
        PluggedCameras cameras({type}, 1.0);
        qCamHandle handle = cameras.open().at(0);
        ASSERT_TRUE(qCamSetExposure(handle, 4000.0));
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        qCamStopCapture(handle);
        // Well under the 3.7 s the exposure still had to run, with room for a loaded machine.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000)) << std::hex << type;
        EXPECT_TRUE(qCamBeginCapture(handle, 1)) << std::hex << type;  // both threads ended
        qCamStopCapture(handle);
    }
}

TEST(Faults, FramesOfAnotherLiveSizeAreDroppedOnePerCall)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handle, frame));
    ASSERT_TRUE(qCamSetLiveFrameSize(handle, 640, 480));
    const std::uint32_t sent = cameras.camera(0).framesSent();
    int dropped = 0;
    while (cameras.camera(0).framesSent() < sent + 5) {
        std::uint32_t width = 0, height = 0, bits = 0;
        EXPECT_FALSE(qCamGetFrame(handle, frame.bytes.data(), &width, &height, &bits));
        if (width == 1280) ++dropped;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(dropped, 0);
    ASSERT_TRUE(qCamSetLiveFrameSize(handle, 0, 0));
    EXPECT_TRUE(waitForFrame(handle, frame));
    qCamStopCapture(handle);
}

}  // namespace
}  // namespace qcam::testing
