/*
 * Works the settings panel of an open simulated camera through its named child widgets and checks
 * what reaches the device and the saved profile. The fixture opens the camera and shows its panel;
 * finish() then destroys the host so that the profile is written before it is read. The later
 * tests build their own host to cover a stored image type the panel lacks, a format change made
 * from a property page, and a camera that fails to run.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include <Base/CameraDeviceInterface.h>
#include <Controls/TaskPanel.h>
#include <platform/capture/CaptureDevice.h>

#include "StreamTestHost.h"

using namespace StreamTest;
using namespace platform::capture;

namespace {

// A host with one camera open and its panel; the profile reaches the file when the host
// unloads the plug-in (finish()).
class StreamPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugCamera("Cam");
        host = std::make_unique<Host>();
        ASSERT_TRUE(host->open("Cam_0"));
        panel = qobject_cast<Controls::TaskPanel*>(host->device()->cameraSettingsWidget());
        ASSERT_NE(panel, nullptr);
        panel->show();
    }

    // Finds a child by object name and widget type together; a miss records a test failure and
    // returns null.
    template <typename Widget>
    Widget* control(const char* name)
    {
        auto* widget = panel->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The host has to go first, since the profile is written as it unloads the plug-in. The panel
    // came from that host, so controls are used only before this call.
    QSettings& finish()
    {
        host.reset();
        file = std::make_unique<QSettings>(profileFilePath("Cam_0"), QSettings::IniFormat);
        return *file;
    }

    // Held by pointer so that finish() can destroy it while the test is still running.
    std::unique_ptr<Host> host;
    Controls::TaskPanel* panel = nullptr;
    // Owned by the fixture so that the reference finish() returns stays valid until the test ends.
    std::unique_ptr<QSettings> file;
};

}  // namespace

TEST_F(StreamPanel, ShowsTwoOpenPagesAndKeepsTheHistogramHidden)
{
    EXPECT_EQ(panel->taskCount(), 2);
    EXPECT_EQ(panel->taskTitle(0), "Settings");
    EXPECT_EQ(panel->taskTitle(1), "Enhancement");
    EXPECT_TRUE(panel->taskState(0));
    EXPECT_TRUE(panel->taskState(1));
    EXPECT_FALSE(control<QWidget>("histogramPage")->isVisible());
    // The slot is called by name, and invokeMethod gives false if no slot matches. Delivering an
    // image must not bring the hidden page into view.
    EXPECT_TRUE(QMetaObject::invokeMethod(panel, "updateHistogramWidget", Q_ARG(QImage, QImage(8, 8, QImage::Format_RGB888))));
    EXPECT_FALSE(control<QWidget>("histogramPage")->isVisible());
    auto* methods = control<QComboBox>("denoiseMethodComboBox");
    ASSERT_EQ(methods->count(), 3);
    EXPECT_EQ(methods->itemText(2), "Bilateral blur");
    EXPECT_EQ(methods->itemData(2).toInt(), 2);
}

// The snapshot type's label shows its whole text in the platform's font.
TEST_F(StreamPanel, TheImageTypeLabelShowsItsWholeText)
{
    // The label's width is measured only once the window is on screen and its layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    auto* label = control<QLabel>("label");
    EXPECT_EQ(label->text(), "Image Type:");
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
}

TEST_F(StreamPanel, SlidersAndSpinBoxesMoveTogetherAndReachTheProfile)
{
    // Sliders hold whole hundredths of the spin box value, so 1234 stands for 12.34.
    control<QSlider>("usmRadiusHorizontalSlider")->setValue(1234);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>("usmRadiusDoubleSpinBox")->value(), 12.34);
    // The spin box rounds 0.567 to its two decimals, 0.57. In floating point 0.57 x 100 falls just
    // below 57, so the slider gets 56, but that 56 must not come back to the spin box: the profile
    // is expected to hold 0.57.
    control<QDoubleSpinBox>("usmAmountDoubleSpinBox")->setValue(0.567);
    EXPECT_EQ(control<QSlider>("usmAmountHorizontalSlider")->value(), 56) << "0.57 x 100 truncated";
    control<QDoubleSpinBox>("lensParam2DoubleSpinBox")->setValue(-3.25);
    EXPECT_EQ(control<QSlider>("lensParam2HorizontalSlider")->value(), -325);
    control<QSlider>("lensBrightenHorizontalSlider")->setValue(-1550);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>("lensBrightenDoubleSpinBox")->value(), -15.5);
    // The click lands on the check box in the group's title, so the option is switched on as a
    // user would do it.
    QTest::mouseClick(control<QGroupBox>("usmSharpenGroupBox"), Qt::LeftButton, {}, QPoint(12, 8));
    EXPECT_TRUE(control<QGroupBox>("usmSharpenGroupBox")->isChecked());

    // No profile file was prepared for this camera, so the values are saved under the group
    // "Settings-1"; a prepared file uses "Test" instead.
    QSettings& profile = finish();
    EXPECT_DOUBLE_EQ(profile.value("Settings-1/UsmRadius").toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(profile.value("Settings-1/UsmAmount").toDouble(), 0.57);
    EXPECT_DOUBLE_EQ(profile.value("Settings-1/LensDistortParam2").toDouble(), -3.25);
    EXPECT_DOUBLE_EQ(profile.value("Settings-1/LensDistortBrighten").toDouble(), -15.5);
    EXPECT_TRUE(profile.value("Settings-1/UsmSharpen").toBool());
}

// The threshold slider offers 0 to 255, and its spin box follows it all the way.
TEST_F(StreamPanel, TheThresholdKeepsValuesAbove99)
{
    control<QSlider>("usmThresholdHorizontalSlider")->setValue(200);
    EXPECT_EQ(control<QSpinBox>("usmThresholdSpinBox")->value(), 200);
    // Read back after the spin box has followed, to show that it did not limit the value and push
    // a smaller one to the slider.
    EXPECT_EQ(control<QSlider>("usmThresholdHorizontalSlider")->value(), 200);
    EXPECT_EQ(finish().value("Settings-1/UsmThreshold").toInt(), 200);
}

TEST_F(StreamPanel, TheStopActionReleasesEveryCameraAndRestartsTheCurrentOne)
{
    auto* stop = panel->findChild<QAction*>("actionStopCamera");
    ASSERT_NE(stop, nullptr);
    // The same action works both ways: the first trigger closes the camera and the second opens it
    // again.
    stop->trigger();
    EXPECT_FALSE(host->device()->isOpen("Cam_0"));
    stop->trigger();
    EXPECT_TRUE(host->device()->isOpen("Cam_0"));
    EXPECT_NE(host->device()->cameraSettingsWidget(), panel) << "a restart brings a new panel";
}

TEST(StreamPanelProfile, AnImageTypeTheComboLacksShowsAndSavesTheFirstType)
{
    plugCamera("Cam");
    // "mng" is not among the combo's entries, so the panel falls back to its first one, "bmp".
    writeProfileFile("Cam_0", {{"ImageType", "mng"}});
    {
        Host host;
        ASSERT_TRUE(host.open("Cam_0"));
        auto* panel = host.device()->cameraSettingsWidget();
        ASSERT_NE(panel, nullptr);
        auto* types = panel->findChild<QComboBox*>("imageTypeComboBox");
        EXPECT_EQ(types->currentText(), "bmp");
        // A change to a different control; afterwards the device reports the type shown in the
        // combo instead of the stored "mng". The slider's 150 is saved as 1.5.
        panel->findChild<QSlider*>("lensParam1HorizontalSlider")->setValue(150);
        EXPECT_EQ(host.device()->imageType(), "bmp");
    }
    // The inner scope has ended by now, so the host is gone and the profile is on disk.
    QSettings file(profileFilePath("Cam_0"), QSettings::IniFormat);
    EXPECT_EQ(file.value("Test/ImageType").toString(), "bmp");
    EXPECT_DOUBLE_EQ(file.value("Test/LensDistortParam1").toDouble(), 1.5);
}

// The device's own pages: the stream format page picks another format, and the graph is
// built again around it.
TEST(StreamPropertyPages, AFormatChosenInTheStreamPageRunsAfterTheRebuild)
{
    plugCamera("Cam");
    Host host;
    ASSERT_TRUE(host.open("Cam_0"));
    // The camera starts at 640 x 480, so a frame of 1280 x 720 later can only come from the format
    // picked in the page.
    ASSERT_EQ(host.nextFrame().size(), QSize(640, 480));
    std::vector<PropertyFrame> shown;
    // Takes the place of the property dialog: it records each request and, for the stream format
    // page alone, picks a format as a user would.
    const PropertyFrameHandler previous = setPropertyFrameHandler([&](const PropertyFrame& frame) {
        shown.push_back(frame);
        if (frame.streamFormat) {
            EXPECT_TRUE(frame.device->setFormat({kSubtypeRgb24, 1280, 720}));
        }
        return 0;
    });
    // The order matters below: the stream format request becomes shown[0] and the device settings
    // request shown[1].
    host.device()->cameraResolution("Cam_0", nullptr);
    host.device()->cameraSetting("Cam_0", nullptr);
    // The handler outlives this test unless replaced, and it refers to the local list, so the
    // previous one is put back before that list goes away.
    setPropertyFrameHandler(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].streamFormat);
    EXPECT_FALSE(shown[1].streamFormat);
    EXPECT_EQ(shown[1].caption, "Cam_0");
    EXPECT_FALSE(shown[1].pages.empty());
    EXPECT_TRUE(host.device()->isOpen("Cam_0"));
    QImage frame;
    // Reads up to ten frames, leaving room for ones of the earlier size before the new format
    // shows.
    for (int i = 0; i < 10 && frame.width() != 1280; ++i)
        frame = host.nextFrame();
    EXPECT_EQ(frame.size(), QSize(1280, 720));
}

TEST(StreamFaults, ACameraThatCannotRunIsReportedAndRemoved)
{
    plugCamera("Cam")->setFailsToRun(true);
    Host host;
    ASSERT_NE(host.device(), nullptr);
    StdoutCapture out;
    EXPECT_FALSE(host.open("Cam_0"));
    const std::string text = out.finish();
    // The run error ends without a line break, so the message that follows it is matched as part
    // of the same line.
    EXPECT_NE(text.find("Error 80004005: Cannot run preview graphERROR: Couldn't start preview , program will be "
                        "back!\n"),
              std::string::npos)
        << text;
    // A failed start must also go through the normal release, whose closing text is looked for
    // here.
    EXPECT_NE(text.find("SETUP: Device -1 disconnected and freed\n\n"), std::string::npos);
    EXPECT_FALSE(host.device()->isOpen("Cam_0"));
}
