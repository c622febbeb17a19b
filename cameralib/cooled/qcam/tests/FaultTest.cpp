// Faults on the capture road: unplugging mid-stream, stopping during a blocked read,
// frames of another live size.

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>
#include <qCam/OwnParameters.h>

#include "CooledTestSupport.h"
#include "Watchdog.h"

namespace qcam::testing {
namespace {

// An exposure no test outlives: a stop that waits for its frame never returns in time.
constexpr double kHourMs = 3600.0 * 1000.0;
// A stop that interrupts its reader returns at once; the bound leaves a loaded machine room.
constexpr std::chrono::seconds kStopLimit{60};

// Stops the capture on a thread of its own (running `onStopThread` there first) and waits
// for the stop at most `limit`. A stop still waiting then is released by pulling the
// camera out, so that the test ends either way.
::testing::AssertionResult stopWithin(qCamHandle handle, outside::cooled::SimulatedUsbCamera& camera,
                                      std::chrono::seconds limit, const std::function<void()>& onStopThread = {})
{
    std::promise<void> returned;
    std::future<void> stopped = returned.get_future();
    std::thread stopper([&] {
        if (onStopThread) onStopThread();
        qCamStopCapture(handle);
        returned.set_value();
    });
    const bool inTime = stopped.wait_for(limit) == std::future_status::ready;
    if (!inTime) camera.unplug();
    {
        ovik::testing::Watchdog watchdog(std::chrono::seconds(60), "the stop after the camera was pulled out");
        stopper.join();
    }
    if (inTime) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the stop did not return within " << limit.count()
                                         << " s: it waited for the frame";
}

// QCAM_PARAM_CAMERA_UNPLUGGED of the camera; -1 when the library does not answer it.
int unpluggedAnswer(qCamHandle handle)
{
    std::uint8_t unplugged = 0;
    return qCamGetParam(handle, QCAM_PARAM_CAMERA_UNPLUGGED, &unplugged) == 0 ? unplugged : -1;
}

struct ReplugMidStreamCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t mode;  // 0: none set
    // A new device at the camera's port (a re-plugged cable: it knows none of the settings),
    // else the same device back.
    bool newDevice;
    std::vector<std::uint8_t> settingRequests;  // requests that only a full programming sends
};

// Pulled out mid-stream, the camera is found gone; plugged in again at its port, the capture
// reaches it again by itself, sends it every setting and streams, with no stop and start.
TEST(Faults, UnplugAndReplugMidStreamRecoversWithEverySettingSentAgain)
{
    namespace v = protocol::vendor;
    const ReplugMidStreamCase cases[] = {
        {"second road, a new device", 0x31200, 21, true, {v::kD5, v::kD1, v::kD4, v::kD3}},
        {"first road on qCyUsb, a new device", 0x40500, 0, true, {v::kRegister16Write, v::kReadoutSpeed}},
        {"first road on qWinUsb, the same device", 0x10110, 0, false, {v::kSettingBlock, v::kStreamStart}},
    };
    for (const ReplugMidStreamCase& c : cases) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        qCamHandle handle = cameras.open().at(0);
        if (c.mode != 0) {
            ASSERT_TRUE(qCamSetMode(handle, c.mode));
        }
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame before;
        ASSERT_TRUE(waitForFrame(handle, before));

        cameras.camera(0).unplug();
        ASSERT_TRUE(eventually([&] { return unpluggedAnswer(handle) == 1; }, "the capture finds the camera gone"));
        if (c.newDevice) {
            cameras.replug(0);
        } else {
            cameras.camera(0).clearRequests();
            cameras.camera(0).plug();
        }
        auto& camera = cameras.camera(0);
        const std::uint32_t sent = camera.framesSent();
        ASSERT_TRUE(eventually([&] { return camera.framesSent() >= sent + 2; }, "frames after the re-plug"));
        EXPECT_EQ(unpluggedAnswer(handle), 0);
        for (std::uint8_t request : c.settingRequests) EXPECT_TRUE(received(camera, request)) << int(request);
        // Frames finished before the camera was pulled out are taken out first.
        while (qCamGetFrame(handle, nullptr, nullptr, nullptr, nullptr)) {
        }
        Frame after;
        EXPECT_TRUE(waitForFrameOfSize(handle, before.width, before.height, after));
        qCamStopCapture(handle);
    }
}

// Each USB reader waits, idle, for a camera pulled out mid-stream to come back; a stop ends the
// wait, and the camera is still found gone.
TEST(Faults, AStopEndsTheWaitForACameraPulledOut)
{
    const std::pair<std::uint32_t, std::uint8_t> readers[] = {{0x40500, 0}, {0x10110, 0}, {0x31200, 21}};
    for (const auto& [type, mode] : readers) {
        SCOPED_TRACE(typeTestName(type));
        PluggedCameras cameras({type});
        qCamHandle handle = cameras.open().at(0);
        if (mode != 0) {
            ASSERT_TRUE(qCamSetMode(handle, mode));
        }
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame));
        cameras.camera(0).unplug();
        ASSERT_TRUE(eventually([&] { return unpluggedAnswer(handle) == 1; }, "the capture finds the camera gone"));
        const auto stopStart = std::chrono::steady_clock::now();
        EXPECT_TRUE(stopWithin(handle, cameras.camera(0), kStopLimit));
        std::printf("%s: the stop took %.1f ms\n", typeTestName(type).c_str(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopStart).count());
        EXPECT_EQ(unpluggedAnswer(handle), 1);
    }
}

struct GoneForARequestCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t mode;  // 0: none set
    // Whether the camera got what only a full programming sends, not a start after a stop.
    bool (*fullyProgrammed)(const outside::cooled::SimulatedUsbCamera& camera);
};

bool receivedCommand(const outside::cooled::SimulatedUsbCamera& camera, std::uint8_t command)
{
    for (const outside::cooled::ReceivedRequest& r : camera.requests())
        if (r.kind == outside::cooled::ReceivedRequest::Kind::Interrupt && r.request == command) return true;
    return false;
}

// A request that finds the camera pulled out never reaches it, whoever sends it and whether or
// not a capture runs: the camera is found unplugged at once, and once it is back where it was
// (the same device, which kept what it had), the next capture sends it every setting.
TEST(Faults, ARequestThatFindsTheCameraGoneHasTheNextStartSendEverySetting)
{
    const GoneForARequestCase cases[] = {
        {"first road on qCyUsb", 0x40500, 0,
         [](const auto& camera) { return received(camera, protocol::vendor::kReadoutSpeed); }},
        {"first road on qWinUsb", 0x10110, 0,
         [](const auto& camera) { return receivedCommand(camera, protocol::command::kGain); }},
        {"second road", 0x31200, 21, [](const auto& camera) { return received(camera, protocol::vendor::kD5); }},
    };
    for (const GoneForARequestCase& c : cases) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        qCamHandle handle = cameras.open().at(0);
        if (c.mode != 0) {
            ASSERT_TRUE(qCamSetMode(handle, c.mode));
        }
        auto& camera = cameras.camera(0);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame frame;
        ASSERT_TRUE(waitForFrame(handle, frame));
        qCamStopCapture(handle);

        camera.unplug();
        EXPECT_EQ(qCamCommunicationTest(handle), 0);
        EXPECT_EQ(unpluggedAnswer(handle), 1) << "the request that found the camera gone";
        camera.clearRequests();
        camera.plug();
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_EQ(unpluggedAnswer(handle), 0);
        EXPECT_TRUE(waitForFrameOfSize(handle, frame.width, frame.height, frame));
        EXPECT_TRUE(c.fullyProgrammed(camera)) << "the camera back was not programmed anew";
        qCamStopCapture(handle);
    }
}

struct PulledBetweenCapturesCase {
    const char* label;
    std::uint32_t type;
    std::uint8_t mode;  // 0: none set
    std::vector<std::uint8_t> settingRequests;  // requests that only a full programming sends
};

// The camera is pulled out during live capture, and the capture is stopped while it is out. A
// capture started while it is out, or while a camera of its type is at another port, leaves
// it unplugged; once a new camera is at its port (a re-plugged cable: a new device that knows
// none of the settings), the next capture binds it, sends it every setting, and streams.
TEST(Faults, ACameraPulledOutBetweenCapturesIsBoundAgainAtTheNextStart)
{
    const PulledBetweenCapturesCase cases[] = {
        {"second road", 0x31200, 21, {protocol::vendor::kD5, protocol::vendor::kD1, protocol::vendor::kD4}},
        {"first road", 0x40500, 0, {protocol::vendor::kRegister16Write, protocol::vendor::kReadoutSpeed}},
    };
    for (const PulledBetweenCapturesCase& c : cases) {
        SCOPED_TRACE(c.label);
        PluggedCameras cameras({c.type});
        qCamHandle handle = cameras.open().at(0);
        if (c.mode != 0) {
            ASSERT_TRUE(qCamSetMode(handle, c.mode));
        }
        EXPECT_EQ(unpluggedAnswer(handle), 0);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        Frame before;
        ASSERT_TRUE(waitForFrame(handle, before));
        cameras.camera(0).unplug();
        ASSERT_TRUE(eventually([&] { return unpluggedAnswer(handle) == 1; }, "the capture finds the camera gone"));
        qCamStopCapture(handle);

        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_EQ(unpluggedAnswer(handle), 1) << "not plugged in again";
        qCamStopCapture(handle);
        outside::cooled::SimulatedUsbCamera elsewhere(c.type, 1);
        elsewhere.plug();
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_EQ(unpluggedAnswer(handle), 1) << "plugged in at another port";
        qCamStopCapture(handle);

        cameras.replug(0);
        ASSERT_TRUE(qCamBeginCapture(handle, 1));
        EXPECT_EQ(unpluggedAnswer(handle), 0);
        Frame after;
        EXPECT_TRUE(waitForFrameOfSize(handle, before.width, before.height, after));
        for (std::uint8_t request : c.settingRequests) EXPECT_TRUE(received(cameras.camera(0), request)) << int(request);
        qCamStopCapture(handle);
    }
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
        // Each frame the camera sends takes one failure; a loaded machine makes them slowly.
        ASSERT_TRUE(eventually([&] { return camera.framesSent() >= sent + c.failures; }, "every failed read",
                               std::chrono::seconds(120)));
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

// Each camera would take an hour to deliver the frame the reader waits for; the stop comes
// back at once.
TEST(Faults, StopReturnsWhileAReadWaitsForALongExposure)
{
    const BlockedReader readers[] = {
        {0x10110, kHourMs, 1.0, true, "qWinUsb whole-frame read"},
        {0x31200, kHourMs, 1.0, true, "qCyUsb stream wait of the second road"},
        {0x20100, kHourMs, 1.0, false, "family-2 long-exposure wait"},
        {0x20100, 1000.0, 1.0 / 3600, true, "family-2 whole-frame read"},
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
        ASSERT_TRUE(stopWithin(handle, camera, kStopLimit));
        EXPECT_TRUE(qCamBeginCapture(handle, 1));  // both threads ended
        qCamStopCapture(handle);
    }
}

// Family 2 begins its long-exposure wait right after its stream start. A stop that comes
// while the stream start is on its way (the camera holds it here until the stop waits for
// the reader) still ends the wait, not an hour later.
TEST(Faults, AStopDuringTheStreamStartEndsTheLongExposureWait)
{
    PluggedCameras cameras({0x20100}, 1.0);
    qCamHandle handle = cameras.open().at(0);
    auto& camera = cameras.camera(0);
    ASSERT_TRUE(qCamSetExposure(handle, kHourMs));
    camera.holdNextVendorRequest(protocol::vendor::kStreamStart);
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_TRUE(eventually([&] { return camera.holdsRequest(); }, "the reader's stream start held at the camera"));

    // Shared with the sleep function, which another thread may still be running.
    struct Release {
        std::atomic<std::thread::id> stopThread{};
        std::atomic<bool> done{false};
    };
    const auto release = std::make_shared<Release>();
    const platform::SleepFunction realSleep = platform::setSleepFunction([release, &camera](std::uint32_t ms) {
        if (std::this_thread::get_id() == release->stopThread.load() && !release->done.exchange(true))
            camera.releaseHeldRequest();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    EXPECT_TRUE(stopWithin(handle, camera, kStopLimit, [&] { release->stopThread = std::this_thread::get_id(); }));
    platform::setSleepFunction(realSleep);
    EXPECT_TRUE(release->done) << "the stop returned before the stream start went on";
}

// The reader checks that the capture runs, then queues its read: a stop whose abort falls
// between the two finds no read to cancel. Here the camera holds the reader just before its
// read is queued until the stop has made its first abort; the read then waits for an
// hour-long frame, and only an abort made again releases it.
TEST(Faults, AStopJustBeforeTheReadIsQueuedAbortsItAgain)
{
    PluggedCameras cameras({0x10110}, 1.0);
    qCamHandle handle = cameras.open().at(0);
    auto& camera = cameras.camera(0);
    ASSERT_TRUE(qCamSetExposure(handle, kHourMs));

    // Shared with the hook and the sleep function, which other threads may still be running.
    struct Window {
        std::atomic<bool> armed{true};
        std::promise<void> reached;
        std::promise<void> aborted;
        std::shared_future<void> abortedSoon{aborted.get_future().share()};
        std::atomic<std::thread::id> stopThread{};
        std::atomic<bool> released{false};
    };
    const auto window = std::make_shared<Window>();
    std::future<void> reached = window->reached.get_future();
    camera.beforeStreamReadQueued([window] {
        if (!window->armed.exchange(false)) return;
        window->reached.set_value();
        window->abortedSoon.wait_for(kStopLimit);
    });
    ASSERT_TRUE(qCamBeginCapture(handle, 1));
    ASSERT_EQ(reached.wait_for(kStopLimit), std::future_status::ready) << "the reader never came to queue a read";

    // The stop's first pause comes right after its first abort.
    const platform::SleepFunction realSleep = platform::setSleepFunction([window](std::uint32_t ms) {
        if (std::this_thread::get_id() == window->stopThread.load() && !window->released.exchange(true))
            window->aborted.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    EXPECT_TRUE(stopWithin(handle, camera, kStopLimit, [&] { window->stopThread = std::this_thread::get_id(); }));
    platform::setSleepFunction(realSleep);
    camera.beforeStreamReadQueued({});
    EXPECT_TRUE(window->released) << "the stop returned before the reader queued its read";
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
