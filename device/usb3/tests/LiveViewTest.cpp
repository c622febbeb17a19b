#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <Base/CameraDeviceInterface.h>

#include "ProgramModel.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

class Usb3LiveView : public ::testing::TestWithParam<DriverModel> {
protected:
    Host host;
};

void expectSceneQuadrants(const QImage& frame)
{
    const int w = frame.width();
    const int h = frame.height();
    for (const QPoint& point : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                                QPoint(3 * w / 4, 3 * h / 4)}) {
        EXPECT_EQ(frame.pixel(point), sceneColour(point.x(), point.y(), w, h))
            << "at " << point.x() << "," << point.y() << " of " << w << " x " << h;
    }
}

// The times at which the device sent frames, taken as each is sent.
class SentFrames {
public:
    SentFrames() { clock.start(); }
    void add()
    {
        std::lock_guard<std::mutex> guard(mutex);
        stamps.push_back(clock.elapsed());
    }
    long count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return static_cast<long>(stamps.size());
    }
    std::vector<qint64> first(long frames)
    {
        std::lock_guard<std::mutex> guard(mutex);
        return {stamps.begin(), stamps.begin() + std::min<long>(frames, static_cast<long>(stamps.size()))};
    }

private:
    std::mutex mutex;  // guards stamps
    QElapsedTimer clock;
    std::vector<qint64> stamps;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Model, Usb3LiveView, ::testing::Values(kProgramModel), modelName);

// Only the two known models are listed, each numbered by its place among all records.
TEST_P(Usb3LiveView, ListsTheKnownModelsByTheirRecordNumbers)
{
    plug(GetParam(), "Dravo-B", 0);
    plug(GetParam(), "Zelt-C", 1);
    plug(GetParam(), "Dravo-A", 2);
    host.start();
    ASSERT_TRUE(host.device());
    EXPECT_EQ(host.device()->scanDevice(), QStringList({"Vantri-A-2", "Vantri-B-0"}));
}

// The camera shows the scene the right way up, in its colours; the device counts every
// frame it sends the host and gives their rate over the last 15 arrivals. The test stamps
// each frame as it is sent, right after the device stamped it on the same thread, so the
// device's span of 15 arrivals lies between the test's spans of 14 and 16 of them,
// however the machine is loaded.
TEST_P(Usb3LiveView, ShowsTheSceneAndCountsItsFrames)
{
    const PluggedCamera camera = plug(GetParam(), "Dravo-A", 0);
    host.start();
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_TRUE(device);
    // Shared with the connection, which the device keeps until the host unloads it.
    const auto seen = std::make_shared<SentFrames>();
    QObject::connect(device, qOverload<const QImage&>(&Base::CameraDeviceInterface::updateFrame), device,
                     [seen](const QImage&) { seen->add(); }, Qt::DirectConnection);
    ASSERT_TRUE(host.open("Vantri-A-0"));
    EXPECT_TRUE(device->isOpen("Vantri-A-0"));
    EXPECT_EQ(device->cameraName(), "Vantri-A-0");
    ASSERT_TRUE(host.keepSceneColours());
    const QImage frame = host.nextFrame(3);
    ASSERT_FALSE(frame.isNull());
    ASSERT_EQ(frame.size(), QSize(640, 480));
    expectSceneQuadrants(frame);

    QElapsedTimer waited;
    waited.start();
    while (seen->count() < 20 && waited.elapsed() < 20000)
        QTest::qWait(10);
    ASSERT_GE(seen->count(), 20) << "frames within 20 s";
    camera.pause(true);
    // Read where no frame was sent in between: every frame counted has been sent.
    long before = -1;
    long counted = 0;
    double fps = 0.0;
    for (int tries = 0; tries < 1000 && before != seen->count(); ++tries) {
        before = seen->count();
        fps = device->fps("Vantri-A-0");
        counted = device->frames("Vantri-A-0");
    }
    ASSERT_EQ(before, seen->count()) << "no quiet moment between frames";
    EXPECT_EQ(counted, before);
    const std::vector<qint64> at = seen->first(before);
    const size_t n = at.size();
    ASSERT_GE(n, 16u);
    // Stamps are whole milliseconds on both sides.
    const double longest = static_cast<double>(at[n - 1] - at[n - 16] + 2);
    const double shortest = static_cast<double>(at[n - 2] - at[n - 15] - 2);
    EXPECT_GE(fps, 14000.0 / longest);
    if (shortest > 0) {
        EXPECT_LE(fps, 14000.0 / shortest);
    }
    EXPECT_EQ(device->frames("Vantri-B-1"), 0);
    EXPECT_EQ(device->fps("Vantri-B-1"), 0.0);
}

TEST_P(Usb3LiveView, OddWidthFramesKeepEveryPixelInPlace)
{
    plug(GetParam(), "Dravo-A", 0);
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
    ASSERT_TRUE(host.keepSceneColours());
    ASSERT_FALSE(host.nextFrame().isNull());
    auto* preview = host.control<QComboBox>("previewComboBox");
    ASSERT_EQ(preview->count(), 3);
    preview->setCurrentIndex(2);
    QImage frame;
    QElapsedTimer clock;
    clock.start();
    while (frame.width() != 161 && clock.elapsed() < kFrameTimeoutMs)
        frame = host.nextFrame();
    ASSERT_EQ(frame.size(), QSize(161, 121));
    const QImage expected = expectedFrame(GetParam(), 161, 121);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(frame.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// A scan stops the streaming camera first and answers the fresh list.
TEST_P(Usb3LiveView, ScanWhileStreamingStopsTheCamera)
{
    const PluggedCamera camera = plug(GetParam(), "Dravo-A", 0);
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
    ASSERT_FALSE(host.nextFrame().isNull());
    EXPECT_FALSE(host.device()->startCapture("Vantri-A-0", nullptr));
    EXPECT_EQ(host.device()->scanDevice(), QStringList{"Vantri-A-0"});
    EXPECT_FALSE(host.device()->isOpen("Vantri-A-0"));
    EXPECT_FALSE(camera.inUse());
    // It opens again from the new list.
    EXPECT_TRUE(host.device()->startCapture("Vantri-A-0", nullptr));
    EXPECT_TRUE(camera.inUse());
}

// Unloading the plug-in while frames arrive ends without waiting for ever, again and again.
TEST_P(Usb3LiveView, UnloadingWhileStreamingEnds)
{
    const PluggedCamera camera = plug(GetParam(), "Dravo-A", 0);
    for (int round = 0; round < 3; ++round) {
        host.start();
        ASSERT_TRUE(host.open("Vantri-A-0"));
        ASSERT_FALSE(host.nextFrame(2).isNull());
        host.unloadPlugins();
        EXPECT_FALSE(camera.inUse());
        host.close();
    }
}
