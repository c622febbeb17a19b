// The contract of the exported interface, in both driver models: no exception crosses it, a
// frame callback may call back into the library, and stop and close of one camera may come
// from two threads at once. Each test's receiver ends with the scope that holds it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <Watchdog.h>
#include <outside/usb3/ThrownFaults.h>

#include "ClientFixture.h"
#include "FrameWaiter.h"

using namespace vantri::testing;
using namespace outside::usb3;
using ovik::testing::Watchdog;

namespace {

constexpr auto kDeadlockLimit = std::chrono::seconds(120);

using ExportBarrier = Client;

// A driver that lets an exception escape: the export answers the library's status for it,
// the camera goes on working once the driver does.
TEST_P(ExportBarrier, ExceptionsInsideAnExportBecomeItsStatus)
{
    const int id = open();
    ASSERT_GT(id, 0);
    const struct {
        int fault;
        int status;
    } cases[] = {{kThrowOutOfMemory, HALIX_NO_MEMORY}, {kThrowFailure, HALIX_ERROR}};
    // Gamma's getter: GetParam of the gamma record (new model), slot 69 (legacy model).
    auto failGamma = [&](int result) {
        if (newCamera)
            newCamera->fail("GetParam", tqcam::kGamma, result);
        else
            legacyCamera->failSlot(69, result);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        failGamma(c.fault);
        unsigned char gamma = 0;
        EXPECT_EQ(library.CameraGetGamma(id, &gamma), c.status);
        EXPECT_EQ((GetParam() == Model::New ? library.Halix2_CameraGetGamma : library.Halix1_CameraGetGamma)(id, &gamma),
                  c.status)
            << "the twin itself";
        failGamma(1);
        EXPECT_EQ(library.CameraGetGamma(id, &gamma), 1);
    }
    EXPECT_EQ(library.CameraUnInit(id), 1);
}

using CallbackReentry = Client;

// The callback calls a getter, a setter and a speed change that holds frame delivery (all
// work), close (refused while it runs) and, at its fifth frame, stop (works, and no
// callback follows). Then the camera plays again and closes from the test's thread.
TEST_P(CallbackReentry, ParameterCallsAndStopWorkAndCloseIsRefused)
{
    Watchdog watchdog(kDeadlockLimit, "a frame callback calling back into the library");
    const int id = open();
    ASSERT_GT(id, 0);
    FrameWaiter frames;
    std::atomic<int> parameterFailures{0};
    std::atomic<int> closeResult{0};
    std::atomic<int> stopResult{0};
    std::atomic<int> afterStop{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> calls{0};
    const FrameReceiverScope receiving(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        if (stopped)
            ++afterStop;
        library.CameraISP(cameraId, frame, info);
        unsigned char gamma = 0;
        if (library.CameraGetGamma(cameraId, &gamma) != 1 || library.CameraSetGamma(cameraId, gamma) != 1 ||
            library.CameraSetFrameSpeed(cameraId, 0) != 1)
            ++parameterFailures;
        closeResult = library.CameraUnInit(cameraId);
        if (++calls == 5) {
            stopResult = library.CameraStop(cameraId);
            stopped = true;
        }
        frames.add();
    });
    ASSERT_EQ(library.CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(5)) << "frames while the callback calls back";
    EXPECT_EQ(parameterFailures.load(), 0);
    EXPECT_EQ(closeResult.load(), HALIX_NOT_SUPPORTED) << "close from inside the callback is refused";
    EXPECT_EQ(stopResult.load(), 1);
    EXPECT_TRUE(deviceExists()) << "the refused close changed nothing";
    EXPECT_EQ(frames.count(), 5) << "no callback after the stop";

    // The stream has ended: a play from here starts it again.
    const int before = frames.count();
    ASSERT_EQ(library.CameraPlay(id), 1);
    EXPECT_TRUE(frames.waitFor(before + 3)) << "frames after the stop from inside the callback";
    ASSERT_EQ(library.CameraStop(id), 1);
    EXPECT_EQ(afterStop.load(), frames.count() - before) << "no callback between the stop and the next play";
    EXPECT_EQ(library.CameraUnInit(id), 1);
    EXPECT_FALSE(deviceExists());
}

// Re-opening from inside a callback is not done either (the new model never re-opens), and
// the camera streams on.
TEST_P(CallbackReentry, ReinitFromInsideTheCallbackIsRefused)
{
    Watchdog watchdog(kDeadlockLimit, "a re-init from inside a frame callback");
    const int id = open();
    ASSERT_GT(id, 0);
    FrameWaiter frames;
    std::atomic<int> reinitResult{0};
    const FrameReceiverScope receiving(id, [&](int cameraId, unsigned char*, HalixFrameInfo*) {
        reinitResult = library.CameraReinit(cameraId);
        frames.add();
    });
    ASSERT_EQ(library.CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(reinitResult.load(), HALIX_NOT_SUPPORTED);
    EXPECT_TRUE(frames.waitFor(6)) << "the camera streams on";
    EXPECT_EQ(library.CameraUnInit(id), 1);
}

using StopAndClose = Client;

// Two threads, released together, stop and close one streaming camera whose callback calls
// back into the library; many times over. The close always succeeds, the stop succeeds or
// finds the camera gone, and nothing is left running.
TEST_P(StopAndClose, FromTwoThreadsAtOnce)
{
    Watchdog watchdog(kDeadlockLimit, "stop and close from two threads");
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int id = open();
        ASSERT_GT(id, 0);
        FrameWaiter frames;
        const FrameReceiverScope receiving(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            library.CameraISP(cameraId, frame, info);
            unsigned char gamma = 0;
            library.CameraGetGamma(cameraId, &gamma);
            frames.add();
        });
        ASSERT_EQ(library.CameraPlay(id), 1);
        ASSERT_TRUE(frames.waitFor(2));
        std::promise<void> go;
        std::shared_future<void> start = go.get_future().share();
        std::atomic<int> stopResult{0};
        std::atomic<int> closeResult{0};
        std::thread stopper([&] {
            start.wait();
            stopResult = library.CameraStop(id);
        });
        std::thread closer([&] {
            start.wait();
            closeResult = library.CameraUnInit(id);
        });
        go.set_value();
        stopper.join();
        closer.join();
        EXPECT_EQ(closeResult.load(), 1);
        EXPECT_TRUE(stopResult == 1 || stopResult == noCamera()) << stopResult;
        EXPECT_FALSE(deviceExists());
        const int closedAt = frames.count();
        EXPECT_EQ(library.CameraPlay(id), noCamera()) << "closed";
        EXPECT_EQ(frames.count(), closedAt) << "no callback after the close";
    }
}

using ReceiverScope = Client;

// A test that returns early leaves its camera streaming: the receiver goes with the scope
// that held it, and the camera's further frames reach no receiver.
TEST_P(ReceiverScope, NoFrameReachesAReceiverAfterItsScope)
{
    const int id = open();
    ASSERT_GT(id, 0);
    std::atomic<int> calls{0};
    std::atomic<bool> scopeEnded{false};
    std::atomic<int> callsAfterScope{0};
    {
        const FrameReceiverScope receiving(id, [&](int, unsigned char*, HalixFrameInfo*) {
            if (scopeEnded)
                ++callsAfterScope;
            ++calls;
        });
        ASSERT_EQ(library.CameraPlay(id), 1);
        ASSERT_TRUE(waitUntil([&] { return calls > 0; })) << "no frame";
    }
    scopeEnded = true;
    const auto delivered = [&] { return newCamera ? newCamera->rawCallbacks() : legacyCamera->framesDelivered(); };
    const uint64_t atEnd = delivered();
    constexpr uint64_t kFramesAfter = 5;
    ASSERT_TRUE(waitUntil([&] { return delivered() >= atEnd + kFramesAfter; })) << "the camera streams on";
    EXPECT_EQ(callsAfterScope.load(), 0) << "receiver calls after its scope ended";
    EXPECT_EQ(library.CameraUnInit(id), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryDriverModel, ExportBarrier, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, CallbackReentry, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, StopAndClose, ::testing::Values(Model::New, Model::Legacy), modelName);
INSTANTIATE_TEST_SUITE_P(EveryDriverModel, ReceiverScope, ::testing::Values(Model::New, Model::Legacy), modelName);

}  // namespace
