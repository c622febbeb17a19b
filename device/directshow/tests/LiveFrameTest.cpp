#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <mutex>

#include <Base/CameraDeviceInterface.h>
#include <Base/Log.h>
#include <Base/StateRoot.h>
#include <Gui/Dialogs.h>
#include <platform/capture/MediaFormat.h>

#include "StreamTestHost.h"

using namespace StreamTest;
using namespace platform::capture;
using outside::capture::Scene;

namespace {

bool near(QRgb pixel, int red, int green, int blue)
{
    return std::abs(qRed(pixel) - red) <= 2 && std::abs(qGreen(pixel) - green) <= 2 && std::abs(qBlue(pixel) - blue) <= 2;
}

// Each quarter of the scene where a viewer expects it, in red-green-blue order.
void expectQuarters(const QImage& frame)
{
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    const int w = frame.width();
    const int h = frame.height();
    EXPECT_TRUE(near(frame.pixel(10, 10), 255, 0, 0)) << "top left " << std::hex << frame.pixel(10, 10);
    EXPECT_TRUE(near(frame.pixel(w - 10, 10), 0, 255, 0)) << "top right " << std::hex << frame.pixel(w - 10, 10);
    EXPECT_TRUE(near(frame.pixel(10, h - 10), 0, 0, 255)) << "bottom left " << std::hex << frame.pixel(10, h - 10);
    EXPECT_TRUE(near(frame.pixel(w - 10, h - 10), 255, 255, 255)) << "bottom right";
    EXPECT_TRUE(near(frame.pixel(1, 1), 40, 40, 40)) << "border";
}

QString stateFile(const QString& name)
{
    return QDir(Base::stateRoot()).filePath(name);
}

// Width and height of an image file as ImageMagick reads it.
QString identifiedSize(const QString& path)
{
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", path});
    if (!identify.waitForFinished(20000))
        return QStringLiteral("identify did not finish");
    return QString::fromLatin1(identify.readAllStandardOutput().trimmed());
}

}  // namespace

// The rate is taken over the last 15 arrivals: when 15 frames arrived within a span of the
// test's clock, their rate is at least 14 per that span, however slowly a loaded machine
// delivers them (times are whole milliseconds on both sides); and no faster than the camera.
TEST(StreamLiveFrames, FramesArriveTopDownInRgbOrderAndAreCounted)
{
    plugCamera("Cam");
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    expectQuarters(host.nextFrame(3));
    Base::CameraDeviceInterface* device = host.device();
    QElapsedTimer span;
    span.start();
    const long before = device->frames("Cam_0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->frames("Cam_0") >= before + 15; }, kFrameTimeoutMs));
    const double rate = device->fps("Cam_0");
    const qint64 spanMs = span.elapsed() + 2;
    EXPECT_GE(device->frames("Cam_0"), 16);
    EXPECT_GE(rate, 14000.0 / static_cast<double>(spanMs)) << "15 arrivals within " << spanMs << " ms";
    EXPECT_LT(rate, kTestFramesPerSecond * 1.5);
    EXPECT_EQ(device->cameraName(), "Cam_0");
}

// DIB rows of RGB24 samples are padded to 4 bytes: a 642-pixel-wide camera sends rows of
// 1928 bytes, which are taken.
TEST(StreamLiveFrames, PaddedRowsOfOddWidthsAreTaken)
{
    auto camera = plugCamera("Cam");
    camera->setFormats({{kSubtypeRgb24, 642, 482}});
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    const QImage frame = host.nextFrame(2);
    EXPECT_EQ(frame.size(), QSize(642, 482));
    expectQuarters(frame);
}

TEST(StreamLiveFrames, ASampleOfAnotherLengthIsDroppedWithItsText)
{
    auto camera = plugCamera("Cam");
    camera->setSampleLengthError(-3);
    Host host;
    ASSERT_NE(host.device(), nullptr);
    StdoutCapture out;
    ASSERT_TRUE(host.open("Cam_0"));
    QTest::qWait(300);
    EXPECT_EQ(host.device()->frames("Cam_0"), 0);
    EXPECT_FALSE(host.device()->snapPhoto(stateFile("none.bmp"))) << "no frame yet";
    host.close();
    const std::string text = out.finish();
    EXPECT_NE(text.find("ERROR: SampleCB() - buffer sizes do not match\n"), std::string::npos);
    EXPECT_FALSE(QFile::exists(stateFile("none.bmp")));
}

// Lens correction on a flat grey field: q is 0 at the centre and 1 at a corner, so with
// the default parameters (brighten -20, param1 -7, param2 -11) a corner keeps
// 1 + (-7 - 11) / 200 x 2 = 0.82 of its level.
TEST(StreamLiveFrames, LensCorrectionScalesByTheRadius)
{
    auto camera = plugCamera("Cam");
    camera->setScene({Scene::Kind::Flat, 200, 200, 200});
    writeProfileFile("Cam_0", {{"LensDistort", true}});
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    const QImage frame = host.nextFrame(2);
    ASSERT_EQ(frame.size(), QSize(640, 480));
    const auto expected = [](int x, int y) {
        const double q = ((x - 320.0) * (x - 320.0) + (y - 240.0) * (y - 240.0)) * 4.0 / (640.0 * 640 + 480.0 * 480);
        const double factor = 1.0 + (q * -7.0 / 200.0 + q * q * -11.0 / 200.0) * 2.0;
        return static_cast<int>(200.0 * factor + 0.5);
    };
    const struct {
        int x;
        int y;
    } points[] = {{320, 240}, {0, 0}, {639, 479}, {0, 240}, {320, 0}, {100, 400}};
    for (const auto& p : points) {
        const QRgb pixel = frame.pixel(p.x, p.y);
        EXPECT_NEAR(qRed(pixel), expected(p.x, p.y), 1) << p.x << "," << p.y;
        EXPECT_EQ(qRed(pixel), qBlue(pixel));
    }
    EXPECT_EQ(qRed(frame.pixel(320, 240)), 200);
    EXPECT_EQ(qRed(frame.pixel(0, 0)), 164);
}

TEST(StreamLiveFrames, SnapshotsWriteTheNewestFrameAndNeedAnOpenCamera)
{
    plugCamera("Cam");
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    const QString path = stateFile("snap.bmp");
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_EQ(identifiedSize(path), "640 480");
    expectQuarters(QImage(path).convertToFormat(QImage::Format_RGB888));
    host.close();
    EXPECT_FALSE(host.device()->snapPhoto(stateFile("after.bmp")));
}

// Every snapshot type the panel offers, picked there: a type written here holds the whole
// frame at the capture size as ImageMagick reads it (lossless types pixel for pixel); one
// that cannot be says which type and why, in the log and in a message, and leaves no file.
TEST(StreamSnapshotTypes, WritableTypesHoldTheWholeFrameAndTheOthersSayWhy)
{
    const struct {
        const char* type;
        bool lossless;
        const char* problem;  // null for a type written here
    } cases[] = {
        {"bmp", true, nullptr},
        {"jpeg", false, nullptr},
        {"jpg", false, nullptr},
        {"tif", true, nullptr},
        {"tiff", true, nullptr},
        {"png", true, nullptr},
        {"ico", true, "the image type \"ico\" cannot hold the whole frame: an icon has at most 256 x 256 pixels, "
                      "the frame 640 x 480"},
        {"gif", true, "the image type \"gif\" cannot be written here: no image writer for it is installed"},
    };
    plugCamera("Cam");
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    auto* types = host.device()->cameraSettingsWidget()->findChild<QComboBox*>("imageTypeComboBox");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), int(std::size(cases)));
    std::mutex linesMutex;  // guards lines
    QStringList lines;
    Base::setLogObserver([&](int, const QString& text) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.append(text);
    });
    for (int i = 0; i < types->count(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.type);
        ASSERT_EQ(types->itemText(i), c.type) << "the panel's list";
        types->setCurrentIndex(i);
        ASSERT_EQ(host.device()->imageType(), c.type);
        const QString path = stateFile(QStringLiteral("snap.") + host.device()->imageType());
        Gui::DialogScript dialogs;
        const bool written = host.device()->snapPhoto(path);
        if (!c.problem) {
            ASSERT_TRUE(written);
            EXPECT_EQ(identifiedSize(path), "640 480");
            if (c.lossless)
                expectQuarters(QImage(path).convertToFormat(QImage::Format_RGB888));
            EXPECT_TRUE(dialogs.asked().isEmpty());
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(QFile::exists(path));
        const QString said = QStringLiteral("Snap image failed: %1.").arg(QLatin1String(c.problem));
        ASSERT_EQ(dialogs.asked().size(), 1);
        EXPECT_EQ(dialogs.asked()[0].text, said);
        std::lock_guard<std::mutex> lock(linesMutex);
        EXPECT_TRUE(lines.contains(said)) << "not in the log";
    }
    Base::setLogObserver({});
}

// stopCapture with any name releases every camera of the plug-in.
TEST(StreamLiveFrames, StoppingReleasesEveryCamera)
{
    plugCamera("Cam");
    plugCamera("Cam");
    Host host;
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->startCapture("Cam_0", nullptr));
    ASSERT_TRUE(device->startCapture("Cam_1", nullptr));
    EXPECT_TRUE(device->isOpen("Cam_0"));
    EXPECT_TRUE(device->isOpen("Cam_1"));
    EXPECT_TRUE(device->stopCapture("Cam_1"));
    for (const QString name : {"Cam_0", "Cam_1"}) {
        EXPECT_FALSE(device->isOpen(name));
        EXPECT_EQ(device->frames(name), 0);
        EXPECT_EQ(device->fps(name), 0.0);
    }
    EXPECT_FALSE(device->snapPhoto(stateFile("after.bmp")));
    EXPECT_EQ(device->cameraName(), "Cam_1") << "the name of the last camera opened stays";
}

// With two graphs running, only the camera opened last feeds the live view; the other
// camera's frames are neither counted nor shown.
TEST(StreamLiveFrames, OnlyTheCurrentCamerasFramesAreShown)
{
    plugCamera("Cam");
    plugCamera("Cam")->setScene({Scene::Kind::Flat, 10, 90, 170});
    Host host;
    Base::CameraDeviceInterface* device = host.device();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->startCapture("Cam_0", nullptr));
    ASSERT_TRUE(host.open("Cam_1"));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    const long cam0Frames = device->frames("Cam_0");
    for (int i = 0; i < 10; ++i) {
        const QImage frame = host.nextFrame();
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(near(frame.pixel(10, 10), 10, 90, 170)) << std::hex << frame.pixel(10, 10);
    }
    EXPECT_EQ(device->frames("Cam_0"), cam0Frames);
    EXPECT_TRUE(device->isOpen("Cam_0"));
}
