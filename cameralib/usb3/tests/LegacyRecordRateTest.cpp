// The frame rate a legacy camera records with, above 12 frames per second: the image
// thread's rate measured over 3 frames (and whole windows of 12), the monitor's measured over
// its passes, and the rule that picks between them. The clock moves only where the test moves
// it (each frame's callback advances it by the frame's interval), and the monitor thread runs
// its passes only when the test lets it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <outside/usb3/EncoderSim.h>
#include <platform/Clock.h>
#include <platform/ManualClock.h>

#include "FrameWaiter.h"
#include "Usb3Library.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// The monitor thread's period: its only sleep of this length.
constexpr uint32_t kMonitorPeriodMs = 500;

// Holds the camera's monitor thread between its passes: each of its sleeps waits until the
// test lets a pass go. Every other sleep takes 1 ms of real time and none of the clock's.
class MonitorGate {
public:
    MonitorGate()
    {
        platform::setSleepFunction([state = state](uint32_t ms) { state->sleep(ms); });
    }
    ~MonitorGate()
    {
        platform::setSleepFunction({});
        std::lock_guard<std::mutex> guard(state->mutex);
        state->opened = true;
        state->changed.notify_all();
    }
    MonitorGate(const MonitorGate&) = delete;
    MonitorGate& operator=(const MonitorGate&) = delete;

    // Lets `passes` passes go (none: only waits for the monitor to come to the gate) and
    // waits until the monitor is held again after the last.
    bool letPass(int passes)
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        const int arrivals = std::max(state->arrivals + passes, 1);
        state->granted += passes;
        state->changed.notify_all();
        return state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state->arrivals >= arrivals; });
    }

private:
    struct State {
        void sleep(uint32_t ms)
        {
            if (ms != kMonitorPeriodMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            std::unique_lock<std::mutex> lock(mutex);
            ++arrivals;
            changed.notify_all();
            changed.wait(lock, [&] { return opened || granted > 0; });
            if (granted > 0)
                --granted;
        }

        std::mutex mutex;  // guards arrivals, granted, opened
        std::condition_variable changed;
        int arrivals = 0;
        int granted = 0;
        bool opened = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// Milliseconds from each frame to the next, frame 1 first (frame 1 counts from the play).
const std::vector<uint64_t> kIntervals = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,  // 25 fps
                                          50, 50, 50,                                      // 20 fps
                                          100, 100, 100,                                   // 13.3 fps
                                          100, 100, 100};                                  // 12 fps

class LegacyRecordRate : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = plugLegacyCamera("Sim", testCamera());
        HalixDeviceInfo list[1]{};
        int count = 1;
        ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, testCamera().friendlyName.c_str(), nullptr, &id), 1);
        ASSERT_TRUE(gate.letPass(0)) << "the monitor's first pass";
        // Counted last, so that the test sees the count once the frames have stopped.
        setFrameReceiver(id, [this](int, unsigned char*, HalixFrameInfo*) {
            const int frame = delivered + 1;
            if (static_cast<size_t>(frame) <= kIntervals.size())
                clock.advance(kIntervals[static_cast<size_t>(frame) - 1]);
            if (frame == lastFrame)
                camera->holdFrames(true);
            delivered = frame;
        });
        camera->holdFrames(true);
        ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    }

    void TearDown() override
    {
        library.Halix1_CameraStop(id);
        clearFrameReceivers();
    }

    // Lets frames come up to the `frame`th since the play, then none; waits until the last
    // one's bookkeeping is done (a read after it found no frame).
    bool deliverUpTo(int frame)
    {
        lastFrame = frame;
        camera->holdFrames(false);
        return waitUntil([&] { return delivered == frame && camera->heldReads() > 0; });
    }

    float recordRate()
    {
        float rate = -1;
        EXPECT_EQ(library.Halix1_CameraGetRecordRate(id, &rate), 1);
        return rate;
    }

    Usb3Library library;
    std::shared_ptr<SimulatedLegacyCamera> camera;
    int id = 0;
    std::atomic<int> delivered{0};
    std::atomic<int> lastFrame{0};
    // Before the camera opens, gone before it closes.
    platform::ManualClock clock{1000};
    MonitorGate gate;
};

TEST_F(LegacyRecordRate, AboveTwelveTheFasterOfTheLastTwoMeasuresIsRecorded)
{
    // Frames 1 to 12 40 ms apart read 25 fps; 13 to 15 50 ms apart read 20. The monitor has
    // measured nothing yet: the faster of the image thread's last two measures.
    ASSERT_TRUE(deliverUpTo(15));
    EXPECT_FLOAT_EQ(recordRate(), 25.0f) << "the image thread's 20 or its previous 25, the faster";

    // The monitor's third pass measures 15 frames over 630 ms: its measure now, the faster of
    // its last two.
    ASSERT_TRUE(gate.letPass(2));
    const float monitorFirst = 15 * 1000.0f / 630;
    EXPECT_FLOAT_EQ(recordRate(), monitorFirst) << "the monitor's measure once it has one";

    // Frames 16 to 18 100 ms apart: the image thread reads 13.3 fps, still above 12; the
    // monitor's next measure, 3 frames over 300 ms, is 10, slower than its previous.
    ASSERT_TRUE(deliverUpTo(18));
    ASSERT_TRUE(gate.letPass(3));
    EXPECT_FLOAT_EQ(recordRate(), monitorFirst) << "the monitor's 10 or its previous, the faster";

    // The recording opened now carries that rate.
    const std::string path = freshFolder("legacy-record-rate") + "/rate.avi";
    ASSERT_EQ(library.Halix1_CameraStartRecordVideoEx(id, path.c_str()), 1);
    ASSERT_EQ(library.Halix1_CameraStopRecordVideo(id), 1);
    const std::vector<EncoderOpen> opens = encoderOpens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_FLOAT_EQ(opens[0].framesPerSecond, monitorFirst);

    // Frames 19 to 21 bring the image thread's rate to 12 exactly: at 12 or below it is
    // recorded as it is, whatever the monitor measured.
    ASSERT_TRUE(deliverUpTo(21));
    EXPECT_FLOAT_EQ(recordRate(), 12.0f);
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

}  // namespace
