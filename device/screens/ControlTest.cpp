// Every control that changes the picture, moved in the settings panel as a user moves it:
// the shown frame changes the way the control's name says.
#include <gtest/gtest.h>

#include <QImage>
#include <QSlider>
#include <cstdio>

#include "ScreenHost.h"

namespace {

enum class Effect { Brighter, Redder, Bluer };

struct ControlRow {
    const char* test;
    const char* listedAs;
    // The check box of what the camera sets by itself (its exposure, its white balance for
    // the USB3 colour gains), turned off first.
    const char* automatic;
    const char* control;    // the slider, or the panel control holding it
    Effect effect;
    const char* stillWrong = nullptr;
};

const ControlRow kControls[] = {
    {"QuessoExposure", "Quesso-", "aeChkBox", "etScrollBar", Effect::Brighter},
    {"QuessoGain", "Quesso-", "aeChkBox", "agScrollBar", Effect::Brighter},
    {"QuessoRed", "Quesso-", "aeChkBox", "redScrollBar", Effect::Redder},
    {"QuessoBlue", "Quesso-", "aeChkBox", "blueScrollBar", Effect::Bluer},
    {"ZathExposure", "Zath-", "aeChkBox", "etScrollBar", Effect::Brighter},
    {"ZathGain", "Zath-", "aeChkBox", "agScrollBar", Effect::Brighter},
    {"ZathRed", "Zath-", "aeChkBox", "redScrollBar", Effect::Redder},
    {"ZathBlue", "Zath-", "aeChkBox", "blueScrollBar", Effect::Bluer},
    {"VantriExposure", "Vantri-A-", "aeChkBox", "etScrollBar", Effect::Brighter},
    {"VantriGain", "Vantri-A-", "aeChkBox", "agScrollBar", Effect::Brighter},
    {"VantriRed", "Vantri-A-", "autoWBGroupBox", "redScrollBar", Effect::Redder},
    {"VantriBlue", "Vantri-A-", "autoWBGroupBox", "blueScrollBar", Effect::Bluer},
    {"GigeExposure", "Simulated GigE JX472DK-", "aeCheckBox", "etSlider", Effect::Brighter},
    {"GigeGain", "Simulated GigE JX472DK-", "aeCheckBox", "GlobalSpinBoxSlider", Effect::Brighter},
    {"GigeRed", "Simulated GigE JX472DK-", "aeCheckBox", "RedSpinBoxSlider", Effect::Redder},
    {"GigeBlue", "Simulated GigE JX472DK-", "aeCheckBox", "BlueSpinBoxSlider", Effect::Bluer},
    {"CooledExposure", "Kelo-A1-", "aeCheckBox", "etSlider", Effect::Brighter},
    {"CooledGain", "Kelo-A1-", "aeCheckBox", "agSlider", Effect::Brighter},
    {"CooledRed", "Kelo-A1-", "aeCheckBox", "redSlider", Effect::Redder},
    {"CooledBlue", "Kelo-A1-", "aeCheckBox", "blueSlider", Effect::Bluer},
};

// The least change that counts: levels of 255 for brightness, a share of green for colour.
constexpr double kLeastLevelChange = 5;
constexpr double kLeastRatioChange = 0.05;
// Frames let through after a move before the picture is looked at: the camera takes the
// change and the frames already on their way are shown first.
constexpr int kFramesAfterAMove = 6;

double redShare(const Screens::Rgb& colour)
{
    return colour.red / std::max(1.0, colour.green);
}

double blueShare(const Screens::Rgb& colour)
{
    return colour.blue / std::max(1.0, colour.green);
}

class PanelControl : public ::testing::TestWithParam<ControlRow> {
protected:
    static void SetUpTestSuite() { Screens::plugSimulatedCameras(); }
};

TEST_P(PanelControl, MovingItUpChangesTheShownFrameAsItsNameSays)
{
    const ControlRow& row = GetParam();
    if (row.stillWrong != nullptr)
        GTEST_SKIP() << row.stillWrong;
    Screens::ScreenHost host;
    const QString name = host.cameraStartingWith(QString::fromUtf8(row.listedAs));
    ASSERT_FALSE(name.isEmpty()) << "no camera listed as " << row.listedAs << "*";
    ASSERT_TRUE(host.openByClicking(name)) << name.toStdString() << " did not open";
    ASSERT_TRUE(host.setChecked(QString::fromUtf8(row.automatic), false)) << "no " << row.automatic << " to turn off";
    QString failure;
    const QImage before = host.settledFrame(&failure);
    ASSERT_FALSE(before.isNull()) << failure.toStdString();

    QSlider* slider = host.slider(QString::fromUtf8(row.control));
    ASSERT_NE(slider, nullptr) << "no control " << row.control;
    ASSERT_TRUE(slider->isEnabled()) << row.control << " is disabled";
    const int from = slider->value();
    ASSERT_GT(host.pageSlider(slider, true), 0) << row.control << " did not move up from " << from;
    const QImage after = host.settledFrame(&failure, kFramesAfterAMove);
    ASSERT_FALSE(after.isNull()) << failure.toStdString();

    const Screens::Rgb earlier = Screens::meanOf(before);
    const Screens::Rgb later = Screens::meanOf(after);
    std::printf("%s %s %d -> %d of %d..%d: mean %.1f %.1f %.1f -> %.1f %.1f %.1f\n", name.toUtf8().constData(),
                row.control, from, slider->value(), slider->minimum(), slider->maximum(), earlier.red, earlier.green,
                earlier.blue, later.red, later.green, later.blue);
    switch (row.effect) {
    case Effect::Brighter:
        EXPECT_GE(later.level() - earlier.level(), kLeastLevelChange) << "not brighter";
        break;
    case Effect::Redder:
        EXPECT_GE(redShare(later) - redShare(earlier), kLeastRatioChange) << "not redder";
        break;
    case Effect::Bluer:
        EXPECT_GE(blueShare(later) - blueShare(earlier), kLeastRatioChange) << "not bluer";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, PanelControl, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<ControlRow>& info) { return std::string(info.param.test); });

}  // namespace
