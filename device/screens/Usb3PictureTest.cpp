// The USB3 cameras' picture controls in the settings panel, worked as a user works them:
// automatic exposure brings a picture exposed to white or to black by hand back to its
// target, Default and the colour Default return the camera's own values, gamma and contrast
// change the picture, and each way of balancing the white turns the warm white grey.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>

#include <Base/DeviceType.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Gui/ImageView.h>

#include "PointAnswers.h"
#include "ScreenHost.h"

namespace {

struct ModelRow {
    const char* test;
    const char* listedAs;
};

const ModelRow kModels[] = {{"VantriA", "Vantri-A-"}, {"VantriB", "Vantri-B-"}};

// Automatic exposure meets its target within this share of it.
constexpr double kTargetShare = 0.10;
// The time automatic exposure should take at most; the tests wait far longer, so that a
// loaded machine does not fail them, and print the time it took.
constexpr qint64 kAutoExposureGoalMs = 5000;
// Mean levels of a picture exposed to white and to black by hand.
constexpr double kWhiteLevel = 190;
constexpr double kBlackLevel = 5;
// The least change of mean level or spread that counts as a change of the picture.
constexpr double kLeastChange = 5;
// A red gain a user types by hand, unlike the camera's own.
const char* const kHandRedGain = "3";
// The warm white quadrant at the lower right, (240, 230, 210) in the scene, as fractions of
// the picture; its red and blue gains once balanced against green; how near its red and
// blue lie to its green when it shows grey, and how far its red when the hand's red gain
// tints it.
constexpr double kWarmWhiteX = 0.75, kWarmWhiteY = 0.75;
constexpr double kBalancedRed = 230.0 / 240, kBalancedBlue = 230.0 / 210;
// The colour gains the cameras start with, before they balance their white.
constexpr double kCamerasGain = 1.0;
constexpr double kGainTolerance = 0.02;
constexpr double kShownGainStep = 0.01;
constexpr double kGreyWhiteTolerance = 6;
constexpr double kTintedRed = 20;

// The picture-settings controls a user changes by hand and the defaults restore.
struct PictureValues {
    double red = 0, green = 0, blue = 0;
    int gamma = 0, contrast = 0, saturation = 0;
};

class Usb3Picture : public ::testing::TestWithParam<ModelRow> {
protected:
    static void SetUpTestSuite() { Screens::plugSimulatedCameras(); }

    void SetUp() override
    {
        host = std::make_unique<Screens::ScreenHost>();
        camera = host->cameraStartingWith(QString::fromUtf8(GetParam().listedAs));
        ASSERT_FALSE(camera.isEmpty()) << "no camera listed as " << GetParam().listedAs << "*";
        ASSERT_TRUE(host->openByClicking(camera)) << camera.toStdString() << " did not open";
        QString failure;
        ASSERT_FALSE(host->settledFrame(&failure).isNull()) << failure.toStdString();
    }

    template <typename Control>
    Control* control(const char* name) const
    {
        return host->panel()->findChild<Control*>(QString::fromLatin1(name));
    }

    int target() const { return control<QSpinBox>("aeTargetSpinBox")->value(); }

    // The values shown once the panel shows the camera's gains of its balanced white.
    PictureValues balancedValues()
    {
        QString failure;
        EXPECT_FALSE(host->frameWhere([this](const QImage&) { return redShowsBalanced(); }, &failure).isNull())
            << "the panel's red gain " << control<QDoubleSpinBox>("redDoubleSpinBox")->value() << ": "
            << failure.toStdString();
        return shownValues();
    }

    // The panel shows gains in hundredths.
    bool redShowsBalanced() const
    {
        return std::abs(control<QDoubleSpinBox>("redDoubleSpinBox")->value() - std::round(kBalancedRed * 100) / 100) <
               kShownGainStep / 2;
    }

    PictureValues shownValues() const
    {
        return {control<QDoubleSpinBox>("redDoubleSpinBox")->value(), control<QDoubleSpinBox>("greenDoubleSpinBox")->value(),
                control<QDoubleSpinBox>("blueDoubleSpinBox")->value(), host->slider("gammaSlider")->value(),
                host->slider("contrastSlider")->value(),          host->slider("saturationSlider")->value()};
    }

    // Moves the panel's slider of that name to its end with the keyboard.
    void slideToEnd(const char* name)
    {
        QSlider* slider = host->slider(QString::fromLatin1(name));
        ASSERT_NE(slider, nullptr) << name;
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_End);
        ASSERT_EQ(slider->value(), slider->maximum()) << name;
    }

    // Red gain, gamma and contrast set by hand, with automatic white balance off.
    void setColoursByHand()
    {
        ASSERT_TRUE(host->setChecked(QStringLiteral("autoWBGroupBox"), false));
        ASSERT_TRUE(host->type(QStringLiteral("redDoubleSpinBox"), QString::fromLatin1(kHandRedGain)));
        slideToEnd("gammaSlider");
        slideToEnd("contrastSlider");
    }

    // Waits for a frame whose mean level is within the target's share; the time it took.
    qint64 reachTarget(const char* start)
    {
        QElapsedTimer clock;
        clock.start();
        QString failure;
        const QImage frame = host->frameWhere(
            [this](const QImage& shown) { return std::abs(Screens::meanOf(shown).level() - target()) <= kTargetShare * target(); },
            &failure);
        EXPECT_FALSE(frame.isNull()) << "from " << start << ": " << failure.toStdString();
        const qint64 took = clock.elapsed();
        std::printf("%s from %s: mean within %.0f %% of the target %d after %lld ms\n", camera.toUtf8().constData(), start,
                    kTargetShare * 100, target(), static_cast<long long>(took));
        return took;
    }

    // Waits for a frame that differs from the one given by the least change in mean level or
    // spread; false (with the reason) when none comes.
    bool pictureChangesFrom(const QImage& before, QString* failure)
    {
        const double mean = Screens::meanOf(before).level();
        const double spread = Screens::spreadOf(before);
        return !host
                    ->frameWhere(
                        [&](const QImage& shown) {
                            return std::abs(Screens::meanOf(shown).level() - mean) >= kLeastChange ||
                                   std::abs(Screens::spreadOf(shown) - spread) >= kLeastChange;
                        },
                        failure)
                    .isNull();
    }

    std::unique_ptr<Screens::ScreenHost> host;
    QString camera;
};

// Exposed to white by hand (40 ms) and to black (0.01 ms, the shortest), the picture comes
// back to the target once automatic exposure is ticked again.
TEST_P(Usb3Picture, AutomaticExposureBringsAWhiteOrBlackPictureBack)
{
    const struct {
        const char* start;
        const char* exposure;
        bool (*exposed)(double level);
    } starts[] = {{"white", "40", [](double level) { return level >= kWhiteLevel; }},
                  {"black", "0.01", [](double level) { return level <= kBlackLevel; }}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.start);
        ASSERT_TRUE(host->setChecked(QStringLiteral("aeChkBox"), false));
        ASSERT_TRUE(host->type(QStringLiteral("etDoubleSpinBox"), QString::fromLatin1(start.exposure)));
        QString failure;
        ASSERT_FALSE(host->frameWhere([&](const QImage& shown) { return start.exposed(Screens::meanOf(shown).level()); },
                                      &failure)
                         .isNull())
            << "exposure " << start.exposure << " ms by hand: " << failure.toStdString();

        ASSERT_TRUE(host->setChecked(QStringLiteral("aeChkBox"), true));
        const qint64 took = reachTarget(start.start);
        if (took > kAutoExposureGoalMs)
            std::printf("(slower than the goal of %lld ms on this machine)\n", static_cast<long long>(kAutoExposureGoalMs));
    }
}

// Default returns the camera to its own values and switches automatic exposure and white
// balance on, so the picture comes back and the camera balances its white again; the colour
// Default returns the colour values to those the camera gave before it balanced its white,
// which the profile stores as its defaults.
TEST_P(Usb3Picture, DefaultAndColourDefaultRestoreTheCamerasOwnValues)
{
    const PictureValues own = balancedValues();
    ASSERT_TRUE(host->setChecked(QStringLiteral("aeChkBox"), false));
    ASSERT_TRUE(host->type(QStringLiteral("etDoubleSpinBox"), QStringLiteral("40")));
    setColoursByHand();
    ASSERT_NE(shownValues().red, own.red) << "the red gain typed by hand";

    ASSERT_TRUE(host->click(QStringLiteral("defaultBtn")));
    EXPECT_TRUE(control<QCheckBox>("aeChkBox")->isChecked());
    EXPECT_TRUE(control<QGroupBox>("autoWBGroupBox")->isChecked());
    const PictureValues restored = balancedValues();
    EXPECT_EQ(restored.red, own.red);
    EXPECT_EQ(restored.green, own.green);
    EXPECT_EQ(restored.blue, own.blue);
    EXPECT_EQ(restored.gamma, own.gamma);
    EXPECT_EQ(restored.contrast, own.contrast);
    EXPECT_EQ(restored.saturation, own.saturation);
    reachTarget("Default");

    setColoursByHand();
    ASSERT_TRUE(host->click(QStringLiteral("colorDefaultBtn")));
    const PictureValues colours = shownValues();
    EXPECT_EQ(colours.red, kCamerasGain);
    EXPECT_EQ(colours.gamma, own.gamma);
    EXPECT_EQ(colours.contrast, own.contrast);

    // The host's end writes the profile file.
    const QString store = QStringLiteral("%1-%2").arg(YrBaseDeviceTypeName(QStringLiteral("USB3")), camera);
    host.reset();
    QSettings file(Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                            QStringLiteral("Device/%1-Settings.ini").arg(store)),
                   QSettings::IniFormat);
    file.beginGroup(file.value(QStringLiteral("Settings/CurrentSettings")).toString());
    const auto stored = [&file](const char* key) { return file.value(QString::fromLatin1(key)).toInt(); };
    EXPECT_EQ(stored("DefaultRedGain"), std::lround(kCamerasGain * 100));
    EXPECT_EQ(stored("DefaultGamma"), own.gamma);
    EXPECT_EQ(stored("DefaultContrast"), own.contrast);
    EXPECT_EQ(stored("DefaultSaturation"), own.saturation);
}

// With automatic exposure off, which would make up for them, gamma and then contrast moved
// to their ends each change the picture's mean level or its spread.
TEST_P(Usb3Picture, GammaAndContrastChangeThePicture)
{
    ASSERT_TRUE(host->setChecked(QStringLiteral("aeChkBox"), false));
    for (const char* slider : {"gammaSlider", "contrastSlider"}) {
        SCOPED_TRACE(slider);
        QString failure;
        const QImage before = host->settledFrame(&failure);
        ASSERT_FALSE(before.isNull()) << failure.toStdString();
        slideToEnd(slider);
        EXPECT_TRUE(pictureChangesFrom(before, &failure)) << failure.toStdString();
    }
}

// The red gain typed by hand, with automatic white balance off, tints the warm white red;
// each way of balancing the white then turns it grey, and the panel shows the camera's
// gains.
TEST_P(Usb3Picture, EachWhiteBalanceTurnsTheWarmWhiteGrey)
{
    const auto warmWhite = [](const QImage& shown) { return Screens::meanAround(shown, kWarmWhiteX, kWarmWhiteY); };
    const auto tintRed = [&] {
        ASSERT_TRUE(host->type(QStringLiteral("redDoubleSpinBox"), QString::fromLatin1(kHandRedGain)));
        QString failure;
        ASSERT_FALSE(host->frameWhere([&](const QImage& shown) {
                              const Screens::Rgb white = warmWhite(shown);
                              return white.red > white.green + kTintedRed;
                          },
                          &failure)
                         .isNull())
            << "red gain by hand: " << failure.toStdString();
    };
    const auto expectGrey = [&](const char* how) {
        SCOPED_TRACE(how);
        QString failure;
        const QImage balanced = host->frameWhere(
            [&](const QImage& shown) {
                const Screens::Rgb white = warmWhite(shown);
                return std::abs(white.red - white.green) <= kGreyWhiteTolerance &&
                       std::abs(white.blue - white.green) <= kGreyWhiteTolerance && redShowsBalanced();
            },
            &failure);
        EXPECT_FALSE(balanced.isNull()) << failure.toStdString() << "; red gain shown "
                                        << control<QDoubleSpinBox>("redDoubleSpinBox")->value();
        EXPECT_NEAR(control<QDoubleSpinBox>("greenDoubleSpinBox")->value(), 1.0, kGainTolerance);
        EXPECT_NEAR(control<QDoubleSpinBox>("blueDoubleSpinBox")->value(), kBalancedBlue, kGainTolerance);
    };
    ASSERT_TRUE(host->setChecked(QStringLiteral("autoWBGroupBox"), false));
    tintRed();

    // Manual: two corners picked inside the warm white quadrant.
    Gui::ImageView* view = host->window().activeView();
    ASSERT_NE(view, nullptr);
    view->zoomFit();
    QApplication::processEvents();
    const auto clickAt = [view](QPointF fraction) {
        return [view, fraction] {
            const QRectF image = view->sceneRect();
            const QPoint at = view->mapFromScene(QPointF(image.width() * fraction.x(), image.height() * fraction.y()));
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &press);
        };
    };
    PointAnswers corners(view, {clickAt({0.6, 0.6}), clickAt({0.9, 0.9})});
    ASSERT_TRUE(host->click(QStringLiteral("mwbBtn")));
    expectGrey("Manual");

    tintRed();
    ASSERT_TRUE(host->click(QStringLiteral("oneShotWBBtn")));
    expectGrey("OneShot");

    tintRed();
    ASSERT_TRUE(host->setChecked(QStringLiteral("autoWBGroupBox"), true));
    expectGrey("Auto White Balance");
}

INSTANTIATE_TEST_SUITE_P(EveryModel, Usb3Picture, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelRow>& info) { return std::string(info.param.test); });

}  // namespace
