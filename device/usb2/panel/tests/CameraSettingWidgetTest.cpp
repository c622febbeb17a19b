/*
 * Drives the camera settings panel of five device plugins against a fake camera library and checks
 * three results: the state of the controls, the calls the library recorded and the values left in
 * the profile. Each test builds a LoadedDevice, usually opens its camera, then changes controls
 * found by object name. takeCalls empties the record as it reads it, so a test that cares about
 * one action calls it beforehand to drop the opening calls. closeAndReadProfiles comes after the
 * last use of the controls, because it ends the device's work before the stored values are read.
 * Dialogs block the click that opens them, so their ModalAnswer must exist before the click.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <functional>

#include <Base/KitSwitch.h>
#include <Controls/SpinBoxSlider.h>

#include "FakeCameraLibrary.h"
#include "LoadedDevice.h"
#include "ModalAnswer.h"

namespace {

using Calls = std::vector<std::string>;

// Keeps index order, so comparing the result checks wording, order and length together; an empty
// list gives an empty QStringList.
QStringList itemTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Same idea for the panel's sections: a moved, missing or extra section makes the comparison fail.
QStringList taskTitles(const Controls::TaskPanel* panel)
{
    QStringList titles;
    for (int i = 0; i < panel->taskCount(); ++i)
        titles << panel->taskTitle(i);
    return titles;
}

}  // namespace

// Builds each of the five models with and without the kit, ten devices in all, and never opens a
// camera, so everything checked here is set up by construction alone.
TEST(SettingsPanelConstruction, ListsPerModelAndKitSwitch)
{
    struct Case {
        const char* plugin;
        QStringList preview;
        // How many of the leading preview sizes can also be captured. FerrioDevice lists five
        // preview sizes but captures four, so its 640 * 480 is for preview only.
        int captureCount;
    };
    const Case cases[] = {
        {"QuessoDevice", {"2592 * 1944", "1280 * 960", "1024 * 768", "640 * 480"}, 4},
        {"FerrioDevice", {"4384 * 3288", "2048 * 1536", "1280 * 960", "1024 * 768", "640 * 480"}, 4},
        {"LumboDevice", {"3664 * 2748", "1600 * 1200", "1280 * 960", "800 * 600", "640 * 480"}, 5},
        {"OstivoDevice", {"3488 * 2616", "1600 * 1200", "1280 * 960", "800 * 600", "640 * 480"}, 5},
        {"TarvoDevice", {"2048 * 1536", "1024 * 768", "640 * 480"}, 3},
    };
    for (const Case& c : cases) {
        for (const bool kit : {false, true}) {
            SCOPED_TRACE(std::string(c.plugin) + (kit ? " with the kit" : " without the kit"));
            LoadedDevice loaded(c.plugin, kit);
            // Read before anything else touches the panel, so a call recorded here can only come
            // from construction.
            EXPECT_EQ(loaded.takeCalls(), Calls{}) << "construction calls no camera function";

            EXPECT_EQ(taskTitles(loaded.panel()),
                      QStringList({"Camera Control", "Resolution", "Exposure", "Color", "Enhancement", "Other"}));
            auto* preview = loaded.control<QComboBox>("previewComboBox");
            auto* capture = loaded.control<QComboBox>("captureComboBox");
            EXPECT_EQ(itemTexts(preview), c.preview);
            // mid(0, n) takes the first n preview entries, so the capture list must be a prefix of
            // the preview list and not just any subset.
            EXPECT_EQ(itemTexts(capture), c.preview.mid(0, c.captureCount));
            // The last entry must carry its own index as data: with four capture sizes, entry 3
            // holds 3.
            EXPECT_EQ(capture->itemData(c.captureCount - 1).toInt(), c.captureCount - 1);
            EXPECT_EQ(preview->currentIndex(), 0);

            auto* demosaic = loaded.control<QComboBox>("demosaicMethodComboBox");
            // The kit replaces the list instead of extending it: the first entry changes from LINE
            // to NEAREST as the count goes from 3 to 8.
            EXPECT_EQ(demosaic->count(), kit ? 8 : 3);
            EXPECT_EQ(demosaic->itemText(0), kit ? "NEAREST" : "LINE");
            // Without the kit the list of white balance methods stays empty.
            EXPECT_EQ(loaded.control<QComboBox>("awbMethodComboBox")->count(), kit ? 3 : 0);
            EXPECT_EQ(loaded.control<QComboBox>("denoiseMethodComboBox")->count(), 3);
            // isHidden tells whether the control itself was hidden. isVisible would also be false
            // when a parent window is not shown, so it could not tell the two modes apart.
            EXPECT_EQ(loaded.control<QSlider>("brightnessScrollBar")->isHidden(), !kit);
            EXPECT_EQ(loaded.control<QLabel>("brightnessLabel")->isHidden(), !kit);
            EXPECT_EQ(itemTexts(loaded.control<QComboBox>("configCombo")), QStringList({"Settings-1"}));
            EXPECT_EQ(itemTexts(loaded.control<QComboBox>("imageTypeComboBox")),
                      QStringList({"bmp", "jpeg", "jpg", "tif", "tiff", "png", "raw"}))
                << "only the types a colour frame can be written in";
            // The region's width moves in steps of two pixels.
            EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->singleStep(), 2);

            // Nothing was changed: the profile file is not written.
            const auto profiles = loaded.closeAndReadProfiles();
            EXPECT_FALSE(QFile::exists(profiles->fileName())) << profiles->fileName().toStdString();
        }
    }
}

// Opens a camera with no profile prepared and compares the whole call list, so an extra, missing
// or swapped call fails. With the kit the library gets no gain, gamma, contrast, enhancement,
// saturation or AE target, and its auto exposure is switched off although the check box still
// shows it as on.
TEST(SettingsPanelProfile, OpeningShowsAndAppliesTheProfileInOrder)
{
    for (const bool kit : {false, true}) {
        SCOPED_TRACE(kit ? "with the kit" : "without the kit");
        LoadedDevice loaded("QuessoDevice", kit);
        // An empty result means that nothing was opened; ASSERT ends the test there, since the
        // later checks would all fail for that one reason.
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        // 25.95 ms at 100 us per row.
        const Calls expected = kit ? Calls{"CameraLoadDefault()", "CameraInit(1,1)", "CameraSetFrameSpeed(0)",
                                           "CameraSetAeState(0)", "CameraSetExposureTime(259)",
                                           "CameraSetAnalogGain(400)", "CameraSetMonochrome(0)",
                                           "CameraSetMirror(0,0)", "CameraSetMirror(1,0)",
                                           "CameraSetLightFrquency(50)", "CameraSetB2RGBMode(0)",
                                           "CameraSetVideoMessage(1)", "CameraPlay()"}
                                   : Calls{"CameraLoadDefault()", "CameraInit(1,1)", "CameraSetFrameSpeed(0)",
                                           "CameraSetGain(97,64,86)", "CameraSetGamma(100)",
                                           "CameraSetContrast(50)", "CameraSetColorEnhancement(0)",
                                           "CameraSetSaturation(60)", "CameraSetAeState(1)",
                                           "CameraSetAeTarget(100)", "CameraSetExposureTime(259)",
                                           "CameraSetAnalogGain(400)", "CameraSetMonochrome(0)",
                                           "CameraSetMirror(0,0)", "CameraSetMirror(1,0)",
                                           "CameraSetLightFrquency(50)", "CameraSetB2RGBMode(0)",
                                           "CameraSetVideoMessage(1)", "CameraPlay()"};
        EXPECT_EQ(loaded.takeCalls(), expected);

        EXPECT_TRUE(loaded.control<QRadioButton>("lf50RadioButton")->isChecked());
        EXPECT_TRUE(loaded.control<QRadioButton>("normalFSRadioButton")->isChecked());
        EXPECT_TRUE(loaded.control<QCheckBox>("aeChkBox")->isChecked());
        // Auto exposure is on in the default profile, so the manual exposure slider is locked.
        EXPECT_FALSE(loaded.control<QSlider>("etScrollBar")->isEnabled());
        EXPECT_EQ(loaded.control<QSlider>("etScrollBar")->maximum(), kFakeMaxExposureRows);
        // The slider counts whole rows: 25950 us / 100 us = 259.5, cut to 259. The spin box below
        // keeps the exact 25.95 ms, so the time is not recomputed from the rows.
        EXPECT_EQ(loaded.control<QSlider>("etScrollBar")->value(), 259);
        EXPECT_DOUBLE_EQ(loaded.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 25.95);
        EXPECT_EQ(loaded.control<QSpinBox>("redSpinBox")->value(), 97);
        // The gamma scale depends on who applies it: 50 to 1000 with the kit, 0 to 255 for the
        // library.
        EXPECT_EQ(loaded.control<QSlider>("gammaScrollBar")->minimum(), kit ? 50 : 0);
        EXPECT_EQ(loaded.control<QSlider>("gammaScrollBar")->maximum(), kit ? 1000 : 255);
        EXPECT_EQ(loaded.control<QGroupBox>("awbMethodGroupBox")->isHidden(), !kit);
        // Sliders hold integers, so the radius is scaled by 100: 500 stands for 5.0, just as 7.5
        // gives 750 in the next test.
        EXPECT_EQ(loaded.control<QSlider>("usmRadiusHorizontalSlider")->value(), 500);
        EXPECT_EQ(loaded.control<QSlider>("lensParam2HorizontalSlider")->value(), -1100);
        // The region in controls counts y from the top: 1280 x 960 at resolution 1.
        EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("hSpinBoxSlider")->maximum(), 960);
        EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->value(), 1280);
        // A region that fills the frame starts at 0 whichever edge y is counted from; a smaller
        // region, checked in StoredValuesShowInTheControls, shows the difference.
        EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("ySpinBoxSlider")->value(), 0);
    }
}

// All steps act on one open device, so each starts from the state the earlier ones left. Moving or
// removing a step can change what later steps expect.
TEST(SettingsPanelProfile, ControlsCallTheirSettersAndUpdateTheProfile)
{
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    // Drops the opening calls, which would otherwise be counted as the result of the first step.
    loaded.takeCalls();

    // One user action with the exact calls it must cause. An empty list means that the library
    // must hear nothing, and the effect is then checked through the controls and the profile after
    // the loop.
    struct Step {
        const char* what;
        std::function<void()> act;
        Calls expected;
    };
    // Gain calls carry all three channels, so the green step expects the red 150 set just before
    // it: (150,70,86). The exposure steps run while auto exposure is still on, which works because
    // setValue also acts on a disabled slider; click() on a disabled button would do nothing.
    const Step steps[] = {
        {"red slider", [&] { loaded.control<QSlider>("redScrollBar")->setValue(150); }, {"CameraSetGain(150,64,86)"}},
        {"green spin box", [&] { loaded.control<QSpinBox>("greenSpinBox")->setValue(70); }, {"CameraSetGain(150,70,86)"}},
        {"gamma", [&] { loaded.control<QSlider>("gammaScrollBar")->setValue(120); }, {"CameraSetGamma(120)"}},
        {"contrast", [&] { loaded.control<QSpinBox>("contrastSpinBox")->setValue(60); }, {"CameraSetContrast(60)"}},
        {"saturation", [&] { loaded.control<QSlider>("saturationScrollBar")->setValue(70); }, {"CameraSetSaturation(70)"}},
        {"AE target", [&] { loaded.control<QSlider>("aeTargetScrollBar")->setValue(150); }, {"CameraSetAeTarget(150)"}},
        {"analog gain", [&] { loaded.control<QSlider>("agScrollBar")->setValue(500); }, {"CameraSetAnalogGain(500)"}},
        {"exposure rows", [&] { loaded.control<QSlider>("etScrollBar")->setValue(300); }, {"CameraSetExposureTime(300)"}},
        {"exposure time", [&] { loaded.control<QDoubleSpinBox>("etDoubleSpinBox")->setValue(12.5); }, {}},
        {"H flip", [&] { loaded.control<QCheckBox>("hFlipCheckBox")->click(); }, {"CameraSetMirror(0,1)"}},
        {"V flip", [&] { loaded.control<QCheckBox>("vFlipCheckBox")->click(); }, {"CameraSetMirror(1,1)"}},
        {"monochrome", [&] { loaded.control<QCheckBox>("monochromeCheckBox")->click(); }, {"CameraSetMonochrome(1)"}},
        {"60 Hz", [&] { loaded.control<QRadioButton>("lf60RadioButton")->click(); }, {"CameraSetLightFrquency(1)"}},
        {"high speed", [&] { loaded.control<QRadioButton>("highFSRadioButton")->click(); }, {"CameraSetFrameSpeed(1)"}},
        {"demosaic", [&] { loaded.control<QComboBox>("demosaicMethodComboBox")->setCurrentIndex(2); }, {"CameraSetB2RGBMode(2)"}},
        {"auto exposure off", [&] { loaded.control<QCheckBox>("aeChkBox")->click(); }, {"CameraSetAeState(0)"}},
        {"sharpening radius", [&] { loaded.control<QDoubleSpinBox>("usmRadiusDoubleSpinBox")->setValue(7.5); }, {}},
        {"lens slider", [&] { loaded.control<QSlider>("lensParam1HorizontalSlider")->setValue(-250); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Reading also empties the record, so each step is compared with its own calls only.
        EXPECT_EQ(loaded.takeCalls(), step.expected);
    }
    EXPECT_EQ(loaded.control<QSlider>("redScrollBar")->value(), 150);
    // The time step overrides the 300 rows set before it: 12.5 ms is 12500 us, and at 100 us a row
    // that makes 125 rows.
    EXPECT_EQ(loaded.control<QSlider>("etScrollBar")->value(), 125);
    // Unlocked by the step that switched auto exposure off.
    EXPECT_TRUE(loaded.control<QSlider>("etScrollBar")->isEnabled());
    // The linked controls follow each other in both directions: the 7.5 typed in the box moves the
    // slider to 750, and the lens slider's -250 shows as -2.5 in its box.
    EXPECT_EQ(loaded.control<QSlider>("usmRadiusHorizontalSlider")->value(), 750);
    EXPECT_DOUBLE_EQ(loaded.control<QDoubleSpinBox>("lensParam1DoubleSpinBox")->value(), -2.5);

    const auto profiles = loaded.closeAndReadProfiles();
    profiles->beginGroup("Settings-1");
    // The profile stores what the user sees, not what the library gets: the exposure is kept as
    // 12.5 ms and not as 125 rows.
    const std::pair<const char*, QVariant> stored[] = {
        {"RedGain", 150},     {"GreenGain", 70},      {"Gamma", 120},      {"Contrast", 60},
        {"Saturation", 70},   {"AeTarget", 150},      {"AnalogGain", 500}, {"ExposureTime", 12.5},
        {"Horizontal", true}, {"Vertical", true},     {"Monochrome", true}, {"LightFrquency", 1},
        {"FrameSpeed", 1},    {"B2RGBMode", 2},       {"AeState", false},  {"UsmRadius", 7.5},
        {"LensDistortParam1", -2.5}};
    // Compared as text because QSettings can hand back a string for a value stored as a bool or
    // number; true and "true" both become "true".
    for (const auto& [key, value] : stored)
        EXPECT_EQ(profiles->value(key).toString(), value.toString()) << key;
}

// Changes two colours and a flip, then presses the two reset buttons in turn to show how far each
// one reaches. The colour button comes first, since the full reset would hide the difference.
TEST(SettingsPanelProfile, DefaultButtonsRestoreTheModelDefaults)
{
    LoadedDevice loaded("FerrioDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.control<QSlider>("redScrollBar")->setValue(150);
    loaded.control<QSlider>("gammaScrollBar")->setValue(120);
    // The flip is off by default, so one click turns it on.
    loaded.control<QCheckBox>("hFlipCheckBox")->click();
    loaded.takeCalls();

    loaded.control<QPushButton>("colorDefaultBtn")->click();
    const Calls colourCalls = loaded.takeCalls();
    // Searches for one call instead of comparing the list, which leaves the other calls of the
    // reset and their order open.
    EXPECT_NE(std::find(colourCalls.begin(), colourCalls.end(), "CameraSetGain(63,64,112)"), colourCalls.end());
    EXPECT_EQ(loaded.control<QSpinBox>("redSpinBox")->value(), 63);
    EXPECT_EQ(loaded.control<QSlider>("gammaScrollBar")->value(), 100);
    EXPECT_TRUE(loaded.control<QCheckBox>("hFlipCheckBox")->isChecked()) << "only the colours are reset";

    loaded.control<QPushButton>("defaultBtn")->click();
    EXPECT_FALSE(loaded.control<QCheckBox>("hFlipCheckBox")->isChecked());
    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Settings-1/Horizontal").toString(), "false");
    // The test never touched saturation, so the stored 65 must be this model's own default;
    // QuessoDevice sends 60 when it opens.
    EXPECT_EQ(profiles->value("Settings-1/Saturation").toInt(), 65);
}

// The kit switch is read once per device: flipped while the device lives, it changes
// neither what the panel asks of the library nor how frames are made until the device is
// made again.
TEST(SettingsPanelKitSwitch, FlippedWhileTheDeviceLivesTakesEffectWithTheNextDevice)
{
    for (const bool kit : {true, false}) {
        SCOPED_TRACE(kit ? "made with the kit" : "made without the kit");
        LoadedDevice loaded("QuessoDevice", kit);
        loaded.openCamera();
        loaded.takeCalls();
        // Sets the switch to the opposite of what the device was made with, after opening, so that
        // only a fresh look at the switch could change the outcome below.
        YrBaseSetUseZel(!kit);
        loaded.control<QSlider>("gammaScrollBar")->setValue(120);
        const Calls calls = loaded.takeCalls();
        // The count follows the mode at creation: a device made with the kit still sends no gamma
        // although the switch is now off, and one made without it still sends exactly one.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "CameraSetGamma(120)"), kit ? 0 : 1);
    }
}

// With the kit, colour changes must reach the profile without any library call. The values 500,
// -30 and 900 are also ones the kit's controls have to accept; 900 lies above the library's gamma
// limit of 255.
TEST(SettingsPanelProfile, KitModeColoursStayInTheProfile)
{
    LoadedDevice loaded("QuessoDevice", true);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    loaded.control<QSlider>("redScrollBar")->setValue(500);
    loaded.control<QSlider>("brightnessScrollBar")->setValue(-30);
    loaded.control<QSlider>("gammaScrollBar")->setValue(900);
    // All three changes are checked at once: a single call from any of them makes the list
    // non-empty.
    EXPECT_EQ(loaded.takeCalls(), Calls{});

    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Settings-1/RedGain").toInt(), 500);
    EXPECT_EQ(profiles->value("Settings-1/Brightness").toInt(), -30);
    EXPECT_EQ(profiles->value("Settings-1/Gamma").toInt(), 900);
}

// Moves a colour slider and picks an image type with no camera open. Only the second may reach the
// profile.
TEST(SettingsPanelProfile, WithoutAnOpenCameraOnlyTheImageTypeIsStored)
{
    LoadedDevice loaded("QuessoDevice", false);
    loaded.control<QSlider>("redScrollBar")->setValue(150);
    // Entry 5 in the order bmp, jpeg, jpg, tif, tiff, png, raw.
    loaded.control<QComboBox>("imageTypeComboBox")->setCurrentIndex(5);
    EXPECT_EQ(loaded.device()->imageType(), "png");

    const auto profiles = loaded.closeAndReadProfiles();
    EXPECT_EQ(profiles->value("Settings-1/ImageType").toString(), "png");
    // The file holds the default 97 and not the 150 on the slider, so writing the image type must
    // not carry unsaved colour values along.
    EXPECT_EQ(profiles->value("Settings-1/RedGain").toInt(), 97);
}

// The blocks share one device and build on each other: the first three must leave the list
// unchanged, the fourth adds a profile, the fifth removes it and the last needs exactly one to be
// left.
TEST(SettingsPanelProfile, AddingAndRemovingProfiles)
{
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    auto* profiles = loaded.control<QComboBox>("configCombo");
    auto* addButton = loaded.control<QPushButton>("addBtn");
    auto* removeButton = loaded.control<QPushButton>("removeBtn");
    QString shownText;
    // Keeps the message for a later check and then closes the box. ASSERT_NE leaves only this
    // lambda, so a dialog of the wrong type is reported but stays open.
    const auto pressOk = [&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        box->button(QMessageBox::Ok)->click();
    };

    {
        SCOPED_TRACE("cancelled");
        ModalAnswer cancel([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        addButton->click();
        // Proves that the dialog did appear; an unchanged list alone would also fit a button that
        // does nothing.
        EXPECT_EQ(cancel.answeredCount(), 1);
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("empty name");
        // Accepts the dialog with its text untouched, so the name is empty and no profile may be
        // added.
        ModalAnswer accept([](QWidget* dialog) { qobject_cast<QInputDialog*>(dialog)->accept(); });
        addButton->click();
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("existing name");
        // Answers are used in the order the dialogs open: first the name prompt, then the message
        // box that rejects the name.
        ModalAnswer answers({[](QWidget* dialog) {
                                 auto* input = qobject_cast<QInputDialog*>(dialog);
                                 input->setTextValue("Settings-1");
                                 input->accept();
                             },
                             pressOk});
        addButton->click();
        EXPECT_EQ(answers.answeredCount(), 2);
        EXPECT_EQ(shownText, "The settings has exist.");
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("new name");
        // Changes the red gain from its default 97, so that the new profile can be recognised as a
        // copy of the current values.
        loaded.control<QSlider>("redScrollBar")->setValue(33);
        // Drops the call made by the slider itself; it has the same text as the one searched for
        // below and would let the check pass without the profile being applied.
        loaded.takeCalls();
        ModalAnswer name([](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            // Differs from the existing name only in its first letter, so names must be compared
            // with case.
            input->setTextValue("settings-1");
            input->accept();
        });
        addButton->click();
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1", "settings-1"}));
        EXPECT_EQ(profiles->currentText(), "settings-1");
        // Choosing the new profile applies it.
        const Calls calls = loaded.takeCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "CameraSetGain(33,64,86)"), calls.end());
    }
    {
        SCOPED_TRACE("remove the current one");
        ModalAnswer yes([](QWidget* dialog) {
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        });
        removeButton->click();
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
        // Removing the chosen profile must leave another one chosen, not an empty selection.
        EXPECT_EQ(profiles->currentText(), "Settings-1");
    }
    {
        SCOPED_TRACE("the last one stays");
        // Clears the message of the earlier block, so the text checked below can only come from
        // this click.
        shownText.clear();
        ModalAnswer ok(pressOk);
        removeButton->click();
        EXPECT_EQ(shownText, "There are only one settings, You should keep at least one settings.");
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    const auto file = loaded.closeAndReadProfiles();
    // Checks that the stored list of names follows the removal, not just the combo box.
    EXPECT_EQ(file->value("Settings/SettingsList").toStringList(), QStringList({"Settings-1"}));
}

// Writes a profile by hand, opens the camera with it and looks at the controls, which covers
// values the panel would not store itself, such as a frame speed of 3 or a red gain of 5000.
TEST(SettingsPanelProfile, StoredValuesShowInTheControls)
{
    struct Case {
        const char* what;
        const char* plugin;
        // Keys without the profile name; the loop below puts each of them under "Lab/".
        std::vector<std::pair<const char*, QVariant>> stored;
        std::function<void(const LoadedDevice&)> check;
    };
    // Makes a check for one radio button. The name is captured by value because the returned
    // lambda runs after this call has ended; the pointer stays valid as it points to a literal.
    const auto checked = [](const char* name) {
        return [name](const LoadedDevice& loaded) { EXPECT_TRUE(loaded.control<QRadioButton>(name)->isChecked()) << name; };
    };
    const Case cases[] = {
        {"frame speed 3 shows normal", "QuessoDevice", {{"FrameSpeed", 3}}, checked("normalFSRadioButton")},
        {"frame speed 2 shows super", "QuessoDevice", {{"FrameSpeed", 2}}, checked("superFSRadioButton")},
        {"Tarvo shows super speed as normal", "TarvoDevice", {{"FrameSpeed", 2}}, checked("normalFSRadioButton")},
        {"light frequency 1 is 60 Hz", "QuessoDevice", {{"LightFrquency", 1}}, checked("lf60RadioButton")},
        {"light frequency 0 is 50 Hz", "QuessoDevice", {{"LightFrquency", 0}}, checked("lf50RadioButton")},
        {"an invalid gain shows the default", "QuessoDevice", {{"RedGain", 5000}},
         [](const LoadedDevice& loaded) { EXPECT_EQ(loaded.control<QSpinBox>("redSpinBox")->value(), 97); }},
        {"region bounded by the full frame", "QuessoDevice", {{"Resolution", 4}, {"ROI", QRect(8, 4, 640, 480)}},
         [](const LoadedDevice& loaded) {
             // The limit is the full sensor width and not the 640 of the stored region, so the
             // region can be widened again.
             EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->maximum(), 2592);
             // The stored y counts from the bottom and the control from the top: 1944 - 4 - 480 =
             // 1460.
             EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("ySpinBoxSlider")->value(), 1944 - 4 - 480);
             // Resolution 4 is one past this model's four preview sizes, 0 to 3, so no entry is
             // selected.
             EXPECT_EQ(loaded.control<QComboBox>("previewComboBox")->currentIndex(), -1);
         }},
        {"a control change keeps the region resolution", "QuessoDevice", {{"Resolution", 4}},
         [](const LoadedDevice& loaded) {
             // The change makes the panel store its values. The restart below then shows whether
             // the region resolution survived, or was replaced by something taken from the preview
             // list.
             loaded.control<QSlider>("gammaScrollBar")->setValue(90);
             const QString name = loaded.device()->cameraName();
             loaded.device()->stopCapture(name);
             EXPECT_TRUE(loaded.device()->startCapture(name, nullptr));
             EXPECT_EQ(loaded.control<QComboBox>("previewComboBox")->currentIndex(), -1);
             EXPECT_EQ(loaded.control<QSlider>("gammaScrollBar")->value(), 90);
         }},
        {"the current profile is chosen", "QuessoDevice", {{"AeState", false}},
         [](const LoadedDevice& loaded) {
             EXPECT_EQ(loaded.control<QComboBox>("configCombo")->currentText(), "Lab");
             // Confirms that the values of Lab were applied too: with its AeState false the
             // exposure slider is free, while the default would lock it.
             EXPECT_TRUE(loaded.control<QSlider>("etScrollBar")->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the settings before the device starts to use them. Two names are listed, so the
        // current one has to be picked by its key.
        LoadedDevice loaded(c.plugin, false, [&](QSettings& profiles) {
            profiles.setValue("Settings/SettingsList", QStringList({"Lab", "Other"}));
            profiles.setValue("Settings/CurrentSettings", "Lab");
            for (const auto& [key, value] : c.stored)
                profiles.setValue(QString("Lab/%1").arg(key), value);
        });
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        c.check(loaded);
    }
}

// Complements the stored-value case for this model: there a stored 2 is shown as normal, here the
// button itself cannot be chosen.
TEST(SettingsPanelProfile, TarvoOffersNoSuperSpeed)
{
    LoadedDevice loaded("TarvoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    EXPECT_FALSE(loaded.control<QRadioButton>("superFSRadioButton")->isEnabled());
    EXPECT_TRUE(loaded.control<QRadioButton>("normalFSRadioButton")->isChecked());
}

TEST(SettingsPanelCamera, PreviewResolutionRestartsOnlyTheOpenCamera)
{
    LoadedDevice loaded("QuessoDevice", false);
    auto* preview = loaded.control<QComboBox>("previewComboBox");
    // Chosen before opening, so there is no running camera to restart and the library must stay
    // silent.
    preview->setCurrentIndex(3);
    EXPECT_EQ(loaded.takeCalls(), Calls{}) << "no camera open, none started";

    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    preview->setCurrentIndex(2);
    const Calls calls = loaded.takeCalls();
    // Guards the indexing up to calls[3]; ASSERT stops the test before a shorter list is read past
    // its end.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "CameraStop()");
    EXPECT_EQ(calls[1], "CameraUnInit()");
    // Entry 2 of the preview list becomes the resolution and 1 is the camera number. The old
    // session must be stopped and released before this call.
    EXPECT_EQ(calls[3], "CameraInit(2,1)");
    EXPECT_TRUE(loaded.device()->isOpen(loaded.device()->cameraName()));
    auto* width = loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider");
    // Entry 2 is 1024 * 768, so both the limit and the value of the region's width follow the new
    // frame.
    EXPECT_EQ(width->maximum(), 1024);
    EXPECT_EQ(width->value(), 1024);
}

// Presses the same button in both modes. The library measures by itself, while the kit needs a
// frame to measure.
TEST(SettingsPanelCamera, WhiteBalanceOverTheFrame)
{
    {
        SCOPED_TRACE("library mode");
        LoadedDevice loaded("QuessoDevice", false);
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        loaded.takeCalls();
        loaded.control<QPushButton>("awbBtn")->click();
        // The window must cover the whole 1280 x 960 frame and be set before the measurement
        // starts.
        EXPECT_EQ(loaded.takeCalls(), Calls({"CameraSetWBWindow(0,0,1280,960)", "CameraSetAWBState(1)"}));
        // The fake library reports these gains whatever was set before, so seeing them here proves
        // that the panel read the result back.
        EXPECT_EQ(loaded.control<QSlider>("redScrollBar")->value(), kFakeGains[0]);
        EXPECT_EQ(loaded.control<QSpinBox>("blueSpinBox")->value(), kFakeGains[2]);
        const auto profiles = loaded.closeAndReadProfiles();
        EXPECT_EQ(profiles->value("Settings-1/GreenGain").toInt(), kFakeGains[1]);
    }
    {
        SCOPED_TRACE("kit mode without frames");
        LoadedDevice loaded("QuessoDevice", true);
        ASSERT_FALSE(loaded.openCamera().isEmpty());
        loaded.takeCalls();
        loaded.control<QPushButton>("awbBtn")->click();
        EXPECT_EQ(loaded.takeCalls(), Calls{});
        // With no frame there is nothing to measure, and the default gain must stay.
        EXPECT_EQ(loaded.control<QSlider>("redScrollBar")->value(), 97);
    }
}

// Both buttons start a pick in an image. With no active document they must leave the library and
// the region as they are.
TEST(SettingsPanelCamera, PickingNeedsAnActiveDocument)
{
    LoadedDevice loaded("QuessoDevice", false);
    ASSERT_FALSE(loaded.openCamera().isEmpty());
    loaded.takeCalls();
    loaded.control<QPushButton>("mwbBtn")->click();
    loaded.control<QPushButton>("manualROIPushButton")->click();
    EXPECT_EQ(loaded.takeCalls(), Calls{});
    EXPECT_EQ(loaded.control<Controls::SpinBoxSlider>("wSpinBoxSlider")->value(), 1280);
}
