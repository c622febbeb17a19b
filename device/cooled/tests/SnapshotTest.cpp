// Snapshots of a live cooled camera: the file another program reads back, the frame loop
// held and live capture restored, and the cases that write nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <Base/CameraDeviceInterface.h>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

constexpr std::uint32_t kType = 0x10110;  // takes 8-bit and 16-bit snapshots
const QString kName = QStringLiteral("Kelo-A1-0");

struct SnapCase {
    const char* label;
    QVariantMap values;  // over the quick profile
    const char* file;
    const char* imageType;  // what the device names for the host's file name
    const char* identified;  // width, height and depth as ImageMagick reads the file
    bool wholeFrame;
};

void PrintTo(const SnapCase& c, std::ostream* out)
{
    *out << c.label;
}

class Snapshot : public ::testing::TestWithParam<SnapCase> {};

// The file holds the frame at the capture size and depth, clipped where the profile clips;
// the scene's colours in their places; live frames come again afterwards.
TEST_P(Snapshot, WritesTheFrameAndRestoresLiveCapture)
{
    const SnapCase& c = GetParam();
    auto camera = plugCamera(kType);
    QVariantMap profile = quickProfile(kType);
    for (auto value = c.values.cbegin(); value != c.values.cend(); ++value) profile.insert(value.key(), value.value());
    writeProfileFile(kType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{kName});
    ASSERT_TRUE(host.open(kName));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    EXPECT_EQ(host.device()->imageType(), c.imageType);

    QTemporaryDir folder;
    const QString path = folder.filePath(c.file);
    ASSERT_TRUE(host.device()->snapPhoto(path));
    EXPECT_EQ(run("identify -format '%w %h %z' " + path.toStdString()), c.identified);
    if (path.endsWith(".tif")) {
        const std::string tags = run("tiffinfo " + path.toStdString() + " 2>/dev/null");
        EXPECT_NE(tags.find("Image Width: 1360 Image Length: 1024"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Bits/Sample: 16"), std::string::npos) << tags;
        EXPECT_NE(tags.find("Samples/Pixel: 3"), std::string::npos) << tags;
    }
    if (c.wholeFrame) {
        const cv::Mat file = cv::imread(path.toStdString(), cv::IMREAD_ANYDEPTH | cv::IMREAD_COLOR);
        ASSERT_FALSE(file.empty());
        cv::Mat eight;
        file.convertTo(eight, CV_8U, file.depth() == CV_16U ? 1.0 / 257 : 1.0);
        cv::cvtColor(eight, eight, cv::COLOR_BGR2RGB);
        expectPatches(QImage(eight.data, eight.cols, eight.rows, static_cast<int>(eight.step), QImage::Format_RGB888).copy());
    }
    // Live frames at the preview size again, clipped as the profile clips them.
    QRect shown(QPoint(0, 0), quickSize(kType));
    if (c.values.value("Clip").toBool()) shown &= c.values.value("ROI").toRect();
    EXPECT_EQ(host.settledFrame().size(), shown.size());
}

const QRect kClip(100, 100, 300, 200);

INSTANTIATE_TEST_SUITE_P(
    Files, Snapshot,
    ::testing::Values(SnapCase{"bmp8", {{"ImageType", "bmp"}}, "snap.bmp", "bmp", "1360 1024 8", true},
                      SnapCase{"tif16", {{"ImageBits", 20}}, "snap.tif", "tif", "1360 1024 16", true},
                      // Reaching past the frame, the clip keeps to it.
                      SnapCase{"png16ClippedAtTheEdge",
                               {{"ImageBits", 20}, {"16BitsImageType", "png"}, {"Clip", true}, {"ROI", QRect(1200, 900, 300, 200)}},
                               "snap.png", "png", "160 124 16", false},
                      SnapCase{"jpgClipped", {{"ImageType", "jpg"}, {"Clip", true}, {"ROI", kClip}, {"Vertical", true}},
                               "snap.jpg", "jpg", "300 200 8", false}),
    [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.label); });

TEST(SnapshotRefused, FastSnapAndClosedCameraWriteNothing)
{
    auto camera = plugCamera(kType);
    QVariantMap profile = quickProfile(kType);
    profile.insert("IsFastSnap", true);
    writeProfileFile(kType, profile);
    Host host;
    ASSERT_EQ(host.scan(), QStringList{kName});
    ASSERT_TRUE(host.open(kName));
    ASSERT_FALSE(host.nextFrame(2).isNull());
    QTemporaryDir folder;
    const std::uint32_t sent = camera->framesSent();
    EXPECT_FALSE(host.device()->snapPhoto(folder.filePath("fast.bmp")));
    EXPECT_FALSE(QFile::exists(folder.filePath("fast.bmp")));
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "live capture runs on";
    EXPECT_GT(camera->framesSent(), sent);

    host.close();
    EXPECT_FALSE(host.device()->snapPhoto(folder.filePath("closed.bmp"))) << "a closed camera has no frame to give";
    EXPECT_FALSE(QFile::exists(folder.filePath("closed.bmp")));
}

// A camera pulled out before the snapshot: the snapshot gives up in bounded time and the
// camera can still be closed.
TEST(SnapshotRefused, UnpluggedCameraEndsTheWait)
{
    auto camera = plugCamera(kType);
    writeProfileFile(kType, quickProfile(kType));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{kName});
    ASSERT_TRUE(host.open(kName));
    ASSERT_FALSE(host.nextFrame(1).isNull());
    camera->unplug();
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(host.device()->snapPhoto(folder.filePath("gone.bmp")));
    EXPECT_LT(clock.elapsed(), 30000);
    host.close();
    EXPECT_FALSE(host.device()->isOpen(kName));
}

}  // namespace
