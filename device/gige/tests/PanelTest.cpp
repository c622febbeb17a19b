// The GigE settings panel on the offscreen platform, driven through its widgets while the
// plug-in runs a simulated camera through the GigE library's in-memory network.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <Base/CameraDeviceInterface.h>
#include <Controls/SpinBoxSlider.h>
#include <Controls/TaskPanel.h>
#include <yrgige/YRGigE_WP.h>

#include "GigeTestHost.h"
#include "LogCapture.h"
#include "ModalAnswer.h"
#include "WindowSystemInput.h"

using namespace GigeTest;

namespace {

using SensorWrite = outside::gige::SimulatedCamera::SensorWrite;

// The host with simulated cameras of the models, one per adapter, the first open, and its
// settings panel shown.
class OpenPanel {
public:
    explicit OpenPanel(const std::string& model) : OpenPanel(std::vector<std::string>{model}) {}
    explicit OpenPanel(const std::vector<std::string>& models)
        : cameras(settingsOf(models)), host(std::make_unique<Host>())
    {
        // The scan comes first because cameras are opened by the names it returns. A list of the
        // wrong length leaves opened false without trying a camera.
        names = host->device()->scanDevice();
        opened = names.size() == int(models.size()) && openCamera(0);
        panel = qobject_cast<Controls::TaskPanel*>(host->device()->cameraSettingsWidget());
        if (panel) {
            // The panel is 320 pixels wide unless its contents need more, so tests see it about as
            // narrow as it goes.
            panel->resize(std::max(320, panel->minimumSizeHint().width()), 900);
            panel->show();
            exposed = QTest::qWaitForWindowExposed(panel);
        }
    }

    // Tests assert this before using a control, since control() reads through the panel pointer.
    bool ready() const { return opened && panel != nullptr; }
    // Opens the camera of that adapter in the host, which closes the one open before.
    bool openCamera(int adapter) { return host->open(names.value(adapter)) && !host->nextFrame(2).isNull(); }

    template <typename Control>
    Control* control(const char* name) const
    {
        // The search goes by object name and by type, so renaming a widget or changing its class
        // fails here with the name. ASSERT cannot be used, because it returns without a value.
        Control* found = panel->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QSlider* sliderOf(const char* spinBoxSlider) const
    {
        // Moving this inner slider runs the same signals as a user's drag, where setting the outer
        // control could bypass them.
        return control<Controls::SpinBoxSlider>(spinBoxSlider)->findChild<QSlider*>();
    }
    // Selects the spin box's text and types over it, as a user does.
    void typeInto(const char* spinBox, const QString& text) const
    {
        // The common base class lets this serve whole-number and decimal boxes alike. Return
        // commits the text, which replaces the old value as a whole because it was selected first.
        auto* box = control<QAbstractSpinBox>(spinBox);
        auto* edit = box->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void choose(const char* list, const QString& text) const
    {
        // The text must match an entry: findText gives -1 for an unknown one, which clears the
        // selection. Choosing the entry already shown changes no index, so the panel is told of no
        // change.
        auto* box = control<QComboBox>(list);
        box->setCurrentIndex(box->findText(text));
    }

    // Ends the host, which writes the profile file, and reads the file.
    std::unique_ptr<QSettings> closeAndReadProfiles()
    {
        // The pointer is cleared before the host goes, so control() cannot be used after this
        // call. The settings are opened last because the file has its final values only once the
        // host has ended.
        panel = nullptr;
        host.reset();
        return std::make_unique<QSettings>(profileFilePath(), QSettings::IniFormat);
    }

    // Members are built in this order and destroyed in reverse. The simulated network is therefore
    // in place before the host loads the plug-in, and it is still there while the host shuts down.
    Cameras cameras;
    std::unique_ptr<Host> host;
    Controls::TaskPanel* panel = nullptr;

private:
    // Static because the constructor calls it while the first member is being built, when no other
    // member can be used yet.
    static std::vector<outside::gige::SimulatedCamera::Settings> settingsOf(const std::vector<std::string>& models)
    {
        std::vector<outside::gige::SimulatedCamera::Settings> settings;
        for (const std::string& model : models)
            settings.push_back(camera(model));
        return settings;
    }

    QStringList names;
    bool opened = false;
    bool exposed = false;
};

QStringList itemTexts(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

YR_GainValue gains(int deviceIndex = 0)
{
    // Starts with zeros, so a failed call returns defined values besides the recorded failure.
    YR_GainValue value{};
    EXPECT_EQ(YR_GetGainValue(&value, deviceIndex), YR_SUCCESS);
    return value;
}

int mirror()
{
    // Starts at -1, which is no mirror mode, so a failed read cannot pass for mode 0, "neither".
    int mode = -1;
    EXPECT_EQ(YR_GetImageMirror(&mode, 0), YR_SUCCESS);
    return mode;
}

int exposureMicroseconds()
{
    int microseconds = -1;
    EXPECT_EQ(YR_GetSnapExpTime(&microseconds, 0), YR_SUCCESS);
    return microseconds;
}

// The panel's four gains against the camera's global, red, green and blue gains.
std::vector<int> shownGains(const OpenPanel& open)
{
    // Global, red, green, blue is also the order of cameraGains and of the profile keys in the
    // tests, so the lists can be compared entry by entry.
    std::vector<int> shown;
    for (const char* name : {"GlobalSpinBoxSlider", "RedSpinBoxSlider", "GreenSpinBoxSlider", "BlueSpinBoxSlider"})
        shown.push_back(open.control<Controls::SpinBoxSlider>(name)->value());
    return shown;
}

std::vector<int> cameraGains(int deviceIndex = 0)
{
    // The camera holds two green gains and the panel has one control for both, so they must agree
    // before one of them stands for green in the result.
    const YR_GainValue held = gains(deviceIndex);
    EXPECT_EQ(held.g1, held.g2) << "both greens take the green gain";
    return {held.global, held.r, held.g1, held.b};
}

// Clicks an arrow of the control's spin box with the mouse, as a user does.
void clickArrow(Controls::SpinBoxSlider* control, QStyle::SubControl arrow)
{
    // The style works out where the arrows lie from this option, so it has to describe the box as
    // it is drawn: its size, frame and button symbols. Both steps are marked enabled, so the place
    // is found even when the box is at its limit.
    auto* box = control->findChild<QSpinBox*>();
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = box->buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = box->hasFrame();
    leftClick(box, box->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, box).center());
}

// Whether the list's text field shows its current text whole, in the list's own font.
::testing::AssertionResult showsWhole(const QComboBox* list)
{
    // Only the text field counts, not the whole widget, whose width also holds the arrow and the
    // frame. The failure text gives both widths, which helps when fonts differ between machines.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.currentText = list->currentText();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const int needed = list->fontMetrics().horizontalAdvance(list->currentText());
    if (field.width() >= needed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << list->currentText().toStdString() << "\" needs " << needed
                                         << " pixels, the field shows " << field.width();
}

// Returns once the camera has taken every request sent before: writes go out without
// waiting for an answer, a read waits for its answer behind them.
void syncWithCamera()
{
    // The text read is not used; waiting for the answer is the purpose. It asks device 0, so it
    // says nothing about the writes to a second camera.
    char text[32];
    EXPECT_EQ(YR_GetUserDefNum(text, 0), YR_SUCCESS) << "the camera did not answer the read behind the writes";
}

}  // namespace

TEST(GigePanel, FourPagesAndTheSizesOfTheCamera)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    QStringList titles;
    for (int i = 0; i < open.panel->taskCount(); ++i)
        titles << open.panel->taskTitle(i);
    EXPECT_EQ(titles, QStringList({"Settings", "Basic", "Exposure", "Color"}));
    // These are the sizes resolutionList gives for a 1280 x 960 sensor, largest first. Preview and
    // capture offer the same ones.
    const QStringList sizes = {"1280 * 960", "1024 * 768", "800 * 600", "752 * 480", "640 * 480"};
    EXPECT_EQ(itemTexts(open.control<QComboBox>("previewModeComboBox")), sizes);
    EXPECT_EQ(itemTexts(open.control<QComboBox>("captureModeComboBox")), sizes);
    EXPECT_FALSE(open.control<QPushButton>("MWBButton")->isEnabled());
    EXPECT_EQ(itemTexts(open.control<QComboBox>("configCombo")), QStringList({"Settings-1"}));
}

TEST(GigePanel, ControlsGoToTheCameraAndIntoTheProfile)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    // The object names and the labels are crossed: the box named vFlipCheckBox is labelled "H
    // Flip" and the other way round. The label checks below guard this pairing, on which the
    // expected mirror modes rest.
    auto* hFlip = open.control<QCheckBox>("vFlipCheckBox");
    auto* vFlip = open.control<QCheckBox>("hFlipCheckBox");
    ASSERT_EQ(hFlip->text(), "H Flip");
    ASSERT_EQ(vFlip->text(), "V Flip");

    // H Flip counts 2 and V Flip 1 in the camera's mode. The clicks toggle one box at a time: H on
    // gives 2, V on gives 3, H off leaves 1 and V off leaves 0.
    const struct {
        const char* what;
        QCheckBox* box;
        int mode;
    } flips[] = {{"H Flip", hFlip, 2}, {"and V Flip", vFlip, 3}, {"V Flip alone", hFlip, 1}, {"neither", vFlip, 0}};
    for (const auto& step : flips) {
        step.box->click();
        EXPECT_EQ(mirror(), step.mode) << step.what;
    }
    // H Flip stays on, so the two flip values in the profile differ at the end and a mix-up of
    // their keys would show.
    hFlip->click();
    EXPECT_EQ(mirror(), 2);

    // The Global slider moves the three colour gains with it, and only its own write goes
    // to the sensor's five gain registers.
    open.cameras.at(0).clearLog();
    open.sliderOf("GlobalSpinBoxSlider")->setValue(50);
    for (const char* colour : {"RedSpinBoxSlider", "GreenSpinBoxSlider", "BlueSpinBoxSlider"})
        EXPECT_EQ(open.control<Controls::SpinBoxSlider>(colour)->value(), 50) << colour;
    const YR_GainValue global = gains();
    EXPECT_EQ((std::vector<int>{global.global, global.g1, global.g2, global.r, global.b}),
              (std::vector<int>{50, 50, 50, 50, 50}));
    // The writes may still be on their way; without this wait the log could lack some of them when
    // it is counted.
    syncWithCamera();
    const auto writes = open.cameras.at(0).sensorWrites();
    // The range takes in all five gain registers. If the three colour sliders that move along sent
    // writes of their own, the count would rise above 5.
    const int gainWrites = int(std::count_if(writes.begin(), writes.end(), [](const SensorWrite& write) {
        return write.reg >= 0x3056 && write.reg <= 0x305E;
    }));
    EXPECT_EQ(gainWrites, 5);
    EXPECT_EQ(open.cameras.at(0).sensorRegister(0x305E), 50) << "the global gain reached the sensor";

    // Green reaches both green gains, while blue keeps the 50 it got from Global.
    open.sliderOf("GreenSpinBoxSlider")->setValue(60);
    open.sliderOf("RedSpinBoxSlider")->setValue(70);
    const YR_GainValue coloured = gains();
    EXPECT_EQ(coloured.g1, 60);
    EXPECT_EQ(coloured.g2, 60);
    EXPECT_EQ(coloured.r, 70);
    EXPECT_EQ(coloured.b, 50);

    open.control<QCheckBox>("gammaCheckBox")->click();
    // The control counts in hundredths: 25 becomes a factor of 0.25.
    open.sliderOf("BrightnessSpinBoxSlider")->setValue(25);
    float brightness = 0;
    EXPECT_EQ(YR_GetBrightnessFactor(&brightness, 0), YR_SUCCESS);
    EXPECT_FLOAT_EQ(brightness, 0.25f);

    // Typing an exposure time: the spin box keeps three decimals, the camera gets whole
    // microseconds and the slider whole milliseconds.
    const struct {
        // In "12.3456" the fourth decimal is not taken, leaving 12.345 ms, so the camera gets
        // 12345 microseconds and the slider 12. Rounding would have given 12346.
        const char* typed;
        int microseconds;
        int slider;
    } exposures[] = {{"12.3456", 12345, 12}, {"1.001", 1001, 1}, {"250", 250000, 250}};
    for (const auto& step : exposures) {
        open.typeInto("etDoubleSpinBox", step.typed);
        EXPECT_EQ(exposureMicroseconds(), step.microseconds) << step.typed;
        EXPECT_EQ(open.control<QSlider>("etSlider")->value(), step.slider) << step.typed;
    }
    // The other direction: a move of the slider sets the spin box and the camera alike.
    open.control<QSlider>("etSlider")->setValue(40);
    EXPECT_EQ(exposureMicroseconds(), 40000);
    EXPECT_DOUBLE_EQ(open.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 40.0);

    const auto profiles = open.closeAndReadProfiles();
    // The ini file hands values back as text, so both sides are compared as strings. "Vertical" is
    // true through the box labelled "H Flip", and BlueGain is the 50 it took from Global.
    profiles->beginGroup("Settings-1");
    const std::pair<const char*, QVariant> stored[] = {
        {"Vertical", true}, {"Horizontal", false}, {"GlobalGain", 50}, {"RedGain", 70}, {"GreenGain", 60},
        {"BlueGain", 50},   {"isGamma", true},     {"Brightness", 25}, {"ExposureTime", 40.0}, {"AeState", false}};
    for (const auto& [key, value] : stored)
        EXPECT_EQ(profiles->value(key).toString(), value.toString()) << key;
}

// The default profile's gains (global 1) lie below the gain range of a JX472DK (8 to 128),
// which refuses them and keeps its own; a JX284DK (1 to 224) takes them. Either way the
// panel shows the camera's gains, at the first open and after Default; one click on Red's up
// arrow raises the camera's red gain by one step and changes no other, which the profile
// then holds, and Global's down arrow at the camera's lowest gain offers nothing lower.
TEST(GigePanel, TheGainsShownAreTheCamerasAndOneClickMovesOneStep)
{
    const struct {
        const char* model;
        std::vector<int> atOpen;  // global, red, green, blue
    } cases[] = {{"JX472DK", {8, 8, 8, 8}}, {"JX284DK", {1, 13, 9, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Without this the second model would start with the profile the first one wrote, not with
        // the defaults.
        QFile::remove(profileFilePath());
        OpenPanel open(c.model);
        ASSERT_TRUE(open.ready());
        EXPECT_EQ(cameraGains(), c.atOpen);
        EXPECT_EQ(shownGains(open), cameraGains()) << "at the first open";
        open.control<QPushButton>("defaultBtn")->click();
        EXPECT_EQ(cameraGains(), c.atOpen);
        EXPECT_EQ(shownGains(open), cameraGains()) << "after Default";

        clickArrow(open.control<Controls::SpinBoxSlider>("RedSpinBoxSlider"), QStyle::SC_SpinBoxUp);
        // Entry 1 is red, so a JX472DK is expected to go from 8, 8, 8, 8 to 8, 9, 8, 8.
        std::vector<int> raised = c.atOpen;
        ++raised[1];
        EXPECT_EQ(cameraGains(), raised) << "after one click on Red's up arrow";
        EXPECT_EQ(shownGains(open), cameraGains()) << "after one click on Red's up arrow";

        // Global moves the colour gains along, so a click that took effect at the lower limit
        // would also pull red back, from 9 to 8 on a JX472DK. Nothing may change.
        clickArrow(open.control<Controls::SpinBoxSlider>("GlobalSpinBoxSlider"), QStyle::SC_SpinBoxDown);
        EXPECT_EQ(cameraGains(), raised) << "after a click on Global's down arrow";
        EXPECT_EQ(shownGains(open), cameraGains()) << "after a click on Global's down arrow";

        // For the JX472DK the file now holds 8, 9, 8, 8, the camera's gains, and no longer the
        // default global gain of 1 that it refused.
        const auto profiles = open.closeAndReadProfiles();
        profiles->beginGroup("Settings-1");
        const char* const keys[] = {"GlobalGain", "RedGain", "GreenGain", "BlueGain"};
        for (size_t i = 0; i < raised.size(); ++i)
            EXPECT_EQ(profiles->value(keys[i]).toInt(), raised[i]) << keys[i];
    }
}

// One profile serves every GigE camera, and their gain ranges differ: the 1280 x 960 colour
// camera takes gains 1 to 224, the 752 x 480 grey one 1 to 4. The grey camera refuses the
// stored gains and keeps its own, which the panel shows; the profile keeps the stored gains
// through a change of any other control there, and the colour camera runs them again when it
// is opened again. Gains the user moves, or balances, on the grey camera become the profile's.
TEST(GigePanel, GainsAnotherCameraRefusesStayInTheProfile)
{
    const std::vector<int> stored = {32, 60, 40, 50};  // global, red, green, blue
    const std::vector<int> greyOwn = {1, 1, 1, 1};
    const struct {
        // A change of another control, or none, must leave the stored gains alone. Moving red
        // alone stores all four as the grey camera has them: 1, 3, 1, 1. White balance leaves that
        // camera at 1 throughout, yet it counts as the user's choice and replaces the stored
        // gains.
        const char* change;  // on the grey camera
        std::function<void(const OpenPanel&)> make;
        std::vector<int> profileAfter;
    } cases[] = {
        {"none", [](const OpenPanel&) {}, stored},
        {"exposure typed", [](const OpenPanel& open) { open.typeInto("etDoubleSpinBox", "20"); }, stored},
        {"gamma clicked", [](const OpenPanel& open) { open.control<QCheckBox>("gammaCheckBox")->click(); }, stored},
        {"smaller preview", [](const OpenPanel& open) { open.choose("previewModeComboBox", "640 * 480"); }, stored},
        {"red moved", [](const OpenPanel& open) { open.sliderOf("RedSpinBoxSlider")->setValue(3); }, {1, 3, 1, 1}},
        {"white balanced", [](const OpenPanel& open) { open.control<QPushButton>("AWBButton")->click(); }, greyOwn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        writeProfileFile({{"GlobalGain", stored[0]}, {"RedGain", stored[1]}, {"GreenGain", stored[2]},
                          {"BlueGain", stored[3]}});
        // Adapter 0 carries the colour camera and adapter 1 the grey one; these are also the
        // device numbers that cameraGains takes.
        OpenPanel open(std::vector<std::string>{"JX284DK", "JX716DW"});
        ASSERT_TRUE(open.ready());
        ASSERT_EQ(cameraGains(0), stored) << "the colour camera runs the stored gains";

        ASSERT_TRUE(open.openCamera(1));
        EXPECT_EQ(cameraGains(1), greyOwn) << "the grey camera keeps its own gains";
        EXPECT_EQ(shownGains(open), greyOwn) << "the panel shows the grey camera's gains";
        c.make(open);
        // Compared with the camera, not with fixed numbers, because the expected gains differ from
        // case to case.
        EXPECT_EQ(shownGains(open), cameraGains(1)) << "after the change";

        // Opening the colour camera applies the profile to it, which makes this a test of what the
        // visit to the grey camera left there: 32, 60, 40, 50 or the grey camera's new gains.
        ASSERT_TRUE(open.openCamera(0));
        EXPECT_EQ(cameraGains(0), c.profileAfter) << "the colour camera opened again";
        EXPECT_EQ(shownGains(open), c.profileAfter);
        // The gains read above come from the library; the registers below show what has reached
        // the sensor, so the writes must have arrived first.
        syncWithCamera();
        // The sensor's global, red, green (first of two) and blue gain registers.
        const uint16_t sensorGains[] = {0x305E, 0x305A, 0x3056, 0x3058};
        for (size_t i = 0; i < c.profileAfter.size(); ++i)
            EXPECT_EQ(open.cameras.at(0).sensorRegister(sensorGains[i]), c.profileAfter[i])
                << "sensor register 0x" << std::hex << sensorGains[i];

        const auto profiles = open.closeAndReadProfiles();
        // The group is "Test", the name writeProfileFile gives its profile, not the default
        // "Settings-1".
        profiles->beginGroup("Test");
        const char* const keys[] = {"GlobalGain", "RedGain", "GreenGain", "BlueGain"};
        for (size_t i = 0; i < c.profileAfter.size(); ++i)
            EXPECT_EQ(profiles->value(keys[i]).toInt(), c.profileAfter[i]) << keys[i] << " in the profile file";
    }
}

TEST(GigePanel, AutomaticExposureLocksTheTimeControls)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    // A known manual time is set first, so that typing 90 into the locked box later would show as
    // 90000 instead of 20000.
    open.typeInto("etDoubleSpinBox", "20");
    ASSERT_EQ(exposureMicroseconds(), 20000);
    open.control<QCheckBox>("aeCheckBox")->click();
    int automatic = 0;
    EXPECT_EQ(YR_GetExposureAuto(&automatic, 0), YR_SUCCESS);
    EXPECT_EQ(automatic, 1);
    EXPECT_FALSE(open.control<QDoubleSpinBox>("etDoubleSpinBox")->isEnabled());
    EXPECT_FALSE(open.control<QSlider>("etSlider")->isEnabled());
    open.typeInto("etDoubleSpinBox", "90");
    EXPECT_EQ(exposureMicroseconds(), 20000) << "the locked spin box takes no typing";

    // The second click returns to manual exposure, which has to unlock both the spin box and the
    // slider.
    open.control<QCheckBox>("aeCheckBox")->click();
    EXPECT_TRUE(open.control<QDoubleSpinBox>("etDoubleSpinBox")->isEnabled());
    EXPECT_TRUE(open.control<QSlider>("etSlider")->isEnabled());
}

TEST(GigePanel, ProfilesAreAddedRemovedAndResetFromTheSettingsPage)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    auto* profiles = open.control<QComboBox>("configCombo");
    auto* add = open.control<QPushButton>("addBtn");
    auto* remove = open.control<QPushButton>("removeBtn");
    QString shownText;
    // The text is copied before the button is pressed, because the box may be gone once it has
    // closed. It goes into shownText, which outlives the dialog.
    const ModalAnswer::Answer pressOk = [&shownText](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        shownText = box->text();
        box->button(QMessageBox::Ok)->click();
    };
    // The inner function keeps its own copy of the name, since it runs after typeName has
    // returned.
    const auto typeName = [](const QString& name) {
        return [name](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            input->setTextValue(name);
            input->accept();
        };
    };
    {
        SCOPED_TRACE("the last one stays");
        // The answer is prepared before the click, here and in the blocks below: a modal dialog
        // holds click() until it is closed, so code after the click would come too late.
        ModalAnswer ok(pressOk);
        remove->click();
        EXPECT_EQ(shownText, "There are only one settings, You should keep at least one settings.");
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("cancelled");
        ModalAnswer cancel([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        add->click();
        EXPECT_EQ(cancel.answeredCount(), 1);
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("a name of blanks");
        ModalAnswer blanks(typeName("   "));
        add->click();
        // One dialog answered means the blank name was dropped silently; a message box after it
        // would have been a second.
        EXPECT_EQ(blanks.answeredCount(), 1);
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("existing name");
        // Two dialogs follow one click, and the answers are used in order: first the name is
        // typed, then the message is confirmed.
        ModalAnswer answers({typeName("Settings-1"), pressOk});
        add->click();
        EXPECT_EQ(answers.answeredCount(), 2);
        EXPECT_EQ(shownText, "The settings has exist.");
        EXPECT_EQ(itemTexts(profiles), QStringList({"Settings-1"}));
    }
    {
        SCOPED_TRACE("new name takes the current values");
        // The change is made while "Settings-1" is current, so that profile holds 40 as well as
        // the new one that copies it. The switch back further down relies on this.
        open.sliderOf("GlobalSpinBoxSlider")->setValue(40);
        ModalAnswer name(typeName("Bright"));
        add->click();
        EXPECT_EQ(itemTexts(profiles), QStringList({"Bright", "Settings-1"})) << "listed by name";
        EXPECT_EQ(profiles->currentText(), "Bright");
        EXPECT_EQ(gains().global, 40);
    }
    {
        SCOPED_TRACE("default resets the current one without asking");
        // These changes belong to "Bright". Default must undo them and keep the profile's name and
        // its place in the list.
        open.sliderOf("GlobalSpinBoxSlider")->setValue(90);
        open.typeInto("etDoubleSpinBox", "33");
        open.control<QPushButton>("defaultBtn")->click();
        EXPECT_EQ(open.control<Controls::SpinBoxSlider>("GlobalSpinBoxSlider")->value(), 1);
        EXPECT_EQ(open.control<Controls::SpinBoxSlider>("RedSpinBoxSlider")->value(), 13);
        EXPECT_DOUBLE_EQ(open.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 130.0);
        EXPECT_EQ(exposureMicroseconds(), 130000);
        EXPECT_EQ(profiles->currentText(), "Bright");
    }
    {
        SCOPED_TRACE("switching back applies the first profile");
        // Global returns to 40, not to 90 or 1, which shows that the changes and the reset of
        // "Bright" did not touch this profile.
        open.choose("configCombo", "Settings-1");
        EXPECT_EQ(open.control<Controls::SpinBoxSlider>("GlobalSpinBoxSlider")->value(), 40);
        EXPECT_EQ(gains().global, 40);
    }
    {
        SCOPED_TRACE("remove on Yes");
        ModalAnswer yes([](QWidget* dialog) { qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click(); });
        // "Settings-1" is the current profile here, so removing it must also make the remaining
        // one current.
        remove->click();
        EXPECT_EQ(itemTexts(profiles), QStringList({"Bright"}));
        EXPECT_EQ(profiles->currentText(), "Bright");
    }
    const auto file = open.closeAndReadProfiles();
    // The removal has to reach the file too, in the list and in the name of the current profile.
    EXPECT_EQ(file->value("Settings/SettingsList").toStringList(), QStringList({"Bright"}));
    EXPECT_EQ(file->value("Settings/CurrentSettings").toString(), "Bright");
}

// The profile list, Add, Remove and Default share one row in this order, the list taking the
// row's spare width; as narrow as the panel goes, its field shows the first profile's name
// whole. However little of a long name the field shows, the list opens wide enough to show
// the name whole, and the field's tool tip gives it too.
TEST(GigePanel, TheProfileRowKeepsItsOrderAndItsListShowsLongNamesWhole)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    auto* profiles = open.control<QComboBox>("configCombo");
    const QWidget* const row[] = {profiles, open.control<QPushButton>("addBtn"),
                                  open.control<QPushButton>("removeBtn"), open.control<QPushButton>("defaultBtn")};
    // Positions are turned into the panel's coordinates, because the controls may have different
    // parents and their own positions could then not be compared.
    const auto place = [&](const QWidget* control) {
        return QRect(control->mapTo(open.panel, QPoint(0, 0)), control->size());
    };
    for (size_t i = 1; i < std::size(row); ++i) {
        SCOPED_TRACE(row[i]->objectName().toStdString());
        EXPECT_EQ(place(row[i]).center().y(), place(row[0]).center().y()) << "on the list's row";
        EXPECT_GT(place(row[i]).left(), place(row[i - 1]).right()) << "right of " << row[i - 1]->objectName().toStdString();
    }
    ASSERT_EQ(profiles->currentText(), "Settings-1");
    EXPECT_TRUE(showsWhole(profiles)) << "as narrow as the panel goes";
    // The widths are taken before the panel grows. Of the 120 added pixels the list must get all
    // and the Add button none.
    const int listWidth = profiles->width();
    const int addWidth = row[1]->width();
    open.panel->resize(open.panel->width() + 120, open.panel->height());
    // The layout places the controls anew when events are handled, so the widths are read after
    // that.
    QApplication::processEvents();
    EXPECT_EQ(profiles->width(), listWidth + 120) << "the list takes the spare width";
    EXPECT_EQ(row[1]->width(), addWidth);

    // Qt's Windows style opens a list only as wide as its field; the application's style may
    // widen it itself.
    const std::unique_ptr<QStyle> fieldWide(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(fieldWide, nullptr);
    // A widget does not own the style set on it; fieldWide keeps it alive as long as the box uses
    // it.
    profiles->setStyle(fieldWide.get());
    const QString name = QStringLiteral("Brightfield 20x objective, stained slide");
    ASSERT_EQ(name.size(), 40);
    ModalAnswer answer([&name](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        input->setTextValue(name);
        input->accept();
    });
    open.control<QPushButton>("addBtn")->click();
    ASSERT_EQ(profiles->currentText(), name);
    EXPECT_EQ(profiles->toolTip(), name);
    // The application's style comes last for a reason: it takes the box off fieldWide before that
    // style is deleted at the end of the test, which happens while the panel still exists.
    for (QStyle* style : {static_cast<QStyle*>(fieldWide.get()), QApplication::style()}) {
        SCOPED_TRACE(style->objectName().toStdString());
        profiles->setStyle(style);
        profiles->showPopup();
        QAbstractItemView* list = profiles->view();
        // The opened list has its final width only once its window is on screen. The width needed
        // is then measured in the list's own font, which may differ from the field's.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const int needed = list->fontMetrics().horizontalAdvance(name);
        EXPECT_GE(list->viewport()->width(), needed)
            << "the list shows " << list->viewport()->width() << " of the " << needed << " pixels the name needs";
        profiles->hidePopup();
    }
}

TEST(GigePanel, ProfileOutlivesTheHostAndBadValuesFallBackToDefaults)
{
    {
        // The block ends this host, which writes the profile file, before the next one starts and
        // reads it.
        OpenPanel open("JX284DK");
        ASSERT_TRUE(open.ready());
        open.sliderOf("GlobalSpinBoxSlider")->setValue(64);
        open.typeInto("etDoubleSpinBox", "75.5");
        open.control<QCheckBox>("vFlipCheckBox")->click();
    }
    {
        OpenPanel again("JX284DK");
        ASSERT_TRUE(again.ready());
        EXPECT_EQ(again.control<Controls::SpinBoxSlider>("GlobalSpinBoxSlider")->value(), 64);
        EXPECT_DOUBLE_EQ(again.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 75.5);
        EXPECT_TRUE(again.control<QCheckBox>("vFlipCheckBox")->isChecked());
        EXPECT_EQ(gains().global, 64) << "the stored profile was applied at the start";
        EXPECT_EQ(exposureMicroseconds(), 75500);
        // The box named vFlipCheckBox is the one labelled "H Flip", hence mode 2.
        EXPECT_EQ(mirror(), 2);
    }

    // Two values are no numbers and the contrast of 900 is outside its range. RedGain is sound and
    // must survive, so a bad key costs that key alone and not the whole profile.
    writeProfileFile({{"GlobalGain", "loud"}, {"ExposureTime", "long"}, {"Contrast", 900}, {"RedGain", 20}});
    // Capturing starts before the host does, because the complaints about the values are logged
    // while the profile is read.
    const ovik::testing::LogCapture log;
    OpenPanel broken("JX284DK");
    ASSERT_TRUE(broken.ready());
    EXPECT_EQ(broken.control<Controls::SpinBoxSlider>("GlobalSpinBoxSlider")->value(), 1);
    EXPECT_DOUBLE_EQ(broken.control<QDoubleSpinBox>("etDoubleSpinBox")->value(), 130.0);
    EXPECT_EQ(broken.control<Controls::SpinBoxSlider>("ContrastSpinBoxSlider")->value(), 0);
    EXPECT_EQ(broken.control<Controls::SpinBoxSlider>("RedSpinBoxSlider")->value(), 20) << "good values stay";
    const QStringList lines = log.captured();
    // Each bad key needs a line that names it and says "not valid"; one general complaint would
    // not be enough.
    for (const char* key : {"GlobalGain", "ExposureTime", "Contrast"})
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [key](const QString& line) { return line.contains(key) && line.contains("not valid"); }))
            << key << " in " << lines.join('\n').toStdString();
}

TEST(GigePanel, SmallerPreviewIsCentredAndComesBackAtTheNextStart)
{
    {
        OpenPanel open("JX716DW");
        ASSERT_TRUE(open.ready());
        open.choose("previewModeComboBox", "640 * 480");
        int x = -1, y = -1, width = 0, height = 0;
        EXPECT_EQ(YR_GetROI(&x, &y, &width, &height, 0), YR_SUCCESS);
        EXPECT_EQ(QSize(width, height), QSize(640, 480));
        const QImage frame = open.host->nextFrame(3);
        EXPECT_EQ(frame.size(), QSize(640, 480));
        const auto profiles = open.closeAndReadProfiles();
        // The window is centred: (752 - 640) / 2 = 56 from the left, and 0 from the top because
        // both heights are 480. Resolution 1 is the second entry of this camera's list, after 752
        // x 480.
        EXPECT_EQ(profiles->value("Settings-1/ROI").toRect(), QRect(56, 0, 640, 480));
        EXPECT_EQ(profiles->value("Settings-1/Resolution").toInt(), 1);
    }
    OpenPanel again("JX716DW");
    ASSERT_TRUE(again.ready());
    EXPECT_EQ(again.control<QComboBox>("previewModeComboBox")->currentText(), "640 * 480");
    // The starting values could not come from the camera's window, so a read that filled nothing
    // would fail the checks.
    int x = -1, y = -1, width = 0, height = 0;
    EXPECT_EQ(YR_GetROI(&x, &y, &width, &height, 0), YR_SUCCESS);
    EXPECT_EQ(QRect(x, y, width, height).size(), QSize(640, 480));
    EXPECT_EQ(x, 56) << "the stored window's start is set again";
    EXPECT_EQ(again.host->nextFrame(2).size(), QSize(640, 480));
}

TEST(GigePanel, AStoredWindowTheCameraRefusesFallsBackToThePreviewSize)
{
    // The centred 752-wide window of this 1280-wide sensor starts at x = 264, which the
    // camera cannot place (its windows start on multiples of 16).
    {
        OpenPanel open("JX251DW");
        ASSERT_TRUE(open.ready());
        open.choose("previewModeComboBox", "752 * 480");
        EXPECT_EQ(open.host->nextFrame(3).size(), QSize(752, 480));
        const auto profiles = open.closeAndReadProfiles();
        // Centring gives (1280 - 752) / 2 = 264, which is 16.5 steps of 16. The file keeps this
        // start all the same, so the next host meets a window the camera refuses.
        ASSERT_EQ(profiles->value("Settings-1/ROI").toRect(), QRect(264, 272, 752, 480));
    }
    OpenPanel again("JX251DW");
    ASSERT_TRUE(again.ready());
    EXPECT_EQ(again.control<QComboBox>("previewModeComboBox")->currentText(), "752 * 480");
    // What must survive the refusal is the size. The window's position is not checked, as the
    // stored start cannot be used.
    EXPECT_EQ(again.host->nextFrame(3).size(), QSize(752, 480));
}

TEST(GigePanel, AProfileReachesTheSensorWindowFirstThenMirrorExposureAndGains)
{
    OpenPanel open("JX284DK");
    ASSERT_TRUE(open.ready());
    // Opening the camera has already applied the profile once. Clearing the log leaves the writes
    // of the Default click to be judged.
    open.cameras.at(0).clearLog();
    open.control<QPushButton>("defaultBtn")->click();
    syncWithCamera();
    const auto writes = open.cameras.at(0).sensorWrites();
    // The sensor registers of each step of this camera: window end column, read mode
    // (mirror), integration time, global gain.
    const std::pair<const char*, uint16_t> steps[] = {
        {"window", 0x3008}, {"mirror", 0x3040}, {"exposure", 0x3012}, {"gains", 0x305E}};
    // Starts below the first index, so a window write at position 0 still counts as later.
    long previous = -1;
    for (const auto& [step, reg] : steps) {
        // The first write to each register is taken, so the test fixes the order in which the
        // steps begin; later repeats do not matter. The copy in the capture is needed because
        // C++17 lambdas cannot capture a structured binding by its name alone.
        const auto at = std::find_if(writes.begin(), writes.end(),
                                     [reg = reg](const SensorWrite& write) { return write.reg == reg; });
        // A register that was not written must stop the test here, since the end position would
        // otherwise pass for a late index.
        ASSERT_NE(at, writes.end()) << step;
        const long index = long(at - writes.begin());
        EXPECT_GT(index, previous) << step << " comes after the step before it";
        previous = index;
    }
}
