#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>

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
// frame it sends the host and measures their rate.
TEST_P(Usb3LiveView, ShowsTheSceneAndCountsItsFrames)
{
    const PluggedCamera camera = plug(GetParam(), "Dravo-A", 0);
    host.start();
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_TRUE(device);
    std::atomic<long> sent{0};
    QObject::connect(device, qOverload<const QImage&>(&Base::CameraDeviceInterface::updateFrame), device,
                     [&sent](const QImage&) { ++sent; }, Qt::DirectConnection);
    ASSERT_TRUE(host.open("Vantri-A-0"));
    EXPECT_TRUE(device->isOpen("Vantri-A-0"));
    EXPECT_EQ(device->cameraName(), "Vantri-A-0");
    const QImage frame = host.nextFrame(3);
    ASSERT_FALSE(frame.isNull());
    ASSERT_EQ(frame.size(), QSize(640, 480));
    expectSceneQuadrants(frame);

    const long sentBefore = sent;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1500);
    const double rate = (sent - sentBefore) * 1000.0 / clock.elapsed();
    EXPECT_NEAR(device->fps("Vantri-A-0"), rate, 0.5 * rate);
    EXPECT_LE(device->fps("Vantri-A-0"), 1000.0 / kFramePeriodMs * 1.2);

    camera.pause(true);
    QTest::qWait(300);
    EXPECT_GT(device->frames("Vantri-A-0"), 3);
    EXPECT_EQ(device->frames("Vantri-A-0"), sent.load());
    EXPECT_EQ(device->frames("Vantri-B-1"), 0);
    EXPECT_EQ(device->fps("Vantri-B-1"), 0.0);
}

// Rows of 161 pixels are padded in the host's image: every pixel still lands in place.
TEST_P(Usb3LiveView, OddWidthFramesKeepEveryPixelInPlace)
{
    plug(GetParam(), "Dravo-A", 0);
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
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
        host.unload();
        EXPECT_FALSE(camera.inUse());
        host.close();
    }
}
