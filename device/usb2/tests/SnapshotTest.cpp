/*
 * Takes still pictures from simulated USB2 cameras and checks the files written, not just the
 * returned result. The tests share one order: plug the camera, write its profile, start the host,
 * scan, open, wait for a live frame, then snap. Raw files are read byte by byte as a header of two
 * little-endian 16-bit numbers, width then height, followed by one byte per pixel; the other types
 * are decoded with OpenCV. After a successful snapshot a further frame is requested, because
 * taking a still must not end the live view.
 */
#include <gtest/gtest.h>

#include <QComboBox>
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

// The parameter picks the pipeline, true for kit and false for library. The TEST_F cases below use
// the same fixture without a parameter, so they name their pipeline themselves and must not call
// GetParam().
class Snapshot : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // The device's temporary files go here, so the test sees what stays behind.
        ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("tmp"))));
        // The variable belongs to the whole process, so it is set here, before a test body creates
        // its host.
        qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));
    }
    // Runs before the fixture's members are destroyed, so TMPDIR no longer names the work
    // directory when that is deleted.
    void TearDown() override { qunsetenv("TMPDIR"); }

    QTemporaryDir work;
};

// Every image type the panel offers, chosen in its list, in both pipelines: the file
// decodes with OpenCV to the capture size; a raw file's header matches its data; no
// temporary file stays behind; streaming resumes.
TEST_P(Snapshot, WritesEveryOfferedImageTypeAtTheCaptureSize)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    const bool kit = GetParam();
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
    // Computed for 640 x 480, the size the decoded files are asserted to have, so row and centre
    // serve directly as pixel indices in them.
    const PatchLayout layout = findPatches(*camera, 640, 480);
    // A negative centre means that the patch is not in the picture. It must stop the test here, as
    // it would later index outside the decoded image.
    ASSERT_GE(layout.centre[0], 0) << "the red patch is out of view";

    auto* types = device->cameraSettingsWidget()->findChild<QComboBox*>(QStringLiteral("imageTypeComboBox"));
    ASSERT_NE(types, nullptr);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_GT(types->count(), 0);
    for (int i = 0; i < types->count(); ++i) {
        types->setCurrentIndex(i);
        const QString type = device->imageType();
        SCOPED_TRACE(type.toStdString());
        // Makes sure that the device took over the choice in the list; otherwise the file would be
        // checked against the wrong type.
        ASSERT_EQ(type, types->itemText(i));
        const QString target = work.filePath(QStringLiteral("snap.%1").arg(type));
        ASSERT_TRUE(device->snapPhoto(target));
        if (type == QLatin1String("raw")) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The header is read through a bare pointer, so its four bytes must be there first.
            ASSERT_GE(bytes.size(), 4);
            const int width = qFromLittleEndian<quint16>(bytes.constData());
            const int height = qFromLittleEndian<quint16>(bytes.constData() + 2);
            EXPECT_EQ(width, 640);
            EXPECT_EQ(height, 480);
            // For 640 x 480 that is 4 + 307200 = 307204 bytes; row padding or a second byte per
            // pixel would break the equality.
            EXPECT_EQ(bytes.size(), 4 + width * height);
        } else {
            // IMREAD_COLOR gives three 8-bit channels even for a grey file, which the Vec3b access
            // below relies on. An unreadable file gives an empty matrix, not an exception.
            const cv::Mat decoded = cv::imread(QFile::encodeName(target).toStdString(), cv::IMREAD_COLOR);
            ASSERT_FALSE(decoded.empty()) << "OpenCV cannot read " << target.toStdString();
            EXPECT_EQ(decoded.cols, 640);
            EXPECT_EQ(decoded.rows, 480);
            // The red patch is red (OpenCV keeps blue, green, red).
            const cv::Vec3b red = decoded.at<cv::Vec3b>(layout.row, layout.centre[0]);
            // Index 2 is red and 1 is green. With green at 100, red has to reach at least 141, so
            // a grey patch or swapped red and blue channels do not pass.
            EXPECT_GT(red[2], red[1] + 40);
        }
        // Without NoDotAndDotDot the entries "." and ".." would count and the directory would
        // never be empty. Checking inside the loop ties a leftover to the image type that caused
        // it.
        EXPECT_TRUE(QDir(work.filePath(QStringLiteral("tmp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
            << "temporary files stayed behind";
        EXPECT_TRUE(device->isOpen(name));
        EXPECT_FALSE(host.nextFrame().isNull()) << "streaming did not resume after the snapshot";
    }
}

INSTANTIATE_TEST_SUITE_P(BothPipelines, Snapshot, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the cases Kit and Library in the test report in place of the
                             // indices 0 and 1.
                             return std::string(info.param ? "Kit" : "Library");
                         });

// A raw snapshot at a capture resolution other than the live one: the header gives the
// capture size and the data that follows has exactly that size.
TEST_F(Snapshot, RawAtAnotherCaptureSizeDescribesItsOwnData)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, true);
    profile.insert(QStringLiteral("CaptureResolution"), 2);  // 1024 x 768 while 640 x 480 is live
    writeProfileFile(model, true, profile);
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    const QString name = YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0");
    device->scanDevice();
    ASSERT_TRUE(host.open(model, name));
    // Proves that the live size differs from the capture size; if both were equal, the header
    // check could not tell them apart.
    ASSERT_EQ(host.nextFrame().width(), 640);

    const QString target = work.filePath(QStringLiteral("snap.raw"));
    ASSERT_TRUE(device->snapPhoto(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData()), 1024);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 2), 768);
    // 4 + 1024 * 768 = 786436 bytes. Data of the live size under a 1024 x 768 header would give
    // only 307204.
    EXPECT_EQ(bytes.size(), 4 + 1024 * 768);
    EXPECT_EQ(host.nextFrame().width(), 640) << "the live view resumes at its own size";
}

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
    // The camera is already listed but not yet open, so there is no stream to take a picture from.
    EXPECT_FALSE(device->snapPhoto(work.filePath(QStringLiteral("closed.bmp"))));
    ASSERT_TRUE(host.open(model, name));
    ASSERT_FALSE(host.nextFrame().isNull());
    // The camera streams by now, so this refusal comes from the image type and not from a missing
    // stream.
    EXPECT_FALSE(device->snapPhoto(work.filePath(QStringLiteral("nowriter.gif"))));
    // A failed snapshot must not leave an empty or partial target file either.
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("nowriter.gif"))));
    EXPECT_TRUE(QDir(work.filePath(QStringLiteral("tmp"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// One case of the resolution test. Preview and capture are indices into the model's resolution
// list, as the profile stores them; captureSize is the pixel size expected for the capture index
// and has to be kept in step with it.
struct ResolutionPair {
    const char* plugin;
    int preview;
    int capture;
    QSize captureSize;
};

// Builds names such as QuessoDevicePreview0Capture3. GoogleTest wants them unique and made of
// letters, digits and underscores, so the same pair of indices cannot be listed twice for one
// plug-in.
std::string resolutionPairName(const ::testing::TestParamInfo<ResolutionPair>& info)
{
    return std::string(info.param.plugin) + "Preview" + std::to_string(info.param.preview) + "Capture"
           + std::to_string(info.param.capture);
}

// GoogleTest finds this through the namespace of ResolutionPair, so it has to stay beside the
// type; without it a failing case prints as raw bytes.
void PrintTo(const ResolutionPair& pair, std::ostream* out)
{
    *out << pair.plugin << " preview " << pair.preview << " capture " << pair.capture;
}

class SnapshotResolutions : public ::testing::TestWithParam<ResolutionPair> {};

// A still at the capture resolution while the preview streams at another one, the largest
// preview with smaller captures and the smallest with the full frame: the raw file holds
// the capture size, and the preview streams on.
TEST_P(SnapshotResolutions, CaptureSizeWhateverThePreview)
{
    const ResolutionPair& pair = GetParam();
    const ModelUnderTest& model = Usb2Test::model(pair.plugin);
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, true);
    profile.insert(QStringLiteral("Resolution"), pair.preview);
    profile.insert(QStringLiteral("CaptureResolution"), pair.capture);
    writeProfileFile(model, true, profile);
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    const QString name = YrBaseDeviceTypeName(QString::fromLatin1(model.typeWord)) + QStringLiteral("-0");
    ASSERT_TRUE(host.open(model, name));
    const QImage preview = host.nextFrame();
    ASSERT_FALSE(preview.isNull());

    QTemporaryDir work;
    const QString target = work.filePath(QStringLiteral("still.raw"));
    ASSERT_TRUE(device->snapPhoto(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the header is read; the length of the data comes from the file size, which spares
    // loading some 14 million bytes for the largest capture.
    const QByteArray header = file.read(4);
    ASSERT_EQ(header.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData()), pair.captureSize.width());
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 2), pair.captureSize.height());
    // For 4384 x 3288 this is 4 + 14414592 = 14414596 bytes. The product is formed in 64 bits, the
    // type of the file size.
    EXPECT_EQ(file.size(), 4 + qint64(pair.captureSize.width()) * pair.captureSize.height());
    // Compared with the frame seen before the snapshot, so the check needs no table of preview
    // sizes.
    EXPECT_EQ(host.nextFrame().size(), preview.size()) << "the preview does not stream on";
}

// Each entry gives plug-in, preview index, capture index and capture size. For QuessoDevice, {0,
// 3} previews at index 0 and expects a 640 x 480 still, while {3, 0} swaps the two and expects
// 2592 x 1944.
INSTANTIATE_TEST_SUITE_P(
    EveryModel, SnapshotResolutions,
    ::testing::Values(ResolutionPair{"QuessoDevice", 0, 3, {640, 480}}, ResolutionPair{"QuessoDevice", 3, 0, {2592, 1944}},
                      ResolutionPair{"FerrioDevice", 0, 2, {1280, 960}}, ResolutionPair{"FerrioDevice", 0, 3, {1024, 768}},
                      ResolutionPair{"FerrioDevice", 4, 0, {4384, 3288}}, ResolutionPair{"LumboDevice", 0, 4, {640, 480}},
                      ResolutionPair{"LumboDevice", 4, 0, {3664, 2748}}, ResolutionPair{"OstivoDevice", 0, 4, {640, 480}},
                      ResolutionPair{"OstivoDevice", 4, 0, {3488, 2616}}, ResolutionPair{"TarvoDevice", 0, 2, {640, 480}},
                      ResolutionPair{"TarvoDevice", 2, 0, {2048, 1536}}),
    resolutionPairName);

}  // namespace
