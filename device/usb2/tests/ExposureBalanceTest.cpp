#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>

#include "Usb2TestHost.h"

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

    double luminance = start;
    QElapsedTimer clock;
    clock.start();
    while (std::abs(luminance - kTarget) > 20 && clock.elapsed() < kFrameTimeoutMs) {
        const QImage frame = host.nextFrame(3);
        ASSERT_FALSE(frame.isNull());
        luminance = meanLuminance(frame);
    }
    EXPECT_NEAR(luminance, kTarget, 20) << "started at " << start;
}

INSTANTIATE_TEST_SUITE_P(DarkAndBright, AutoExposure,
                         ::testing::Values(0.15, 3.0), [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param < 1.0 ? "Dark" : "Bright");
                         });

class WhiteBalance : public ::testing::TestWithParam<bool> {};

// A tinted scene: after one-shot white balance over the whole frame the grey patch comes
// out grey. The model's small mode shows the whole scene, whose colours average to grey.
TEST_P(WhiteBalance, OneShotMakesTheGreyPatchGrey)
{
    const ModelUnderTest& model = Usb2Test::model("QuessoDevice");
    const bool kit = GetParam();
    auto camera = plugCamera(model, 0);
    QVariantMap profile = neutralProfile(model, kit);
    profile.insert(QStringLiteral("AwbMethod"), 1);  // grey world in kit mode
    writeProfileFile(model, kit, profile);
    Host host(kit);
    host.start();
    Base::CameraDeviceInterface* device = host.device(model);
    ASSERT_NE(device, nullptr);
    device->scanDevice();
    ASSERT_TRUE(host.open(model, YrBaseDeviceTypeName(QStringLiteral("QUESSA")) + QStringLiteral("-0")));
    exposeSceneAt(*camera, 0.6);
    const QImage untinted = host.settledFrame();
    ASSERT_FALSE(untinted.isNull());
    const PatchLayout layout = findPatches(*camera, untinted.width(), untinted.height());
    ASSERT_GE(layout.centre[3], 0) << "the grey patch is out of view";
    outside::usb2::Scene tinted;
    tinted.redTint = 1.2;
    tinted.blueTint = 0.85;
    exposeSceneAt(*camera, 0.6, tinted);
    const MeanColour before = patchColour(host.settledFrame(), layout, 3);
    ASSERT_GT(before.red, 1.25 * before.blue) << "the scene is not tinted";

    auto* awb = device->cameraSettingsWidget()->findChild<QPushButton*>(QStringLiteral("awbBtn"));
    ASSERT_NE(awb, nullptr);
    awb->click();
    const MeanColour grey = patchColour(host.settledFrame(), layout, 3);
    const double low = std::min({grey.red, grey.green, grey.blue});
    const double high = std::max({grey.red, grey.green, grey.blue});
    EXPECT_LT(high, 1.12 * low + 4) << "grey patch after balance: " << grey.red << "," << grey.green << ","
                                    << grey.blue;
}

INSTANTIATE_TEST_SUITE_P(BothPipelines, WhiteBalance, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Kit" : "Library");
                         });

}  // namespace
