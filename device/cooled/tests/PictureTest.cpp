// What a user sees of the scene: the grey patch grey at the default profile, and the
// colour and gain controls changing the shown frame the way their names say.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <functional>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

// Each channel of the grey patch within this many levels of its green.
constexpr double kGreyTolerance = 6;
// Looks at the picture until its mean level moves less than this between two looks.
constexpr double kSettledLevelChange = 1.5;
constexpr int kMostLooks = 40;

double levelOf(const MeanColour& colour)
{
    return (colour.red + colour.green + colour.blue) / 3;
}

// The scene's grey patch, last of the upper half.
MeanColour greyPatch(const QImage& frame)
{
    return meanColour(frame, 7 * frame.width() / 8, frame.height() / 4, 10);
}

MeanColour wholePicture(const QImage& frame)
{
    return meanColour(frame, frame.width() / 2, frame.height() / 2, std::min(frame.width(), frame.height()) / 2 - 1);
}

// A frame once automatic exposure has settled; null when frames stop or it never settles.
QImage settledPicture(Host& host)
{
    QImage earlier = host.nextFrame(4);
    for (int look = 0; look < kMostLooks && !earlier.isNull(); ++look) {
        QImage later = host.nextFrame(4);
        if (later.isNull() || std::abs(levelOf(greyPatch(later)) - levelOf(greyPatch(earlier))) < kSettledLevelChange)
            return later;
        earlier = later;
    }
    return {};
}

// Page Up pressed on the panel's slider, as a user does.
void pageUp(Host& host, const char* slider, int presses)
{
    auto* control = host.control<QSlider>(slider);
    ASSERT_NE(control, nullptr) << slider;
    control->setFocus();
    for (int press = 0; press < presses; ++press) QTest::keyClick(control, Qt::Key_PageUp);
}

// The default profile at the type's quick size: automatic exposure, white balance of 1 and 1.
class DefaultProfile : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DefaultProfile, ShowsTheGreyPatchGrey)
{
    const std::uint32_t type = GetParam();
    auto camera = plugCamera(type);
    const QVariantMap quick = quickProfile(type);
    writeProfileFile(type, {{"Resolution", quick.value("Resolution")}});
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    const QImage frame = settledPicture(host);
    ASSERT_FALSE(frame.isNull()) << "no settled picture";
    ASSERT_EQ(frame.size(), quickSize(type));
    const MeanColour grey = greyPatch(frame);
    EXPECT_GT(grey.green, 20) << "grey patch nearly black";
    EXPECT_NEAR(grey.red, grey.green, kGreyTolerance) << grey.red << "," << grey.green << "," << grey.blue;
    EXPECT_NEAR(grey.blue, grey.green, kGreyTolerance) << grey.red << "," << grey.green << "," << grey.blue;
}

// 0x10110 has a colour matrix of its own whose rows do not keep grey grey; 0x40500 and
// 0x31200 stand for the first and second frame roads of the USB cameras.
INSTANTIATE_TEST_SUITE_P(ColourTypes, DefaultProfile, ::testing::Values(0x10110u, 0x40500u, 0x31200u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Type" + QString::number(info.param, 16).toStdString();
                         });

// Typed into the panel's spin box over its value, and Enter, as a user does.
void typeInto(Host& host, const char* spinBox, const char* text)
{
    auto* control = host.control<QAbstractSpinBox>(spinBox);
    ASSERT_NE(control, nullptr) << spinBox;
    control->setFocus();
    control->selectAll();
    QTest::keyClicks(control, QString::fromLatin1(text));
    QTest::keyClick(control, Qt::Key_Return);
}

// The picture's mean level once a shown frame meets the condition; -1 when none does
// before the frames stop or kMostFrames have been shown.
constexpr int kMostFrames = 2000;
double levelOnceShown(Host& host, const std::function<bool(double)>& condition)
{
    for (int shown = 0; shown < kMostFrames; ++shown) {
        const QImage frame = host.nextFrame();
        if (frame.isNull()) return -1;
        const double level = levelOf(wholePicture(frame));
        if (condition(level)) return level;
    }
    return -1;
}

// With automatic exposure off, a shorter exposure typed in darkens the picture and a
// higher gain brightens it again, on both USB transports.
class Controls : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Controls, ExposureAndGainSetThePictureLevel)
{
    const std::uint32_t type = GetParam();
    auto camera = plugCamera(type);
    writeProfileFile(type, quickProfile(type));
    Host host;
    const QStringList names = host.scan();
    ASSERT_EQ(names.size(), 1);
    ASSERT_TRUE(host.open(names[0]));
    const QImage atStart = settledPicture(host);
    ASSERT_FALSE(atStart.isNull());
    const double start = levelOf(wholePicture(atStart));
    typeInto(host, "etDoubleSpinBox", "5");
    ASSERT_DOUBLE_EQ(qCamGetExposure(host.handle()), 5.0);
    const double dark = levelOnceShown(host, [&](double level) { return level < start - 10; });
    ASSERT_GE(dark, 0) << "no picture darker than the mean level " << start << " of 20 ms came at 5 ms";
    pageUp(host, "agSlider", 5);
    ASSERT_EQ(host.control<QSlider>("agSlider")->value(), 50);
    EXPECT_GE(levelOnceShown(host, [&](double level) { return level > dark + 5; }), 0)
        << "no picture brighter than the mean level " << dark << " at gain 0 came at gain 50";
}

INSTANTIATE_TEST_SUITE_P(Transports, Controls, ::testing::Values(0x10110u, 0x40500u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Type" + QString::number(info.param, 16).toStdString();
                         });

// Red up makes the picture redder, blue up bluer: their shares of green grow.
TEST(Controls, RedAndBlueGainsColourThePictureAsTheirNamesSay)
{
    auto camera = plugCamera(0x10110);
    writeProfileFile(0x10110, quickProfile(0x10110));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-A1-0"});
    ASSERT_TRUE(host.open("Kelo-A1-0"));
    const MeanColour start = greyPatch(host.nextFrame(2));
    pageUp(host, "redSlider", 5);
    const MeanColour redder = greyPatch(settledPicture(host));
    EXPECT_GT(redder.red / redder.green, start.red / start.green + 0.1)
        << start.red << "," << start.green << " -> " << redder.red << "," << redder.green;
    pageUp(host, "blueSlider", 5);
    const MeanColour bluer = greyPatch(settledPicture(host));
    EXPECT_GT(bluer.blue / bluer.green, redder.blue / redder.green + 0.1)
        << redder.blue << "," << redder.green << " -> " << bluer.blue << "," << bluer.green;
}

}  // namespace
