// The Zath and Ombr plug-ins in the host with the real 2010 libraries (the Zath build and
// the Ombr camera's library) and simulated 2010 cameras: listing, live frames in both
// pipelines, stills read back by an independent decoder, unplugging.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <outside/usb2/SimulatedCamera2010.h>
#include <tqvorere/Protocol2010.h>

#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

struct Model2010 {
    ModelUnderTest host;
    const tqvorere2010::CameraModel* camera;
    QSize frame;         // of the profile's preview resolution
    int frameSpeed;
    double rowMicroseconds;  // at that resolution and speed
};

const Model2010& zath()
{
    static const Model2010 model{{"ZathDevice", "ZATHEN", nullptr, 2}, &tqvorere2010::kSorbat, {1280, 980}, 2, 120};
    return model;
}

const Model2010& ombr()
{
    static const Model2010 model{{"OmbrDevice", "OMBREL", nullptr, 0}, &tqvorere2010::kOmbrel, {1360, 1024}, 1, 241};
    return model;
}

const Model2010& model2010(const char* plugin)
{
    return QLatin1String(plugin) == QLatin1String("ZathDevice") ? zath() : ombr();
}

QString cameraName(const Model2010& model)
{
    return YrBaseDeviceTypeName(QString::fromLatin1(model.host.typeWord)) + QStringLiteral("-0");
}

// Values under which the scene's colours come out unchanged: unit gains, neutral tones, no
// colour matrix, auto exposure off, and 740 sensor rows at the camera's reference gain, so
// that the scene shows at 70 % of its values.
QVariantMap neutralProfile2010(const Model2010& model, bool kit)
{
    return {{QStringLiteral("AeState"), false},
            {QStringLiteral("AnalogGain"), 336},
            {QStringLiteral("ExposureTime"), (740 + 0.1) * model.rowMicroseconds / 1000.0},
            {QStringLiteral("FrameSpeed"), model.frameSpeed},
            {QStringLiteral("Resolution"), model.host.smallResolution},
            {QStringLiteral("CaptureResolution"), model.host.smallResolution},
            {QStringLiteral("RedGain"), kit ? 100 : 64},
            {QStringLiteral("GreenGain"), kit ? 100 : 64},
            {QStringLiteral("BlueGain"), kit ? 100 : 64},
            {QStringLiteral("Gamma"), 100},
            {QStringLiteral("Contrast"), kit ? 100 : 0},
            {QStringLiteral("Saturation"), kit ? 100 : 128},
            {QStringLiteral("ColorEnhancementEnable"), false},
            {QStringLiteral("Brightness"), 0}};
}

std::unique_ptr<outside::usb2::SimulatedCamera2010> plugCamera2010(const Model2010& model)
{
    auto camera = std::make_unique<outside::usb2::SimulatedCamera2010>(*model.camera, 0);
    camera->setSpeedUp(2.0);
    outside::usb2::Scene specimen;
    specimen.chartWidth = outside::usb2::kHalfWidthChart;
    camera->setScene(specimen);
    camera->plug();
    return camera;
}

struct LiveCase {
    const char* plugin;
    bool kit;
};

class Live2010 : public ::testing::TestWithParam<LiveCase> {};

// The one camera is listed, opens, and its frames show the scene's colours at the
// resolution of the profile.
TEST_P(Live2010, ListsOpensAndShowsTheScene)
{
    const Model2010& model = model2010(GetParam().plugin);
    const bool kit = GetParam().kit;
    auto camera = plugCamera2010(model);
    writeProfileFile(model.host, kit, neutralProfile2010(model, kit));
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model.host);
    ASSERT_NE(device, nullptr) << "plug-in " << model.host.plugin << " not loaded";
    const QString name = cameraName(model);
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model.host, name));
    EXPECT_TRUE(camera->isStreaming());

    const QImage frame = host.nextFrame(3);
    ASSERT_FALSE(frame.isNull()) << "no frames from " << model.host.plugin;
    EXPECT_EQ(frame.format(), QImage::Format_RGB888);
    EXPECT_EQ(frame.size(), model.frame);
    expectScenePatches(frame, patches2010(frame.size(), false));
    EXPECT_GT(device->frames(name), 0);

    host.close();
    EXPECT_FALSE(device->isOpen(name));
    EXPECT_FALSE(camera->isStreaming());
}

std::string caseName(const ::testing::TestParamInfo<LiveCase>& info)
{
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

INSTANTIATE_TEST_SUITE_P(BothPluginsBothPipelines, Live2010,
                         ::testing::Values(LiveCase{"ZathDevice", true}, LiveCase{"ZathDevice", false},
                                           LiveCase{"OmbrDevice", true}, LiveCase{"OmbrDevice", false}),
                         caseName);

// Without a camera the one listed camera does not open.
TEST(Live2010WithoutCamera, ListsOneCameraThatDoesNotOpen)
{
    Host host(false);
    host.start();
    Base::CameraDeviceInterface* device = host.device(zath().host);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->scanDevice(), QStringList{cameraName(zath())});
    EXPECT_FALSE(device->startCapture(cameraName(zath()), nullptr));
    EXPECT_FALSE(device->isOpen(cameraName(zath())));
}

// Stills while the camera streams: the Zath library is opened again at the capture
// resolution around its capture, the Ombr library captures with two arguments; OpenCV
// reads the pictures back at the capture's size, upright as the live view shows the scene;
// the raw files carry the size in their header.
TEST(Snapshot2010, StillsReadBackAtTheCaptureSize)
{
    struct Case {
        const Model2010* model;
        int captureResolution;
        QSize expected;
    };
    for (const Case& c : {Case{&zath(), 0, {320, 240}}, Case{&ombr(), 0, {1360, 1024}}}) {
        for (const bool kit : {false, true}) {
            SCOPED_TRACE(std::string(c.model->host.plugin) + (kit ? " kit" : " library"));
            auto camera = plugCamera2010(*c.model);
            QVariantMap profile = neutralProfile2010(*c.model, kit);
            profile.insert(QStringLiteral("CaptureResolution"), c.captureResolution);
            writeProfileFile(c.model->host, kit, profile);
            Host host(kit);
            host.start();
            Base::CameraDeviceInterface* device = host.device(c.model->host);
            ASSERT_NE(device, nullptr);
            const QString name = cameraName(*c.model);
            device->scanDevice();
            ASSERT_TRUE(host.open(c.model->host, name));
            ASSERT_FALSE(host.nextFrame().isNull());

            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            for (const char* file : {"still.png", "still.bmp", "still.raw"}) {
                SCOPED_TRACE(file);
                const QString path = folder.filePath(QString::fromLatin1(file));
                ASSERT_TRUE(device->snapPhoto(path));
                if (QFileInfo(path).suffix() == QLatin1String("raw")) {
                    QFile raw(path);
                    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
                    const QByteArray bytes = raw.readAll();
                    ASSERT_EQ(bytes.size(), 4 + c.expected.width() * c.expected.height());
                    EXPECT_EQ(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8,
                              c.expected.width());
                    EXPECT_EQ(static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3]) << 8,
                              c.expected.height());
                    continue;
                }
                const QImage picture = readStill(path);
                ASSERT_EQ(picture.size(), c.expected);
                expectScenePatches(picture, patches2010(picture.size(), false));
            }
            // The Zath camera streams again at its preview resolution.
            EXPECT_TRUE(device->isOpen(name));
            const QImage after = host.nextFrame(2);
            ASSERT_FALSE(after.isNull()) << "no frames after the stills";
            EXPECT_EQ(after.size(), c.model->frame);
        }
    }
}

struct OrientationCase {
    const char* plugin;
    bool kit;
    bool vertical;  // the profile's vertical mirror
    bool liveUpright;
    bool stillUpright;
};

void PrintTo(const OrientationCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library") << (c.vertical ? " vertical mirror" : "");
}

class Orientation2010 : public ::testing::TestWithParam<OrientationCase> {};

// The live view and a still against the scene's top, the band of colour patches. Without
// the profile's vertical mirror both show the scene upright. With it the live view is
// turned over in both pipelines and so is a library still; a kit still is developed from
// the sensor's rows, which carry no mirror.
TEST_P(Orientation2010, LiveViewAndStillAgainstTheScenesTop)
{
    const OrientationCase& c = GetParam();
    const Model2010& model = model2010(c.plugin);
    auto camera = plugCamera2010(model);
    QVariantMap profile = neutralProfile2010(model, c.kit);
    profile.insert(QStringLiteral("Vertical"), c.vertical);
    profile.insert(QStringLiteral("CaptureResolution"), 0);
    writeProfileFile(model.host, c.kit, profile);
    Host host(c.kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model.host);
    ASSERT_NE(device, nullptr);
    const QString name = cameraName(model);
    device->scanDevice();
    ASSERT_TRUE(host.open(model.host, name));
    const QImage frame = host.nextFrame(2);
    ASSERT_FALSE(frame.isNull());
    {
        SCOPED_TRACE("live");
        expectSceneTop2010(frame, c.liveUpright);
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(device->snapPhoto(path));
    const QImage still = readStill(path);
    ASSERT_FALSE(still.isNull());
    SCOPED_TRACE("still");
    expectSceneTop2010(still, c.stillUpright);
}

std::vector<OrientationCase> orientationCases()
{
    std::vector<OrientationCase> cases;
    for (const char* plugin : {"ZathDevice", "OmbrDevice"}) {
        for (const bool kit : {false, true}) {
            cases.push_back({plugin, kit, false, true, true});
            cases.push_back({plugin, kit, true, false, kit});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothPluginsBothPipelines, Orientation2010, ::testing::ValuesIn(orientationCases()),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) {
                             return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library")
                                    + (info.param.vertical ? "VerticalMirror" : "");
                         });

class Unplug2010 : public ::testing::TestWithParam<const char*> {};

// The cable is pulled while frames stream: the host keeps running, the camera closes, and
// once it is plugged in again it opens and streams again.
TEST_P(Unplug2010, MidStreamLeavesTheCameraClosableAndReopenable)
{
    const Model2010& model = model2010(GetParam());
    auto camera = plugCamera2010(model);
    writeProfileFile(model.host, true, neutralProfile2010(model, true));
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model.host);
    ASSERT_NE(device, nullptr);
    const QString name = cameraName(model);
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model.host, name));
    ASSERT_FALSE(host.nextFrame(2).isNull());

    camera->unplug();
    QTest::qWait(300);
    EXPECT_TRUE(device->isOpen(name));
    host.close();
    EXPECT_FALSE(device->isOpen(name));

    camera->plug();
    ASSERT_EQ(device->scanDevice(), QStringList{name});
    ASSERT_TRUE(host.open(model.host, name));
    EXPECT_FALSE(host.nextFrame(2).isNull()) << "no frames after plugging the camera in again";
}

INSTANTIATE_TEST_SUITE_P(BothPlugins, Unplug2010, ::testing::Values("ZathDevice", "OmbrDevice"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
