// Every USB2 camera in both pipelines, at its model's default profile with unit white-balance
// gains and a fixed exposure, looking at a scene far beyond its sensor's full scale: the
// clipped picture shows white, live and in a still.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <outside/usb2/SimulatedCamera2010.h>
#include <tqvorere/Protocol2010.h>

#include "ClippedHighlight.h"
#include "Usb2TestHost.h"

using namespace Usb2Test;

namespace {

struct ClippedCase {
    const char* plugin;
    const char* typeWord;
    bool kit;
    int least;  // the least level of every channel
};

void PrintTo(const ClippedCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library");
}

std::string caseName(const ::testing::TestParamInfo<ClippedCase>& info)
{
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

// The kit's default contrast (0.5 about 128) takes the colour matrix's full scale, 254 after
// its truncation, to 191. The 2012 library's colour matrix takes the black level of 8 off and
// stops each input at the level its gain takes to 255, so the full code comes out at 247 less
// what the colour correction's rows lose; the 2010 libraries' tone curves keep full scale.
constexpr int kKitTop = 191;
constexpr int kLibrary2012Top = 245;
constexpr int kLibrary2010Top = 250;
// The scene at this many times the sensor's full scale: every channel clips at any exposure
// and gain a default profile sets.
constexpr double kFarBeyondFullScale = 1000.0;

// The case's camera, plugged in and looking at the scene far beyond its full scale.
struct OverexposedCamera {
    std::unique_ptr<outside::usb2::SimulatedCamera> camera;
    std::unique_ptr<outside::usb2::SimulatedCamera2010> camera2010;

    explicit OverexposedCamera(const ClippedCase& c)
    {
        outside::usb2::Scene scene;
        scene.brightness = kFarBeyondFullScale;
        scene.chartWidth = outside::usb2::kHalfWidthChart;
        const QLatin1String plugin(c.plugin);
        if (plugin != QLatin1String("ZathDevice") && plugin != QLatin1String("OmbrDevice")) {
            camera = plugCamera(Usb2Test::model(c.plugin), 0);
            camera->setScene(scene);
            return;
        }
        camera2010 = std::make_unique<outside::usb2::SimulatedCamera2010>(
            plugin == QLatin1String("ZathDevice") ? tqvorere2010::kSorbat : tqvorere2010::kOmbrel, 0);
        camera2010->setSpeedUp(2.0);
        camera2010->setSensorResponse(outside::usb2::sensorResponse2010(camera2010->model()));
        camera2010->setScene(scene);
        camera2010->plug();
    }
    const outside::usbcamera::CameraPlug& plug() const
    {
        return camera ? static_cast<const outside::usbcamera::CameraPlug&>(*camera) : *camera2010;
    }
};

class ClippedHighlight : public ::testing::TestWithParam<ClippedCase> {};

TEST_P(ClippedHighlight, ShowsWhiteLiveAndInAStill)
{
    const ClippedCase& c = GetParam();
    const OverexposedCamera camera(c);
    const ModelUnderTest model{c.plugin, c.typeWord, nullptr, 0};
    const int unitGain = c.kit ? 100 : 64;
    QVariantMap profile{{QStringLiteral("RedGain"), unitGain},
                        {QStringLiteral("GreenGain"), unitGain},
                        {QStringLiteral("BlueGain"), unitGain},
                        {QStringLiteral("AeState"), false}};
    if (camera.camera) {
        // The small frames, quick under sanitizers.
        const int small = Usb2Test::model(c.plugin).smallResolution;
        profile.insert(QStringLiteral("Resolution"), small);
        profile.insert(QStringLiteral("CaptureResolution"), small);
    }
    writeProfileFile(model, c.kit, profile);
    Host host(c.kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QString::fromLatin1(c.typeWord)) + QStringLiteral("-0")));
    EXPECT_TRUE(showsClippedWhite(host.settledFrame(camera.plug()), c.least)) << "live";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(device->snapPhoto(path));
    EXPECT_TRUE(showsClippedWhite(readStill(path), c.least)) << "still";
}

std::vector<ClippedCase> clippedCases()
{
    std::vector<ClippedCase> cases;
    for (const ModelUnderTest& model : allModels()) {
        cases.push_back({model.plugin, model.typeWord, true, kKitTop});
        cases.push_back({model.plugin, model.typeWord, false, kLibrary2012Top});
    }
    for (const auto& [plugin, typeWord] : {std::pair{"ZathDevice", "ZATHEN"}, std::pair{"OmbrDevice", "OMBREL"}}) {
        cases.push_back({plugin, typeWord, true, kKitTop});
        cases.push_back({plugin, typeWord, false, kLibrary2010Top});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModelBothPipelines, ClippedHighlight, ::testing::ValuesIn(clippedCases()), caseName);

}  // namespace
