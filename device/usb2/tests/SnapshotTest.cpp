#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <opencv2/imgcodecs.hpp>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

struct SnapCase {
    const char* suffix;
    bool kit;
};

std::string caseName(const ::testing::TestParamInfo<SnapCase>& info)
{
    return std::string(info.param.suffix) + (info.param.kit ? "Kit" : "Library");
}

void PrintTo(const SnapCase& c, std::ostream* out)
{
    *out << c.suffix << (c.kit ? " kit" : " library");
}

class Snapshot : public ::testing::TestWithParam<SnapCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // The device's temporary files go here, so the test sees what stays behind.
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    QTemporaryDir work;
};

// Every image type of the panel's list that Qt can write, in both pipelines: the file
// decodes with OpenCV to the capture size; a raw file's header matches its data; no
// temporary file stays behind.
TEST_P(Snapshot, WritesTheImageTypeAtTheCaptureSize)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    const bool kit = GetParam().kit;
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, kit, neutralProfile(model, kit));
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0");
    device->scanDevice();
    ASSERT_TRUE(host.open(model, name));
    exposeSceneAt(*camera, 0.75);
    ASSERT_FALSE(host.nextFrame(2).isNull());

    const QString target = work.filePath(QStringLiteral("snap.%1").arg(QLatin1String(GetParam().suffix)));
    ASSERT_TRUE(device->snapPhoto(target));
    if (QLatin1String(GetParam().suffix) == QLatin1String("raw")) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 4);
        const int width = qFromLittleEndian<quint16>(bytes.constData());
        const int height = qFromLittleEndian<quint16>(bytes.constData() + 2);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(bytes.size(), 4 + width * height);
    } else {
        const cv::Mat decoded = cv::imread(QFile::encodeName(target).toStdString(), cv::IMREAD_COLOR);
        ASSERT_FALSE(decoded.empty()) << "OpenCV cannot read " << target.toStdString();
        EXPECT_EQ(decoded.cols, 640);
        EXPECT_EQ(decoded.rows, 480);
        // The red patch is red (OpenCV keeps blue, green, red).
        const PatchLayout layout = findPatches(*camera, decoded.cols, decoded.rows);
        ASSERT_GE(layout.centre[0], 0) << "the red patch is out of view";
        const cv::Vec3b red = decoded.at<cv::Vec3b>(layout.row, layout.centre[0]);
        EXPECT_GT(red[2], red[1] + 40);
    }
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("tmp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        << "temporary files stayed behind";
    EXPECT_TRUE(device->isOpen(name));
    EXPECT_FALSE(host.nextFrame().isNull()) << "streaming did not resume after the snapshot";
}

std::vector<SnapCase> snapCases()
{
    std::vector<SnapCase> cases;
    for (const char* suffix : {"bmp", "jpg", "jpeg", "png", "tif", "raw"}) {
        cases.push_back({suffix, true});
        cases.push_back({suffix, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWritableType, Snapshot, ::testing::ValuesIn(snapCases()), caseName);

// An image type Qt has no writer for fails, and so does a snapshot without a streaming camera.
TEST_F(Snapshot, FailsWithoutWriterOrStream)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, false, neutralProfile(model, false));
    Host host(false);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0");
    device->scanDevice();
    EXPECT_FALSE(device->snapPhoto(work.filePath(QStringLiteral("closed.bmp"))));
    ASSERT_TRUE(host.open(model, name));
    ASSERT_FALSE(host.nextFrame().isNull());
    EXPECT_FALSE(device->snapPhoto(work.filePath(QStringLiteral("nowriter.gif"))));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("nowriter.gif"))));
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("tmp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

}  // namespace
