// The controls that change the picture, typed into the panel as a user types them: the
// camera takes the value and its next frames show the scene exposed as the value says.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ProgramModel.h"
#include "Usb3TestHost.h"

using namespace Usb3Test;

namespace {

// The scene's four quadrants (top left, top right, bottom left, bottom right) as the host
// shows them.
using Quadrants = std::array<QRgb, 4>;
const Quadrants kScene = {qRgb(200, 40, 10), qRgb(20, 180, 60), qRgb(30, 70, 220), qRgb(240, 230, 210)};

struct PictureControl {
    const char* test;
    const char* spinBox;
    const char* typed;
    // What the typed value makes of the red, green and blue of every quadrant, against the
    // camera's defaults (10 ms, analog gain 1, colour gains 1); a channel beyond 255 clips.
    double red, green, blue;
};

const PictureControl kControls[] = {
    {"LongerExposureBrightens", "etDoubleSpinBox", "15", 1.5, 1.5, 1.5},
    {"ShorterExposureDarkens", "etDoubleSpinBox", "5", 0.5, 0.5, 0.5},
    {"AnalogGainBrightens", "agDoubleSpinBox", "2", 2.0, 2.0, 2.0},
    {"RedGainReddens", "redDoubleSpinBox", "1.5", 1.5, 1.0, 1.0},
    {"GreenGainDarkensGreen", "greenDoubleSpinBox", "0.5", 1.0, 0.5, 1.0},
    {"BlueGainBluens", "blueDoubleSpinBox", "1.2", 1.0, 1.0, 1.2},
};

// The scene as the control's value shows it.
Quadrants shownScene(const PictureControl& control)
{
    const auto channel = [](int value, double factor) { return std::min(255, int(std::lround(value * factor))); };
    Quadrants shown{};
    for (size_t i = 0; i < kScene.size(); ++i)
        shown[i] = qRgb(channel(qRed(kScene[i]), control.red), channel(qGreen(kScene[i]), control.green),
                        channel(qBlue(kScene[i]), control.blue));
    return shown;
}

// Frames looked at for the change at most: the camera takes the value between two frames,
// and frames already on their way are shown first.
constexpr int kFramesForAChange = 60;

// The quadrant centres of the frame that differ from the quadrants; empty when none does.
std::string differences(const QImage& frame, const Quadrants& quadrants)
{
    std::string found;
    const int w = frame.width();
    const int h = frame.height();
    const QPoint centres[4] = {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                               QPoint(3 * w / 4, 3 * h / 4)};
    for (size_t i = 0; i < quadrants.size(); ++i) {
        const QRgb shown = frame.pixel(centres[i]);
        if (shown != quadrants[i])
            found += QStringLiteral(" at %1,%2 shown %3 %4 %5 wanted %6 %7 %8;")
                         .arg(centres[i].x())
                         .arg(centres[i].y())
                         .arg(qRed(shown))
                         .arg(qGreen(shown))
                         .arg(qBlue(shown))
                         .arg(qRed(quadrants[i]))
                         .arg(qGreen(quadrants[i]))
                         .arg(qBlue(quadrants[i]))
                         .toStdString();
    }
    return found;
}

class Usb3PictureControl : public ::testing::TestWithParam<PictureControl> {
protected:
    // Empty once a shown frame has the quadrants, else what the last frame looked at differs in.
    std::string shows(const Quadrants& quadrants)
    {
        std::string last = "no frame shown";
        for (int frame = 0; frame < kFramesForAChange; ++frame) {
            const QImage shown = host.nextFrame();
            if (shown.isNull())
                return "no frame shown within the bound; last:" + last;
            last = differences(shown, quadrants);
            if (last.empty())
                return {};
        }
        return "after " + std::to_string(kFramesForAChange) + " frames:" + last;
    }

    Host host;
};

}  // namespace

TEST_P(Usb3PictureControl, TypedValueShowsInTheFrame)
{
    const PictureControl& control = GetParam();
    const PluggedCamera camera = plug(kProgramModel, "Dravo-A", 0);
    host.start();
    ASSERT_TRUE(host.open("Vantri-A-0"));
    host.panel()->show();
    ASSERT_TRUE(host.keepSceneColours());
    ASSERT_EQ(shows(kScene), "") << "the default picture";

    auto* automatic = host.control<QCheckBox>("aeChkBox");
    ASSERT_TRUE(automatic->isChecked());
    QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(8, automatic->height() / 2));
    ASSERT_FALSE(automatic->isChecked());
    auto* box = host.control<QDoubleSpinBox>(control.spinBox);
    ASSERT_TRUE(box->isEnabled()) << control.spinBox;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, control.typed);
    QTest::keyClick(box, Qt::Key_Return);

    EXPECT_EQ(shows(shownScene(control)), "") << control.spinBox << " " << control.typed;
}

// Named for the program's model too: both programs hold this table.
INSTANTIATE_TEST_SUITE_P(Usb3, Usb3PictureControl, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<PictureControl>& info) {
                             return std::string(info.param.test) + (kProgramModel == DriverModel::New ? "NewModel" : "Legacy");
                         });
