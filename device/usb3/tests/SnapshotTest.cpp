#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <opencv2/imgcodecs.hpp>

#include <Base/CameraDeviceInterface.h>
#include <Base/Log.h>
#include <Base/StateRoot.h>

#include "ProgramModel.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

class Usb3Snapshot : public ::testing::TestWithParam<DriverModel> {
protected:
    void SetUp() override
    {
        plug(GetParam(), "Dravo-A", 0);
        host.start();
        ASSERT_TRUE(host.open("Vantri-A-0"));
        ASSERT_TRUE(host.keepSceneColours());
        ASSERT_FALSE(host.nextFrame().isNull());
        folder = Base::stateRoot() + "/Snap shots.d";
        QDir().mkpath(folder);
    }

    // Snaps into a file as the host names it and reads it back.
    cv::Mat snap(const QString& type)
    {
        const QString path = folder + "/Snap-20261213-101010-123." + type;
        EXPECT_TRUE(host.device()->snapPhoto(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        return cv::imread(path.toStdString(), cv::IMREAD_COLOR);
    }

    Host host;
    QString folder;
};

// The scene's quadrant colours at the centres of the quadrants, within a tolerance for JPEG.
void expectScene(const cv::Mat& image, int tolerance)
{
    for (const cv::Point& point : {cv::Point(image.cols / 4, image.rows / 4), cv::Point(3 * image.cols / 4, image.rows / 4),
                                   cv::Point(image.cols / 4, 3 * image.rows / 4),
                                   cv::Point(3 * image.cols / 4, 3 * image.rows / 4)}) {
        const cv::Vec3b bgr = image.at<cv::Vec3b>(point);
        const QRgb expected = sceneColour(point.x, point.y, image.cols, image.rows);
        EXPECT_NEAR(bgr[2], qRed(expected), tolerance) << point;
        EXPECT_NEAR(bgr[1], qGreen(expected), tolerance) << point;
        EXPECT_NEAR(bgr[0], qBlue(expected), tolerance) << point;
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Model, Usb3Snapshot, ::testing::Values(kProgramModel), modelName);

// Each type the panel offers lands at the path the host asked for, at the capture size, in
// a folder whose name holds dots.
TEST_P(Usb3Snapshot, WritesTheFileTheHostAskedFor)
{
    for (const char* type : {"bmp", "png", "jpg"}) {
        SCOPED_TRACE(type);
        const cv::Mat image = snap(type);
        ASSERT_EQ(image.cols, 640);
        ASSERT_EQ(image.rows, 480);
        expectScene(image, std::string(type) == "jpg" ? 12 : 0);
    }
    const QString raw = folder + "/Snap-20261213-101010-123.raw";
    EXPECT_TRUE(host.device()->snapPhoto(raw));
    EXPECT_GE(QFileInfo(raw).size(), 640 * 480);
}

TEST_P(Usb3Snapshot, OddCaptureWidth)
{
    host.control<QComboBox>("captureComboBox")->setCurrentIndex(2);
    const cv::Mat image = snap("bmp");
    ASSERT_EQ(image.cols, 161);
    ASSERT_EQ(image.rows, 121);
    expectScene(image, 0);
}

// Every snapshot leaves one line saying how it went; one whose file name has a complete
// suffix of no type ("a.b.jpg") is captured under another name and so answers false.
TEST_P(Usb3Snapshot, AnswersAndLogsWhetherTheFileAskedForWasWritten)
{
    const struct {
        const char* name;
        bool written;
        const char* line;
    } cases[] = {{"a.jpg", true, "Snap image successfully! [%1]"}, {"a.b.jpg", false, "Snap image failed! [%1] was not written"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + "/" + c.name;
        QStringList log;
        Base::setLogObserver([&log](int, const QString& text) { log << text; });
        EXPECT_EQ(host.device()->snapPhoto(path), c.written);
        Base::setLogObserver({});
        EXPECT_EQ(QFileInfo::exists(path), c.written);
        EXPECT_EQ(log.join(QLatin1Char('\n')).toStdString(), QString::fromLatin1(c.line).arg(path).toStdString());
    }
}

TEST_P(Usb3Snapshot, ClosedCameraSnapsNothing)
{
    QStringList log;
    host.device()->stopCapture("Vantri-A-0");
    Base::setLogObserver([&log](int, const QString& text) { log << text; });
    EXPECT_FALSE(host.device()->snapPhoto(folder + "/none.bmp"));
    Base::setLogObserver({});
    EXPECT_EQ(log, QStringList{"Snap image failed! error code: 002"});
    EXPECT_FALSE(QFileInfo::exists(folder + "/none.bmp"));
}
