/*
 * Checks V4L2 device listing and RGB24 streaming against the hardware actually present, so each
 * test skips itself when the machine does not suit it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <glob.h>
#include <mutex>

#include <platform/capture/CaptureDevice.h>
#include <platform/capture/SimulatedSource.h>

#include "V4l2CaptureDevice.h"

using namespace platform::capture;

namespace {

bool anyVideoNode()
{
    // Zeroed so that globfree gets a valid structure even when glob matches nothing.
    glob_t found{};
    const bool any = glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

}  // namespace

TEST(V4l2, WithoutVideoNodesTheListIsEmpty)
{
    if (anyVideoNode())
        GTEST_SKIP() << "this machine has /dev/video* nodes";
    SimulatedSources::instance().unplugAll();
    EXPECT_TRUE(listV4l2Devices().empty());
    EXPECT_TRUE(enumerateVideoInputDevices().empty());
}

// Streams a few frames from the first V4L2 capture device in its current format.
TEST(V4l2, TheFirstCaptureDeviceStreamsRgb24)
{
    const std::vector<DeviceMoniker> devices = listV4l2Devices();
    if (devices.empty())
        GTEST_SKIP() << "no V4L2 video-capture device under /dev (a USB video camera runs this test)";
    std::unique_ptr<CaptureDevice> device = devices.front().open();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->friendlyName().empty());
    // Stops at the first format the device accepts; if it refuses them all, the checks below judge
    // its current format.
    for (const MediaFormat& format : device->formats()) {
        if (device->setFormat(format))
            break;
    }
    MediaFormat format;
    ASSERT_TRUE(device->currentFormat(format));
    if (!device->deliversRgb24())
        GTEST_SKIP() << "the device offers no format the layer converts (YUYV, MJPG, BGR24)";
    std::mutex mutex;
    std::condition_variable arrived;
    size_t samples = 0;
    size_t length = 0;
    device->setSampleCallback([&](double, const Sample& sample) {
        std::lock_guard<std::mutex> lock(mutex);
        ++samples;
        length = sample.length;
        arrived.notify_all();
    });
    ASSERT_TRUE(device->run());
    {
        // This scope releases the mutex before stop(), so a callback blocked on it can finish.
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate counts samples that arrived before the wait began and ignores spurious
        // wake-ups.
        EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return samples >= 3; }));
    }
    device->stop();
    // Read without the mutex, which relies on no callback running once stop() has returned.
    EXPECT_EQ(length, static_cast<size_t>(dibStride(format.width) * format.height));
}
