// A legacy camera's frame is processed in CameraISP, on the library's image thread, which
// runs at the highest priority. While a frame is in processing, the device still answers the
// window at once: what the window asks of it never waits for the frame.
#include <gtest/gtest.h>

#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <Base/CameraDeviceInterface.h>
#include <outside/usb3/ImageProcessing.h>

#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

// A held frame is let go after this at the latest, so that a device that waits for it makes
// the test fail rather than hang; the window's calls, which do not wait for the frame, return
// within a small part of it however loaded the machine is.
constexpr auto kLongestHold = std::chrono::seconds(60);

// Holds the image processing until released, or until kLongestHold has passed.
class ProcessingHold {
public:
    ProcessingHold()
    {
        outside::usb3::holdImageProcessing(true);
        letter = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, kLongestHold, [this] { return released; });
            outside::usb3::holdImageProcessing(false);
        });
    }
    ~ProcessingHold()
    {
        release();
        letter.join();
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;  // guards released
    std::condition_variable changed;
    bool released = false;
    std::thread letter;
};

}  // namespace

TEST(Usb3FrameInProcessing, TheDeviceAnswersTheWindowWhileAFrameIsInProcessing)
{
    Host host;
    plug(DriverModel::Legacy, "Dravo-A", 0);
    host.start();
    const QString name = QStringLiteral("Vantri-A-0");
    ASSERT_EQ(host.device()->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(name));
    ASSERT_FALSE(host.nextFrame().isNull()) << "no frame before the hold";

    {
        ProcessingHold hold;
        ASSERT_TRUE(QTest::qWaitFor([] { return outside::usb3::framesInHeldProcessing() == 1; }, kFrameTimeoutMs))
            << "no frame came into processing";
        const long frames = host.device()->frames(name);
        host.device()->fps(name);
        const QString current = host.device()->cameraName();
        EXPECT_GE(outside::usb3::framesInHeldProcessing(), 1)
            << "the frame count, rate and camera name waited for the frame";
        hold.release();
        EXPECT_GE(frames, 1);
        EXPECT_EQ(current, name);
    }
    EXPECT_FALSE(host.nextFrame().isNull()) << "no frame after the hold";
}
