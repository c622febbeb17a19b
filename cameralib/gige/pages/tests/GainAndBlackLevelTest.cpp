// Gains and black level on the "Control & Snapshot" page: the type rules, the limits, the
// last values that keep a handler from acting twice, and what opening the page leaves alone.

#include <gtest/gtest.h>

#include <QRadioButton>

#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// Reads the gains back through the library, in the order global, G1, G2, R, B that gainBatch also
// takes. A failed read is recorded without ending the test, so the caller's comparison still runs.
std::vector<int> gainsOf(int index)
{
    YR_GainValue gains{};
    EXPECT_EQ(YR_GetGainValue(&gains, index), YR_SUCCESS);
    return {gains.global, gains.g1, gains.g2, gains.r, gains.b};
}

std::vector<int> blackLevelsOf(int index)
{
    int32_t value[5] = {};
    EXPECT_EQ(YR_GetBlackLevelValue(value, index), YR_SUCCESS);
    // Element 0 is left out: the levels of the four channels are in elements 1 to 4.
    return {value[1], value[2], value[3], value[4]};
}

// The batch of the five gain codes of types 4, 5, 7 and 8: global, G1, G2, R, B.
SensorWrites gainBatch(uint16_t global, uint16_t g1, uint16_t g2, uint16_t r, uint16_t b)
{
    return {r8(0x35, global), r8(0x2B, g1), r8(0x2E, g2), r8(0x2D, r), r8(0x2C, b)};
}

// Joins the batches of several entries in the order given, so that one comparison covers both the
// values sent and their sequence.
SensorWrites concatenated(std::initializer_list<SensorWrites> parts)
{
    SensorWrites all;
    for (const SensorWrites& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(Gains, GlobalGainOfType1IsLimitedToFourAndSentWithTheChannelsShown)
{
    PageFixture fixture("JX716DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* global = control<QLineEdit>(page, 1014);
    EXPECT_EQ(global->text(), "1");
    EXPECT_EQ(control<QSlider>(page, 1016)->maximum(), 4);

    // A single digit, so typing it changes the text only once before Enter. 7 is above the
    // slider's maximum and is cut to 4, in the edit as well as in what is sent.
    typeAndEnter(global, "7");

    EXPECT_EQ(global->text(), "4");
    // The global gain through sensor register 0x35, the colour gains (100 shown, 1024 sent)
    // into the white-balance registers from 0x5A66: R, G1, G1, B.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0xAF, 0), r8(0x35, 4)}));
    EXPECT_EQ(fixture.registerWrites(),
              (RegisterWrites{{0x5A66, 1024}, {0x5A67, 1024}, {0x5A68, 1024}, {0x5A69, 1024}}));
    // The library answers the colour gains as they are shown, 100, not as the 1024 that went into
    // the registers.
    EXPECT_EQ(gainsOf(0), (std::vector<int>{4, 100, 100, 100, 100}));

    // The value just written, typed again, is not sent again.
    fixture.settleAndClearLog();
    // "04" differs from "4" as text but is the same number, so this holds only while the page
    // compares values and not strings. It needs the cleared log above, or the writes of the first
    // entry would count.
    pasteAndEnter(global, "04");
    EXPECT_TRUE(fixture.nothingWritten());
}

TEST(Gains, GlobalGainOfType4SetsAllFiveGains)
{
    PageFixture fixture("JX248DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    // Pasted because typing would pass through "1" on the way to "10"; the paste is one change,
    // and one batch is expected. The code for 10 is (10 - 8) | 0x60 = 0x62.
    pasteAndEnter(control<QLineEdit>(page, 1014), "10");

    // Type 4 codes 9..15 as (v - 8) | 0x60, one batch for all five.
    EXPECT_EQ(fixture.sensorWrites(), gainBatch(0x62, 0x62, 0x62, 0x62, 0x62));
    EXPECT_EQ(gainsOf(0), (std::vector<int>{10, 10, 10, 10, 10}));
    // Four edits and four sliders stand for five gains, because G1 and G2 share one pair, edit
    // 1031 and its slider.
    for (int edit : {1014, 1031, 1042, 1046})
        EXPECT_EQ(control<QLineEdit>(page, edit)->text(), "10") << edit;
    for (int slider : {1016, 1033, 1044, 1048})
        EXPECT_EQ(control<QSlider>(page, slider)->value(), 10) << slider;

    fixture.settleAndClearLog();
    // 99 is cut to 15, the top of the range, which is sent as (15 - 8) | 0x60 = 0x67.
    pasteAndEnter(control<QLineEdit>(page, 1014), "99");
    EXPECT_EQ(control<QLineEdit>(page, 1014)->text(), "15");
    EXPECT_EQ(fixture.sensorWrites(), gainBatch(0x67, 0x67, 0x67, 0x67, 0x67));
}

TEST(Gains, EqualColourGainsCarryTheGlobalGainAlong)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    // All gains start at 8. The order of the three entries matters to the batches expected below:
    // R first, then both greens, then B.
    pasteAndEnter(control<QLineEdit>(page, 1042), "16");
    pasteAndEnter(control<QLineEdit>(page, 1031), "16");
    pasteAndEnter(control<QLineEdit>(page, 1046), "16");

    // The first two batches leave the global gain at 8, since the colours still differ. The third
    // makes R, G1, G2 and B all 16, and the global gain goes to 16 in that same batch, with no
    // batch of its own.
    EXPECT_EQ(fixture.sensorWrites(), concatenated({gainBatch(8, 8, 8, 16, 8), gainBatch(8, 16, 16, 16, 8),
                                                    gainBatch(16, 16, 16, 16, 16)}));
    // Nobody touched the global edit or slider; both have to follow the value that the equal
    // colour gains brought along.
    EXPECT_EQ(control<QLineEdit>(page, 1014)->text(), "16");
    EXPECT_EQ(control<QSlider>(page, 1016)->value(), 16);
    EXPECT_EQ(gainsOf(0), (std::vector<int>{16, 16, 16, 16, 16}));
}

TEST(Gains, SliderKeysMoveAGain)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    // Two steps from 8 to 10. Each key press sends a full batch of five, with only R changed, so 9
    // has to be seen before 10.
    press(control<QSlider>(page, 1044), Qt::Key_Right, 2);

    EXPECT_EQ(control<QLineEdit>(page, 1042)->text(), "10");
    EXPECT_EQ(fixture.sensorWrites(), concatenated({gainBatch(8, 8, 8, 9, 8), gainBatch(8, 8, 8, 10, 8)}));
}

TEST(Gains, OpeningThePageLeavesGainsAndBlackLevelsAsTheyWere)
{
    PageFixture fixture("JX248DW");
    // The camera is made ready without a page, so the values below are set through the library
    // before the page first reads them.
    ASSERT_TRUE(fixture.ready());
    // Mostly different values, so that a page that reset a gain or mixed up the channels would be
    // noticed.
    const YR_GainValue gains{5, 3, 3, 9, 12};
    ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
    const int32_t levels[5] = {0, 10, 20, 30, 40};
    ASSERT_EQ(YR_SetBlackLevelValue(levels, 0), YR_SUCCESS);
    // Drops the writes of the two setters above, so that what is left in the log comes from
    // opening the page.
    fixture.settleAndClearLog();

    // Showing the page may send the exposure and nothing else: 80000 / 31.35 = 2551.8, which goes
    // out as 2552 rows.
    QDialog* page = fixture.showControlPage();
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(control<QLineEdit>(page, 1014)->text(), "5");
    EXPECT_EQ(control<QLineEdit>(page, 1042)->text(), "9");
    EXPECT_EQ(control<QSlider>(page, 1048)->value(), 12);
    // The page has one black level control for four channels and shows the first one's level, 10.
    // The other three must still keep 20, 30 and 40, as the read below checks.
    EXPECT_EQ(control<QLineEdit>(page, 1002)->text(), "10");
    EXPECT_EQ(control<QSlider>(page, 1013)->value(), 10);
    EXPECT_EQ(gainsOf(0), (std::vector<int>{5, 3, 3, 9, 12}));
    EXPECT_EQ(blackLevelsOf(0), (std::vector<int>{10, 20, 30, 40}));
    // Only the exposure rows of the snapshot time (80000 us at 31.35 us a row) are sent.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x09, 2552)}));
}

TEST(BlackLevel, AutoManualAndDisableSwitchTheSensor)
{
    PageFixture fixture("JX248DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* edit = control<QLineEdit>(page, 1002);
    auto* slider = control<QSlider>(page, 1013);
    // The page starts in automatic mode, where the level cannot be edited.
    EXPECT_TRUE(control<QRadioButton>(page, 1010)->isChecked());
    EXPECT_FALSE(edit->isEnabled());

    // Register 0x62: bit 1 set disables the black level, bit 0 set makes it manual.
    click(control<QRadioButton>(page, 1012));
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x62, 0x02)}));
    EXPECT_FALSE(slider->isEnabled());

    fixture.settleAndClearLog();
    click(control<QRadioButton>(page, 1011));
    // From disabled to manual takes two writes: the first clears bit 1 (0x02 to 0x00), the second
    // sets bit 0 (0x00 to 0x01).
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x62, 0x00), r8(0x62, 0x01)}));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(slider->isEnabled());

    fixture.settleAndClearLog();
    click(control<QRadioButton>(page, 1010));
    // The same two steps back to automatic: bit 1 is already clear, so the first write repeats
    // 0x01, and the second clears bit 0.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x62, 0x01), r8(0x62, 0x00)}));
    EXPECT_FALSE(edit->isEnabled());
    int on = 0;
    ASSERT_EQ(YR_GetBlackLevelAuto(&on, 0), YR_SUCCESS);
    EXPECT_EQ(on, 1);
}

TEST(BlackLevel, TypedLevelsAreLimitedAndGoToAllFourChannels)
{
    PageFixture fixture("JX248DW");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    // Manual mode comes first, because the edit and the slider are disabled in automatic mode. The
    // log is cleared afterwards to drop the writes of this switch.
    click(control<QRadioButton>(page, 1011));
    auto* edit = control<QLineEdit>(page, 1002);
    auto* slider = control<QSlider>(page, 1013);
    fixture.settleAndClearLog();

    pasteAndEnter(edit, "20");
    // One typed level goes to four registers. 0x62 is skipped in the row because it holds the mode
    // bits, not a level.
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x60, 20), r8(0x61, 20), r8(0x63, 20), r8(0x64, 20)}));
    EXPECT_EQ(slider->value(), 20);

    fixture.settleAndClearLog();
    pasteAndEnter(edit, "300");
    EXPECT_EQ(edit->text(), "255");
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x60, 255), r8(0x61, 255), r8(0x63, 255), r8(0x64, 255)}));

    fixture.settleAndClearLog();
    // One step down from the limited 255, which shows that the slider had followed the edit and
    // that the edit follows the slider in turn.
    press(slider, Qt::Key_Left);
    EXPECT_EQ(edit->text(), "254");
    EXPECT_EQ(fixture.sensorWrites(), (SensorWrites{r8(0x60, 254), r8(0x61, 254), r8(0x63, 254), r8(0x64, 254)}));
    EXPECT_EQ(blackLevelsOf(0), (std::vector<int>{254, 254, 254, 254}));
}

}  // namespace
