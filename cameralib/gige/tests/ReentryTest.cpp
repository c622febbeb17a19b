// A frame callback that calls back into the library, and stop and close from other threads
// while frames arrive. Each test runs under a watchdog: a deadlock ends it with a message.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "GigeTestBench.h"
#include "Watchdog.h"

using namespace gigetest;
using ovik::testing::Watchdog;

namespace {

// What the callback does with each frame, and what the library answered.
struct ReentrantCallback {
    enum class Calls { Parameters, Stop, Close };
    static inline std::atomic<Calls> calls{Calls::Parameters};
    static inline std::atomic<int> frames{0};
    static inline std::atomic<int> answered{0};  // calls that gave the answer expected of them
    static inline std::atomic<int> unexpected{0};
    // One callback stays inside until another thread has begun to stop capture, and then
    // calls in again and again.
    static inline bool holdOneCallback = false;
    static inline bool holding = false;
    static inline bool stopBegun = false;
    static inline std::mutex mutex;  // guards the three flags above; the waits on `changed`
    static inline std::condition_variable changed;

    static void reset(Calls what)
    {
        calls = what;
        frames = 0;
        answered = 0;
        unexpected = 0;
        std::lock_guard<std::mutex> lock(mutex);
        holdOneCallback = holding = stopBegun = false;
    }

    // Called by the thread that stops capture.
    static bool waitUntilACallbackHolds()
    {
        std::unique_lock<std::mutex> lock(mutex);
        holdOneCallback = true;
        return changed.wait_for(lock, std::chrono::seconds(10), [] { return holding; });
    }
    static void beginStop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopBegun = true;
        }
        changed.notify_all();
    }

    static bool callAgainWhileStopping(int index)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!holdOneCallback || holding)
                return true;
            holding = true;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(10), [] { return stopBegun; }))
                return false;
        }
        // Between two calls the stopping thread finds the device's locks free.
        bool answered = true;
        for (int call = 0; call < 200; ++call) {
            YR_GainValue gains{};
            answered = YR_GetGainValue(&gains, index) == YR_SUCCESS && answered;
            std::this_thread::yield();
        }
        return answered;
    }

    static void onFrame(YR_FrameInfo* info)
    {
        if (info->data == nullptr)
            return;
        const int index = info->index;
        bool expected = true;
        switch (calls.load()) {
        case Calls::Parameters: {
            YR_GainValue gains{};
            int rows = 0;
            char text[32] = {};
            expected = YR_GetGainValue(&gains, index) == YR_SUCCESS && YR_GetExposureValue(&rows, index) == YR_SUCCESS &&
                       YR_SetExposureValue(rows, index) == YR_SUCCESS &&
                       YR_GetUserDefNum(text, index) == YR_SUCCESS &&  // waits for the camera's reply
                       callAgainWhileStopping(index);
            break;
        }
        case Calls::Stop: {
            // A thread that was asked to end from its callback delivers no further frame.
            thread_local bool stoppedHere = false;
            expected = !stoppedHere && YR_StopCapture(index) == YR_SUCCESS;
            stoppedHere = true;
            break;
        }
        case Calls::Close: {
            uint32_t size = 0;
            uint8_t* buffer = nullptr;
            int width = 0, height = 0;
            YR_DevCapRelease(index);
            expected = YR_CloseDevice(index) == YR_ERR_FAILED && YR_SetROI(0, 0, 64, 64, index) == YR_ERR_FAILED &&
                       YR_GetFrameBuffer(&size, &buffer, &width, &height, index) == YR_ERR_FAILED &&
                       YR_StartCapture(index) == YR_ERR_FAILED && buffer == nullptr;
            break;
        }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++(expected ? answered : unexpected);
            ++frames;
        }
        changed.notify_all();
    }

    static bool waitForFrames(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return frames >= count; });
    }
};

class CallbackReentry : public ::testing::Test {
protected:
    void start(ReentrantCallback::Calls calls)
    {
        ASSERT_TRUE(openAndInitialise());
        ReentrantCallback::reset(calls);
        YR_SetCallBack(&ReentrantCallback::onFrame, 0);
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    }

    Watchdog watchdog{std::chrono::seconds(60), "a test of a callback calling back into the library"};
    Bench bench{"JX716DW"};
};

}  // namespace

TEST_F(CallbackReentry, ParameterCallsFromTheCallbackWorkAndStopFromAnotherThreadReturns)
{
    start(ReentrantCallback::Calls::Parameters);
    ASSERT_TRUE(ReentrantCallback::waitForFrames(4)) << "frames stopped coming while the callback calls back in";
    // The callback calls in while capture is stopped.
    ASSERT_TRUE(ReentrantCallback::waitUntilACallbackHolds()) << "no callback came";
    ReentrantCallback::beginStop();
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_CloseDevice(0), YR_SUCCESS);
    EXPECT_EQ(ReentrantCallback::unexpected.load(), 0) << "a getter, a setter or a reply read failed in the callback";
    EXPECT_EQ(ReentrantCallback::answered.load(), ReentrantCallback::frames.load());
}

TEST_F(CallbackReentry, StopFromTheCallbackEndsCaptureAfterTheCallback)
{
    start(ReentrantCallback::Calls::Stop);
    for (int thread = 1; thread <= 3; ++thread) {
        ASSERT_TRUE(ReentrantCallback::waitForFrames(thread)) << "no frame from capture thread " << thread;
        EXPECT_EQ(YR_StopCapture(0), YR_ERR_NOT_CAPTURING) << "the callback stopped capture";
        // Starting again waits for the thread stopped from its callback to end.
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    }
    EXPECT_EQ(ReentrantCallback::unexpected.load(), 0) << "a frame after the stop, or a stop that failed";
}

TEST_F(CallbackReentry, CloseReleaseAndFrameWaitsFromTheCallbackAreRefused)
{
    start(ReentrantCallback::Calls::Close);
    ASSERT_TRUE(ReentrantCallback::waitForFrames(3)) << "capture goes on after a refused close";
    EXPECT_EQ(ReentrantCallback::unexpected.load(), 0) << "close, set-up or a frame wait was not refused";
    EXPECT_EQ(YR_StopCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_CloseDevice(0), YR_SUCCESS);
}

// Stop and close of one streaming camera from two threads at once, again and again.
TEST(StopAndClose, FromTwoThreadsAtOnceWhileFramesArrive)
{
    Watchdog watchdog(std::chrono::seconds(120), "stop and close from two threads");
    Bench bench("JX716DW");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(openAndInitialise());
        FrameSink sink(0);
        ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
        ASSERT_TRUE(sink.waitForFrames(1)) << "no frame within 5 s";
        std::atomic<int> waiting{2};
        const auto together = [&waiting] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
        };
        YR_STATUS stopped = 0;
        std::thread stopper([&] {
            together();
            stopped = YR_StopCapture(0);
        });
        together();
        YR_CloseDevice(0);
        stopper.join();
        EXPECT_TRUE(stopped == YR_SUCCESS || stopped == YR_ERR_NOT_CAPTURING || stopped == YR_ERR_NOT_OPEN)
            << std::hex << stopped;
        EXPECT_EQ(YR_StartCapture(0), YR_ERR_NOT_OPEN) << "closed";
    }
}
