#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>

#include "Usb2TestHost.h"
#include <BoundedWait.h>

using namespace Usb2Test;

namespace {

class AutoExposure : public ::testing::TestWithParam<double> {};

// The device's software auto exposure (kit pipeline), starting from a far too dark or far
// too bright picture: the mean luminance of the frames the host shows settles near the
// target. (In library mode the camera library runs its own auto exposure.)
TEST_P(AutoExposure, BringsTheSceneToTheTarget)
{
    const ModelUnderTest& model = Usb2Test::model("FerrioDevice");
    const bool kit = true;
    constexpr int kTarget = 100;
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, kit);
    // The kit measures the luminance before its gains; at gains of 1.0 that is the
    // luminance shown.
    for (const char* gain : {"RedGain", "GreenGain", "BlueGain"})
        profile.insert(QLatin1String(gain), 100);
    profile.insert(QStringLiteral("AeState"), true);
    profile.insert(QStringLiteral("AeTarget"), kTarget);
    writeProfileFile(model, kit, profile);
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QStringLiteral("FERROW")) + QStringLiteral("-0")));
    // At level 0.15 the scene starts near luminance 18, at 3.0 mostly saturated.
    exposeSceneAt(*camera, GetParam());
    const double start = meanLuminance(host.nextFrame(1));

    // The auto exposure takes a step at each frame it measures: it reaches the target within
    // this many looks at every third frame shown (a loaded machine shows fewer of the frames
    // it measures, never more), ten times what it takes.
    constexpr int kMostLooks = 150;
    double luminance = start;
    int look = 0;
    for (; look < kMostLooks && std::abs(luminance - kTarget) > 20; ++look) {
        const QImage frame = host.nextFrame(3);
        ASSERT_FALSE(frame.isNull());
        luminance = meanLuminance(frame);
    }
    EXPECT_NEAR(luminance, kTarget, 20) << "started at " << start << ", after " << look << " looks";
}

INSTANTIATE_TEST_SUITE_P(DarkAndBright, AutoExposure,
                         ::testing::Values(0.15, 3.0), [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param < 1.0 ? "Dark" : "Bright");
                         });

struct BalanceCase {
    const char* plugin;
    bool kit;
};

std::string balanceCaseName(const ::testing::TestParamInfo<BalanceCase>& info)
{
    return std::string(info.param.plugin) + (info.param.kit ? "Kit" : "Library");
}

void PrintTo(const BalanceCase& c, std::ostream* out)
{
    *out << c.plugin << (c.kit ? " kit" : " library");
}

class WhiteBalance : public ::testing::TestWithParam<BalanceCase> {};

// A profile whose gains do not suit the sensor (all at 1.0) shows grey tinted; after one-shot
// white balance over the whole frame the grey patch comes out grey, in every model's
// small preview (the 14 MP camera's shows a window of the sensor). A frame that comes late
// does not make the panel show gains the library has not measured yet.
TEST_P(WhiteBalance, OneShotMakesTheGreyPatchGrey)
{
    const ModelUnderTest& model = Usb2Test::model(GetParam().plugin);
    const bool kit = GetParam().kit;
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, kit);
    for (const char* gain : {"RedGain", "GreenGain", "BlueGain"})
        profile.insert(QLatin1String(gain), kit ? 100 : 64);
    profile.insert(QStringLiteral("AwbMethod"), 1);  // grey world in kit mode
    writeProfileFile(model, kit, profile);
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QString::fromLatin1(model.typeWord)) + QStringLiteral("-0")));
    // Bright, yet below saturation: the library measures before it takes the black level
    // off, which counts the less the brighter the scene.
    exposeSceneAt(*camera, 0.9);
    const QImage tinted = host.settledFrame(*camera);
    ASSERT_FALSE(tinted.isNull());
    const PatchLayout layout = findPatches(*camera, tinted.width(), tinted.height());
    ASSERT_GE(layout.centre[3], 0) << "the grey patch is out of view";
    const MeanColour before = patchColour(tinted, layout, 3);
    ASSERT_GT(std::max({before.red, before.green, before.blue}), 1.2 * std::min({before.red, before.green, before.blue}))
        << "grey already grey: " << before.red << "," << before.green << "," << before.blue;

    auto* awb = device->cameraSettingsWidget()->findChild<QPushButton*>(QStringLiteral("awbBtn"));
    ASSERT_NE(awb, nullptr);
    // The balance is asked for while no frame comes for a while.
    const std::uint32_t heldBack = camera->injectSilence(2000);
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return camera->framesProduced() > heldBack; },
                                         "the camera starting its silence"));
    awb->click();
    const MeanColour grey = patchColour(host.settledFrame(*camera), layout, 3);
    if (!kit) {
        const std::array<int, 3> inLibrary = libraryGains(model);
        const char* const names[] = {"redSpinBox", "greenSpinBox", "blueSpinBox"};
        for (int i = 0; i < 3; ++i) {
            auto* shown = device->cameraSettingsWidget()->findChild<QSpinBox*>(QLatin1String(names[i]));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->value(), inLibrary[i]) << names[i] << " shows a gain the library does not use";
        }
    }
    const double low = std::min({grey.red, grey.green, grey.blue});
    const double high = std::max({grey.red, grey.green, grey.blue});
    EXPECT_LT(high, 1.12 * low + 4) << "grey patch after balance: " << grey.red << "," << grey.green << ","
                                    << grey.blue;
}

std::vector<BalanceCase> balanceCases()
{
    std::vector<BalanceCase> cases{{"QuessoDevice", true}};
    for (const ModelUnderTest& model : allModels())
        cases.push_back({model.plugin, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KitAndEveryLibrary, WhiteBalance, ::testing::ValuesIn(balanceCases()), balanceCaseName);

// The 10 MP library's stored parameters ask for a white balance on the first frame; the
// profile's gains, sent when the camera opens, stay in force.
TEST(LibraryColours, OpeningKeepsTheProfilesGains)
{
    const ModelUnderTest& model = Usb2Test::model("LumboDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, false, neutralProfile(model, false));
    Host host(false);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QStringLiteral("LUMBRA")) + QStringLiteral("-0")));
    ASSERT_FALSE(host.nextFrame(3).isNull());
    EXPECT_EQ(libraryGains(model), (std::array<int, 3>{97, 64, 72}));
}

// The camera sends nothing from the moment it streams, so no frame answers a one-shot white
// balance of the kit pipeline: the request gives up after its bound of 3 s, long before the
// camera's two minutes of silence end, the GUI thread goes on, and the gains stay as they
// were. (A request that waited for a frame would see the red-tinted scene after the silence
// and change them.)
TEST(WhiteBalanceWithoutFrames, GivesUpAfterItsBoundAndKeepsTheGains)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    auto camera = plugCamera(model, 0);
    writeProfileFile(model, true, neutralProfile(model, true));
    outside::usb2::Scene tinted;
    tinted.redTint = 1.2;
    exposeSceneAt(*camera, 0.6, tinted);
    camera->injectSilence(120000);
    Host host(true);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0")));
    QWidget* panel = device->cameraSettingsWidget();
    auto* red = panel->findChild<QSpinBox*>(QStringLiteral("redSpinBox"));
    auto* blue = panel->findChild<QSpinBox*>(QStringLiteral("blueSpinBox"));
    auto* awb = panel->findChild<QPushButton*>(QStringLiteral("awbBtn"));
    ASSERT_TRUE(red && blue && awb);
    const int redBefore = red->value(), blueBefore = blue->value();

    awb->click();
    EXPECT_EQ(device->frames(device->cameraName()), 0) << "the request waited for a frame beyond its bound";
    EXPECT_EQ(red->value(), redBefore);
    EXPECT_EQ(blue->value(), blueBefore);
}

}  // namespace
