// The "Control & Snapshot" page driven through its controls: frame size, mirror, colour,
// gamma, brightness and contrast, trigger modes, I/O, trigger settings, software trigger,
// white balance and the parameter file, checked at the simulated camera.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <platform/MessageBox.h>
#include <platform/PrivateProfile.h>
#include <platform/StateRoot.h>
#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// The two values a getter of device 0 fills in (mode and trigger, input and output), or
// none when it fails.
std::vector<int> twoValues(YR_STATUS (*get)(int*, int))
{
    // The -1 shows up in the result if a getter reports success without filling in both values. A
    // getter that fails gives an empty vector, which differs from every expected pair, so callers
    // need no status check of their own.
    int values[2] = {-1, -1};
    if (get(values, 0) != YR_SUCCESS)
        return {};
    return {values[0], values[1]};
}

QString shownText(QWidget* page, int id)
{
    // A missing control gives an empty text, so the caller's comparison fails instead of the test
    // crashing on a null pointer.
    if (auto* edit = control<QLineEdit>(page, id))
        return edit->text();
    return {};
}

TEST(ControlPage, FrameSizeStopsCentresTheWindowReappliesTheExposureAndRestarts)
{
    PageFixture fixture("JX472DK");
    ASSERT_TRUE(fixture.ready());
    gigetest::FrameSink frames(0);
    fixture.startCapture();
    QDialog* page = fixture.showControlPage();
    ASSERT_NE(page, nullptr);
    auto* frameSize = control<QComboBox>(page, 1008);
    EXPECT_EQ(frameSize->currentText(), "2592x1944");
    fixture.settleAndClearLog();

    choose(frameSize, "640X480");

    // Centred in 2592 x 1944 at 976, 732; the sensor counts from column 18 and row 54 while
    // both axes are mirrored. The snapshot time of 80000 us takes 4981 rows of the narrower
    // window; then the page's rows are applied again.
    EXPECT_EQ(fixture.registerWrites(), (RegisterWrites{{0x5A06, 0x0089}}));
    // The window starts at (2592 - 640) / 2 = 976 and (1944 - 480) / 2 = 732, hence 976 + 18 = 994
    // and 732 + 54 = 786. The row count is written twice, and the last write wins: 80000 us at the
    // full width's 1747 / 48 us a row is a little over 2198, which gives the page's 2199.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x02, 994), r8(0x01, 786), r8(0x04, 643), r8(0x03, 483),
                                                    r8(0x09, 4981), r8(0x08, 0), r8(0x08, 0), r8(0x09, 2199)}));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(YR_GetROI(&x, &y, &width, &height, 0), YR_SUCCESS);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({976, 732, 640, 480}));
    EXPECT_EQ(shownText(page, 1017), "2199");
    ASSERT_TRUE(frames.waitForSettledFrames(fixture.camera())) << "capture did not start again";
    EXPECT_EQ(frames.lastWidth(), 640);
    EXPECT_EQ(frames.lastHeight(), 480);
}

TEST(ControlPage, FrameSizeStartsNoCaptureThatWasNotRunning)
{
    PageFixture fixture("JX716DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    choose(control<QComboBox>(page, 1008), "640X480");

    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(YR_GetROI(&x, &y, &width, &height, 0), YR_SUCCESS);
    EXPECT_EQ(std::vector<int>({width, height}), std::vector<int>({640, 480}));
    // Stopping doubles as the check: it would succeed if the page had started capture after the
    // change instead of leaving it stopped as it found it.
    EXPECT_EQ(YR_StopCapture(0), YR_ERR_NOT_CAPTURING);
}

TEST(ControlPage, FrameSizesBelowWhatTheTypeOffersAreRaised)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    auto* frameSize = control<QComboBox>(page, 1008);
    // The list offers this size although the type's largest frame is 2592 x 1944, so the page has
    // to put its selection back.
    choose(frameSize, "3664x2748");

    // The largest frame of the type is shown already: nothing is sent.
    EXPECT_EQ(frameSize->currentText(), "2592x1944");
    EXPECT_TRUE(fixture.nothingWritten());
}

TEST(ControlPage, MirrorChoicesProgramTheSensorOnce)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* mirror = control<QComboBox>(page, 1009);
    EXPECT_EQ(mirror->currentText(), "H+V Mirror");

    choose(mirror, "Normal");
    // Column start 16 without column mirroring, then the read mode without both flips.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x02, 16), r8(0x20, 0x0000)}));

    fixture.settleAndClearLog();
    choose(mirror, "V Mirror");
    // Flipping rows leaves the column start at 16, as in Normal; the two modes differ in the read
    // mode alone, 0x8000 against 0x0000.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x02, 16), r8(0x20, 0x8000)}));

    fixture.settleAndClearLog();
    // The log was cleared just before, so an empty one belongs to this second choice. The getter
    // below then shows that the mode is still the one chosen first.
    choose(mirror, "V Mirror");
    EXPECT_TRUE(fixture.sensorWrites().empty()) << "the mode shown was applied again";
    int mode = -1;
    ASSERT_EQ(YR_GetImageMirror(&mode, 0), YR_SUCCESS);
    EXPECT_EQ(mode, 1);
}

TEST(ControlPage, ColourAndGammaSwitches)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* colour = control<QCheckBox>(page, 1034);
    auto* gamma = control<QCheckBox>(page, 1050);
    auto* whiteBalance = control<QPushButton>(page, 1114);
    EXPECT_TRUE(colour->isChecked());
    EXPECT_FALSE(gamma->isChecked());
    EXPECT_TRUE(whiteBalance->isEnabled());

    // Starts at neither 0 nor 1, so a getter that left it alone could not pass for a switch that
    // is off.
    int on = -1;
    click(colour);
    ASSERT_EQ(YR_GetImageColorStat(&on, 0), YR_SUCCESS);
    EXPECT_EQ(on, 0);
    // The white balance button follows the colour switch: without colour it is disabled, and the
    // next click on the switch enables it again.
    EXPECT_FALSE(whiteBalance->isEnabled());
    click(colour);
    ASSERT_EQ(YR_GetImageColorStat(&on, 0), YR_SUCCESS);
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(whiteBalance->isEnabled());

    click(gamma);
    ASSERT_EQ(YR_GetImageGammaStat(&on, 0), YR_SUCCESS);
    EXPECT_EQ(on, 1);
    click(gamma);
    ASSERT_EQ(YR_GetImageGammaStat(&on, 0), YR_SUCCESS);
    EXPECT_EQ(on, 0);
}

TEST(ControlPage, GreyCamerasOfferNeitherColourNorWhiteBalance)
{
    PageFixture fixture("JX472DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(control<QCheckBox>(page, 1034)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(page, 1114)->isEnabled());
}

TEST(ControlPage, BrightnessAndContrastEditsAndArrows)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* brightness = control<QLineEdit>(page, 1108);
    auto* contrast = control<QLineEdit>(page, 1110);
    EXPECT_EQ(brightness->text(), "32");
    EXPECT_EQ(contrast->text(), "32");

    float factor = 0;
    pasteAndEnter(brightness, "80");
    // The edit takes 0x40 at most, so 80 is limited and the limited value is written back into the
    // edit.
    EXPECT_EQ(brightness->text(), "64");
    ASSERT_EQ(YR_GetBrightnessFactor(&factor, 0), YR_SUCCESS);
    // The factor is (value - 32) / 32: 64 gives 1, 32 gives 0, 34 gives 0.0625 and 31 gives
    // -0.03125.
    EXPECT_FLOAT_EQ(factor, 1.0F);
    typeAndEnter(brightness, "32");
    ASSERT_EQ(YR_GetBrightnessFactor(&factor, 0), YR_SUCCESS);
    EXPECT_FLOAT_EQ(factor, 0.0F);

    clickArrow(page, 1111, "up");
    clickArrow(page, 1111, "up");
    EXPECT_EQ(contrast->text(), "34");
    ASSERT_EQ(YR_GetContrastFactor(&factor, 0), YR_SUCCESS);
    EXPECT_FLOAT_EQ(factor, 0.0625F);
    // The arrows have to step from the value last entered in the edit. Brightness went to 64 and
    // then back to 32, so one step down must show 31, not 63.
    clickArrow(page, 1109, "down");
    EXPECT_EQ(brightness->text(), "31");
    ASSERT_EQ(YR_GetBrightnessFactor(&factor, 0), YR_SUCCESS);
    EXPECT_FLOAT_EQ(factor, -0.03125F);
}

TEST(ControlPage, TriggerModesSwitchTheCameraBetweenPreviewAndSnapshots)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* mode = control<QComboBox>(page, 1026);
    EXPECT_EQ(mode->currentText(), "Preview");

    choose(mode, "Snap 1");
    // The last byte carries the number of the snap mode, 1 here and 3 for "Snap 3". Preview sets
    // 0x80 in the first byte instead and leaves the last at 0.
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ^", {0x00, 0x00, 0x00, 0x01}}}));
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x1E, 0x4316)}));

    fixture.settleAndClearLog();
    choose(mode, "Preview");
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ^", {0x80, 0x00, 0x00, 0x00}}}));
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x1E, 0x4006)}));
    EXPECT_EQ(twoValues(YR_GetPreviewSnapMode), (std::vector<int>{1, 0})) << "preview, trigger state 0";
}

TEST(ControlPage, Snap3TakesTheFlashValueAndSendsTypedTimesAsFlashExposure)
{
    PageFixture fixture("JX472DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* flash = control<QLineEdit>(page, 1000);
    auto* rows = control<QSlider>(page, 1018);
    EXPECT_FALSE(flash->isVisible());
    EXPECT_TRUE(rows->isEnabled());

    choose(control<QComboBox>(page, 1026), "Snap 3");
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ^", {0x00, 0x00, 0x00, 0x03}}}));
    // Register 0x1E first gets 0x4006, the value that preview uses, and then the mode's own
    // 0x4396. The order counts, since the second value is the one that stays.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x1E, 0x4006), r8(0x1E, 0x4396)}));
    EXPECT_TRUE(flash->isVisible());
    EXPECT_FALSE(rows->isEnabled());

    fixture.settleAndClearLog();
    // Pasted without Enter, the flash value stays in its edit. Enter in the time edit then sends
    // both, the time to 0x5A13 and after it the flash value to 0x5A10. No rows go to the sensor,
    // as they would for a time typed in preview.
    paste(flash, "7");
    pasteAndEnter(control<QLineEdit>(page, 1022), "5000");
    EXPECT_EQ(fixture.registerWrites(), (RegisterWrites{{0x5A13, 5000}, {0x5A10, 7}}));
    EXPECT_TRUE(fixture.sensorWrites().empty());
}

TEST(ControlPage, IoModesKeepTheOtherHalfOfThePair)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* input = control<QComboBox>(page, 1045);
    auto* output = control<QComboBox>(page, 1047);
    EXPECT_EQ(input->currentText(), "0 falling edge");
    EXPECT_EQ(output->currentText(), "0 low level");

    // Each choice changes one half of the pair, while the other half differs from it. In
    // preview D0 is 0x80; a rising edge sets 0x20 of D2, a high level 0x10 (a low level
    // neither); the output's high level sets 0x10 of D3.
    const struct {
        QComboBox* list;
        const char* item;
        std::vector<int> pair;  // input mode, output level
        std::vector<uint8_t> body;
    } steps[] = {
        {output, "1 high level", {0, 1}, {0x80, 0x00, 0x00, 0x10}},
        {input, "2 low level", {2, 1}, {0x80, 0x00, 0x00, 0x10}},
        {output, "0 low level", {2, 0}, {0x80, 0x00, 0x00, 0x00}},
        {input, "1 rising edge", {1, 0}, {0x80, 0x00, 0x20, 0x00}},
    };
    // The steps build on each other and cannot be reordered: the pair goes from 0, 0 through 0, 1
    // and 2, 1 and 2, 0 to 1, 0. A page that sent a stale other half would fail at the second step
    // or later.
    for (const auto& step : steps) {
        fixture.settleAndClearLog();
        choose(step.list, step.item);
        // Input modes 0 and 2 produce the same command body, so the first two steps can be told
        // apart only by the pair read back from the library.
        EXPECT_EQ(twoValues(YR_GetSnapIOMode), step.pair) << step.item;
        EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ^", step.body}})) << step.item;
    }

    // Choosing the mode shown again sends nothing.
    fixture.settleAndClearLog();
    choose(input, "1 rising edge");
    EXPECT_TRUE(fixture.commandsSent().empty());
}

TEST(ControlPage, SetSendsDebounceFrequencyAndCountWithinTheTypesRange)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* frequency = control<QLineEdit>(page, 1024);
    EXPECT_EQ(shownText(page, 1020), "20");
    EXPECT_EQ(frequency->text(), "14");
    EXPECT_EQ(shownText(page, 1028), "1");

    paste(control<QLineEdit>(page, 1020), "30");
    paste(frequency, "50");
    paste(control<QLineEdit>(page, 1028), "3");
    // The edits above are pasted without Enter; this one click sends the three settings together,
    // in the order debounce, frequency, count.
    click(control<QPushButton>(page, 1072));
    // At 2592 wide the type triggers at most 14 frames a second: a period of 71428 us.
    EXPECT_EQ(frequency->text(), "14");
    // Bodies are 32-bit numbers with the high byte first: 30 is 0x1E, and 1000000 / 14 is cut to
    // 71428, which is 0x00011704.
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ]", {0x00, 0x00, 0x00, 0x1E}},
                                                            {"ZZZ\x01", {0x00, 0x01, 0x17, 0x04}},
                                                            {"ZZZ\x02", {0x00, 0x00, 0x00, 0x03}}}));

    // 752 columns have no entry in the type's table: the page then takes 1 frame a second.
    choose(control<QComboBox>(page, 1008), "752x480");
    fixture.settleAndClearLog();
    paste(frequency, "20");
    click(control<QPushButton>(page, 1072));
    EXPECT_EQ(frequency->text(), "1");
    // One frame a second is a period of 1000000 us, 0x000F4240. Debounce and count go out again
    // although they have not changed since the last click.
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ]", {0x00, 0x00, 0x00, 0x1E}},
                                                            {"ZZZ\x01", {0x00, 0x0F, 0x42, 0x40}},
                                                            {"ZZZ\x02", {0x00, 0x00, 0x00, 0x03}}}));
}

TEST(ControlPage, SoftwareTriggerSendsTheTriggerCommand)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    click(control<QPushButton>(page, 1037));
    // The command has an empty body, not four zero bytes, and it goes out even though the page is
    // still in preview.
    EXPECT_EQ(fixture.commandsSent(), (std::vector<Command>{{"ZZZ\x03", {}}}));
}

TEST(ControlPage, WhiteBalanceShowsAndAppliesTheGainsItFound)
{
    Settings tinted = cameraOf("JX472DK");
    // Red arrives too weak and blue too strong, so a correct balance must end with more gain on
    // red than on blue, which the comparison of r and b checks below.
    tinted.colourCast[0] = 0.8;  // red
    tinted.colourCast[2] = 1.25;  // blue
    PageFixture fixture({tinted});
    ASSERT_TRUE(fixture.ready());
    fixture.startCapture();
    QDialog* page = fixture.showControlPage();
    ASSERT_NE(page, nullptr);
    fixture.settleAndClearLog();
    // Has to exist before the click, so that a failure message would be recorded in it; the empty
    // list afterwards shows that the page reported none.
    platform::MessageBoxCapture boxes;

    click(control<QPushButton>(page, 1114));

    EXPECT_TRUE(boxes.texts().empty());
    YR_GainValue gains{};
    ASSERT_EQ(YR_GetGainValue(&gains, 0), YR_SUCCESS);
    EXPECT_GT(gains.r, 8);
    EXPECT_LT(gains.b, gains.r);
    EXPECT_EQ(shownText(page, 1014), QString::number(gains.global));
    EXPECT_EQ(shownText(page, 1031), QString::number(gains.g1));
    EXPECT_EQ(shownText(page, 1042), QString::number(gains.r));
    EXPECT_EQ(shownText(page, 1046), QString::number(gains.b));
    const SensorWrites written = fixture.sensorWrites();
    // Without five entries, end() - 5 below would point before the start of the list. More may
    // have been written while the balance was being found, so just the last batch is compared.
    ASSERT_GE(written.size(), 5u);
    // The last gains the camera received are those shown (a batch of global, G1, G2, R, B).
    EXPECT_EQ(SensorWrites(written.end() - 5, written.end()),
              (SensorWrites{r8(0x35, uint16_t(gains.global)), r8(0x2B, uint16_t(gains.g1)),
                            r8(0x2E, uint16_t(gains.g2)), r8(0x2D, uint16_t(gains.r)), r8(0x2C, uint16_t(gains.b))}));
}

TEST(ControlPage, WhiteBalanceThatCannotRunSaysNotSupport)
{
    // On this model the button answers a click, unlike on JX472DW where it is disabled, so the
    // refusal can be reached through the page.
    PageFixture fixture("JX263DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    platform::MessageBoxCapture boxes;

    click(control<QPushButton>(page, 1114));

    // Stops the test here if no message came, because the next lines read the first entry.
    ASSERT_EQ(boxes.messages().size(), 1u);
    EXPECT_EQ(boxes.messages()[0].text, "Not Support!");
    EXPECT_EQ(boxes.messages()[0].title, "Error");
    EXPECT_TRUE(fixture.sensorWrites().empty());
}

TEST(ControlPage, WithoutAMessageBoxHandlerNotSupportShowsInAMessageBoxOverThePage)
{
    PageFixture fixture("JX263DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    // With a handler installed the message would go to it and no box would appear, so a handler
    // left over from another test has to be ruled out first.
    ASSERT_FALSE(platform::hasMessageBoxHandler());

    click(control<QPushButton>(page, 1114));

    // The click has returned while the box is still open, so the page does not wait for an answer.
    // QPointer turns null once the box is deleted, which lets the test watch it go after OK
    // without holding a dangling pointer.
    QPointer<QMessageBox> box = shownMessageBox(page);
    ASSERT_FALSE(box.isNull()) << "no message box shown";
    EXPECT_EQ(box->text(), "Not Support!");
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    click(box->button(QMessageBox::Ok));
    EXPECT_TRUE(eventually([&] { return box.isNull(); })) << "the message box stayed after OK";
    EXPECT_TRUE(fixture.sensorWrites().empty());
}

TEST(ControlPage, SaveParamWritesTheParameterFileWithTheLanguageChosen)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* language = control<QPushButton>(page, 1049);
    click(language);
    pasteAndEnter(control<QLineEdit>(page, 1014), "20");
    click(control<QPushButton>(page, 1021));

    const std::string file = platform::stateFolder("GigE") + "/KQ472DK0.ini";
    // Opens nothing itself and keeps nothing between calls, so the same lambda also reads what the
    // second save wrote.
    const auto value = [&](const char* section, const char* key) {
        char text[32] = {};
        platform::getPrivateProfileString(section, key, "", text, sizeof text, file);
        return std::string(text);
    };
    EXPECT_EQ(value("Language Info", "Language"), "Chinese");
    EXPECT_EQ(value("Gain Info", "Global Gain"), "20");
    // Only the global gain was entered; the red gain in the file shows that the page sets the
    // single colours to the same value.
    EXPECT_EQ(value("Gain Info", "R Gain"), "20");

    click(language);
    click(control<QPushButton>(page, 1021));
    // The second save must replace the key in the existing file, not leave the first language in
    // place.
    EXPECT_EQ(value("Language Info", "Language"), "English");
}

TEST(ControlPage, PagesOfTwoDevicesKeepTheirOwnLastValues)
{
    // Two cameras of the same model get identical input on purpose. If the pages shared their last
    // values, the second would take 20 and "Normal" as already applied and send nothing, just as
    // choosing the same mirror mode twice does.
    PageFixture fixture({cameraOf("JX472DK"), cameraOf("JX472DK")});
    ASSERT_TRUE(fixture.ready());
    QDialog* first = fixture.showControlPage(0);
    QDialog* second = fixture.showControlPage(1);
    ASSERT_TRUE(first && second);
    fixture.settleAndClearLog(0);
    fixture.settleAndClearLog(1);

    pasteAndEnter(control<QLineEdit>(first, 1014), "20");
    pasteAndEnter(control<QLineEdit>(second, 1014), "20");
    choose(control<QComboBox>(first, 1009), "Normal");
    choose(control<QComboBox>(second, 1009), "Normal");

    // A global gain of 20 goes to five registers, in the order global, G1, G2, R, B. The mirror
    // choice adds the column start of 16 and the read mode without flips.
    const SensorWrites expected = {r8(0x35, 20), r8(0x2B, 20), r8(0x2E, 20), r8(0x2D, 20), r8(0x2C, 20),
                                   r8(0x02, 16), r8(0x20, 0x0000)};
    EXPECT_EQ(fixture.sensorWrites(0), expected);
    EXPECT_EQ(fixture.sensorWrites(1), expected);
}

}  // namespace
