// Listing, opening and live frames of simulated cooled cameras through the host's window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>

#include <functional>

#include <Base/CameraDeviceInterface.h>
#include <Gui/CameraSession.h>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

TEST(Listing, NamesCamerasByModelWordAndPosition)
{
    auto first = plugCamera(0x10110, 0);
    auto second = plugCamera(0x10110, 1);
    auto unnamed = plugCamera(0x40100, 0);  // a type without a model word
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 3) << names.join(',').toStdString();
    // Names carry the position in the library's list.
    EXPECT_EQ(names.filter(QRegularExpression("^Kelo-A1-[0-2]$")).size(), 2);
    const QStringList plain = names.filter(QRegularExpression("^Cryocam-262400-[0-2]$"));
    ASSERT_EQ(plain.size(), 1);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);

    Base::CameraDeviceInterface* device = host.device();
    EXPECT_EQ(device->deviceType(), "Cryocam");
    EXPECT_EQ(host.cameraSize(plain[0]), QSize(0, 0)) << "no sizes for a type without a table";
    EXPECT_FALSE(host.cameraSize("Kelo-A1-9").isValid());
    EXPECT_FALSE(device->isOpen("Kelo-A1-9"));
    EXPECT_FALSE(device->startCapture("Kelo-A1-9", nullptr));
    EXPECT_EQ(device->frames("Kelo-A1-9"), 0);
    EXPECT_TRUE(device->isRecord(names[0]));
    EXPECT_FALSE(device->startRecord(names[0], "video.avi", 10));
}

TEST(Listing, ScanningAgainClosesOpenCameras)
{
    auto camera = plugCamera(0x10110);
    writeProfileFile(0x10110, quickProfile(0x10110));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-A1-0"});
    ASSERT_TRUE(host.device()->startCapture("Kelo-A1-0", nullptr));
    EXPECT_EQ(host.device()->fps("Kelo-A1-0"), 1) << "no frame yet";
    EXPECT_EQ(host.device()->scanDevice(), QStringList{"Kelo-A1-0"});
    EXPECT_FALSE(host.device()->isOpen("Kelo-A1-0"));
    EXPECT_EQ(host.device()->fps("Kelo-A1-0"), 0);
}

class LiveView : public ::testing::TestWithParam<std::uint32_t> {};

// Live frames of the scene at the profile's size through both USB transports; the camera
// closes and opens again.
TEST_P(LiveView, ShowsTheScenesColoursAndReopens)
{
    const std::uint32_t type = GetParam();
    auto camera = plugCamera(type);
    writeProfileFile(type, quickProfile(type));
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    const QString name = names[0];
    ASSERT_TRUE(host.open(name));
    const QImage frame = host.nextFrame(3);
    ASSERT_EQ(frame.size(), quickSize(type));
    expectPatches(frame);
    EXPECT_GT(host.device()->frames(name), 0);
    EXPECT_GT(host.device()->fps(name), 0);
    EXPECT_EQ(host.device()->cameraName(), name);
    EXPECT_EQ(host.cameraSize(name), quickSize(type));

    host.close();
    EXPECT_FALSE(host.device()->isOpen(name));
    EXPECT_EQ(host.device()->fps(name), 0);
    ASSERT_TRUE(host.open(name));
    expectPatches(host.nextFrame(2));
}

INSTANTIATE_TEST_SUITE_P(Transports, LiveView, ::testing::Values(0x10110u, 0x40500u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return info.param == 0x10110u ? std::string("WinUsb") : std::string("CyUsb");
                         });

TEST(LiveView, MonochromeFramesAreGrey)
{
    auto camera = plugCamera(0x10111);
    writeProfileFile(0x10111, quickProfile(0x10111));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-A1m-0"});
    ASSERT_TRUE(host.open("Kelo-A1m-0"));
    const QImage frame = host.nextFrame(2);
    ASSERT_EQ(frame.size(), quickSize(0x10111));
    const MeanColour left = meanColour(frame, 40, 3 * frame.height() / 4);
    const MeanColour right = meanColour(frame, frame.width() - 40, 3 * frame.height() / 4);
    EXPECT_EQ(left.red, left.green);
    EXPECT_EQ(left.green, left.blue);
    EXPECT_LT(left.green + 20, right.green) << "the ramp grows to the right";
}

// The clip cuts the shown frame to the rectangle within the frame, then the mirror turns it.
TEST(LiveView, ClipAndMirrorShapeTheShownFrame)
{
    auto camera = plugCamera(0x10110);
    QVariantMap profile = quickProfile(0x10110);
    profile.insert("Clip", true);
    profile.insert("ROI", QRect(0, 0, 600, 400));  // the red patch, then the green one
    profile.insert("Horizontal", true);
    writeProfileFile(0x10110, profile);
    Host host;
    ASSERT_EQ(host.scan().size(), 1);
    ASSERT_TRUE(host.open("Kelo-A1-0"));
    QImage frame = host.nextFrame(2);
    ASSERT_EQ(frame.size(), QSize(600, 400));
    const MeanColour left = meanColour(frame, 100, 200);
    const MeanColour right = meanColour(frame, 500, 200);
    EXPECT_GT(left.green, 1.5 * left.red);
    EXPECT_GT(right.red, 1.5 * right.green);

    // A rectangle reaching past the frame shows the part inside it.
    host.control<QSlider>("clipLeftHorizontalSlider")->setValue(1300);
    host.control<QSlider>("clipTopHorizontalSlider")->setValue(1000);
    frame = host.settledFrame();
    EXPECT_EQ(frame.size(), QSize(60, 24));
}

// The status bar's rate counts the frames of the present capture only: once the camera opens
// again, or is stopped and started again, it has no frame yet (1 fps, as the device reports a
// capture without one), and its first frame gives no interval to measure (1 fps again). The
// camera holds the new capture's frames back until the test has looked.
TEST(LiveView, RateStartsAnewWithEachCapture)
{
    auto camera = plugCamera(0x40500);
    writeProfileFile(0x40500, quickProfile(0x40500));
    Host host;
    const QString name = QStringLiteral("Kelo-C2-0");
    ASSERT_EQ(host.scan(), QStringList{name});
    Base::CameraDeviceInterface* device = host.device();
    QLabel* status = host.window().statusLabel();
    const auto streamThenRestart = [&](const char* how, const std::function<void()>& restart) {
        SCOPED_TRACE(how);
        ASSERT_FALSE(host.nextFrame(5).isNull()) << "no frames before the restart";
        ASSERT_TRUE(host.waitFor([&] { return device->frames(name) >= 2; }));
        restart();
        ASSERT_TRUE(host.waitFor([&] { return camera->holdsFrame(); })) << "the camera was not started again";
        ASSERT_TRUE(host.waitFor([&] { return status->text().endsWith(QStringLiteral(", 0 frames")); }));
        EXPECT_EQ(status->text().toStdString(), "Kelo-C2-0: 1.0 fps, 0 frames");
        EXPECT_EQ(device->fps(name), 1) << "no frame of this capture yet";
        // A frame the start of the capture discards is not counted: they are let go one at a time.
        ASSERT_TRUE(host.waitFor([&] {
            if (camera->holdsFrame()) camera->releaseHeldFrameAndHoldNext();
            return device->frames(name) >= 1;
        })) << "no released frame was counted";
        if (device->frames(name) == 1) {
            EXPECT_EQ(device->fps(name), 1) << "one frame of this capture";
        }
        camera->releaseHeldFrame();
    };
    ASSERT_TRUE(host.open(name));
    streamThenRestart("opened again", [&] {
        host.close();
        camera->holdNextFrame();
        ASSERT_TRUE(host.open(name));
    });
    streamThenRestart("stopped and started again", [&] {
        ASSERT_TRUE(device->stopCapture(name));
        camera->holdNextFrame();
        ASSERT_TRUE(device->startCapture(name, nullptr));
    });
}

// A camera at its full size, at its own pace: the camera sends a frame at its pace only when
// the host's queued reads can take it whole, else as the host queues reads, so a transport
// that queued less than a frame would hold it back. How many of the sent frames the view shows, and how soon, depends on how fast this
// build processes them on this machine (a live view drops what it cannot keep up with), so
// only that frames keep coming is checked here, counted where the camera sends them.
TEST(LiveView, FullSizeFramesKeepComingAtTheCamerasPace)
{
    auto camera = plugCamera(0x40500);
    camera->setSpeedUp(1.0);
    QVariantMap profile = quickProfile(0x40500);
    profile.insert("Resolution", 0);  // 2560 x 1920
    writeProfileFile(0x40500, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    ASSERT_EQ(host.nextFrame(2).size(), QSize(2560, 1920));
    QSignalSpy shown(host.window().cameraSession(), &Gui::CameraSession::frameShown);
    const std::uint32_t sentBefore = camera->framesSent();
    const auto sent = [&] { return camera->framesSent() - sentBefore; };
    EXPECT_TRUE(host.waitFor([&] { return sent() >= 5u && shown.count() >= 2; }))
        << "the camera was held back: the host did not queue room for a whole frame (" << sent() << " frames sent, "
        << shown.count() << " shown within " << kFrameTimeoutMs << " ms)";
}

}  // namespace
