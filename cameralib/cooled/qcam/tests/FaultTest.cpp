// Faults on the capture road: unplugging mid-stream, stopping during a blocked read,
// frames of another live size.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <qCam/CooledProtocol.h>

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

// Waits (at most 20 s) until the condition holds.
template <typename Condition>
::testing::AssertionResult eventually(Condition condition, const char* what)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (Clock::now() > deadline) return ::testing::AssertionFailure() << "not within 20 s: " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

TEST(Faults, UnplugAndReplugMidStreamRecoversWithEverySettingSentAgain)
{
    PluggedCameras cameras({0x31200});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_TRUE(qCamSetMode(handle, 21));
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    Frame frame;
    ASSERT_TRUE(waitForFrameOfSize(handle, 1328, 1000, frame));

    // The transport's handle names the device that was pulled out: however soon the camera
    // comes back, the reader's waits fail until it has bound the handle to the new device,
    // which knows none of the settings.
    cameras.replug(0);
    auto& camera = cameras.camera(0);
    ASSERT_TRUE(eventually([&] { return camera.framesSent() >= 2; }, "frames after the re-plug"));
    for (std::uint8_t request : {0xD5, 0xD1, 0xD4, 0xD3}) EXPECT_TRUE(received(camera, request)) << request;
    const std::uint32_t sentNow = camera.framesSent();
    ASSERT_TRUE(eventually([&] { return camera.framesSent() >= sentNow + 2; }, "frames after the recovery"));
    ASSERT_TRUE(waitForFrameOfSize(handle, 1328, 1000, frame));
    qCamStopCapture(handle);
}

struct ReadErrorCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t mode;  // 0: none set
    int failures;
};

// Reads of the stream fail with an I/O error, one in each of several frames: the transport
// queues the reads again and live capture goes on. The first road passes over failed
// reads; the second road recovers through its reset steps (a camera that still fails after
// being bound again, at the sixth failure in a row, is given up).
TEST(Faults, LiveCaptureGoesOnAfterReadErrors)
{
    const ReadErrorCase cases[] = {
        {"first road, eight failures", 0x40500, 0, 8},
        {"second road, three failures", 0x31200, 21, 3},
    };
    for (const ReadErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        qCamHandle handle = cameras.open().at(0);
        if (c.mode != 0) {
            ASSERT_TRUE(qCamSetMode(handle, c.mode));
        }
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame));
        auto& camera = cameras.camera(0);
        camera.failNextReads(c.failures);
        const std::uint32_t sent = camera.framesSent();
        ASSERT_TRUE(eventually([&] { return camera.framesSent() >= sent + 10; }, "the camera sends on"));
        // Frames finished before the errors are taken out first; three more must come.
        while (qCamGetFrame(handle, nullptr, nullptr, nullptr, nullptr)) {
        }
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(waitForFrame(handle, frame)) << "frame " << i << " after the errors";
        qCamStopCapture(handle);
    }
}

// A capture whose reader blocks: it waits in a transport read or in a long exposure.
struct BlockedReader {
    std::uint32_t type;
    double exposureMs;
    double speedUp;   // below 1: the camera reads its frame out that much slower
    bool readsFirst;  // the reader reads at once (else it first waits out the exposure)
    const char* where;
};

// Each camera would take a minute to deliver the frame the reader waits for; the stop
// comes back long before that (the bound leaves a loaded machine 20 s of room).
TEST(Faults, StopReturnsWhileAReadWaitsForALongExposure)
{
    const BlockedReader readers[] = {
        {0x10110, 60000.0, 1.0, true, "qWinUsb whole-frame read"},
        {0x31200, 60000.0, 1.0, true, "qCyUsb stream wait of the second road"},
        {0x20100, 60000.0, 1.0, false, "family-2 long-exposure wait"},
        {0x20100, 1000.0, 1.0 / 60, true, "family-2 whole-frame read"},
    };
    for (const BlockedReader& reader : readers) {
        SCOPED_TRACE(reader.where);
        PluggedCameras cameras({reader.type}, reader.speedUp);
        qCamHandle handle = cameras.open().at(0);
        ASSERT_TRUE(qCamSetExposure(handle, reader.exposureMs));
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        auto& camera = cameras.camera(0);
        if (reader.readsFirst)
            ASSERT_TRUE(eventually([&] { return camera.pendingHostReads() > 0; }, "a read waits at the camera"));
        else
            ASSERT_TRUE(eventually([&] { return received(camera, protocol::vendor::kStreamStart); }, "stream start"));
        const auto start = Clock::now();
        qCamStopCapture(handle);
        const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(stopMs, 20000) << "the stop waited for the frame";
        EXPECT_TRUE(qCamBeginCapture(handle, 1));  // both threads ended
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
    // Every frame the camera sends is 1280 wide: each one taken is dropped.
    int dropped = 0;
    ASSERT_TRUE(eventually(
        [&] {
            std::uint32_t width = 0, height = 0, bits = 0;
            EXPECT_FALSE(qCamGetFrame(handle, frame.bytes.data(), &width, &height, &bits));
            if (width == 1280) ++dropped;
            return dropped == 3;
        },
        "three frames of the camera's size"));
    ASSERT_TRUE(qCamSetLiveFrameSize(handle, 0, 0));
    EXPECT_TRUE(waitForFrame(handle, frame));
    qCamStopCapture(handle);
}

}  // namespace
}  // namespace qcam::testing
