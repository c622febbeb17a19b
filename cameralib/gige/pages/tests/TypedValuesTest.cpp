// Numbers a user types key by key into the "Control & Snapshot" page: nothing reaches the
// camera while they are typed; when the editing ends (Enter, or the focus leaves the edit)
// the number is limited to its range and applied once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

constexpr int kGlobalGain = 1014;
constexpr int kRedGain = 1042;
constexpr int kExposureTime = 1022;

// The batch of the five gain codes of types 4, 5, 7 and 8: global, G1, G2, R, B.
SensorWrites gainBatch(uint16_t global, uint16_t g1, uint16_t g2, uint16_t r, uint16_t b)
{
    return {r8(0x35, global), r8(0x2B, g1), r8(0x2E, g2), r8(0x2D, r), r8(0x2C, b)};
}

// Selects the edit's text and types over it key by key, checking after each key that the
// camera received nothing.
void typeKeyByKey(PageFixture& fixture, QLineEdit* edit, const QString& typed)
{
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    for (const QChar key : typed) {
        QTest::keyClicks(edit, QString(key));
        EXPECT_TRUE(fixture.nothingWritten()) << "with \"" << edit->text().toStdString() << "\" typed so far";
    }
    EXPECT_EQ(edit->text(), typed);
}

struct TypedCase {
    const char* name;
    const char* model;
    int edit;
    const char* typed;
    const char* shown;  // once the editing ended
    SensorWrites written;
};

class TypedKeyByKey : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedKeyByKey, ReachesTheCameraOnceWhenEnterEndsTheEditing)
{
    const TypedCase& c = GetParam();
    PageFixture fixture(c.model);
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* edit = control<QLineEdit>(page, c.edit);

    typeKeyByKey(fixture, edit, c.typed);
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(edit->text(), QString(c.shown));
    EXPECT_EQ(fixture.sensorWrites(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TypedKeyByKey,
    ::testing::Values(
        // Type 7: the red gain alone; the lowest gain is 8, which a "1" typed first was limited to.
        TypedCase{"RedGain", "JX472DK", kRedGain, "16", "16", gainBatch(8, 8, 8, 16, 8)},
        // Type 7 gains go up to 128, coded 0x5060.
        TypedCase{"RedGainAboveTheRange", "JX472DK", kRedGain, "999", "128", gainBatch(8, 8, 8, 0x5060, 8)},
        TypedCase{"GlobalGain", "JX472DK", kGlobalGain, "20", "20", gainBatch(20, 20, 20, 20, 20)},
        // Type 1: the global gain goes up to 4, through sensor register 0x35.
        TypedCase{"GlobalGainOfType1AboveTheRange", "JX716DK", kGlobalGain, "7", "4", {r8(0xAF, 0), r8(0x35, 4)}},
        // Type 7, 2592 columns: 50000 us are 1374 rows of 1747 / 48 us; the library's own
        // conversion, then the page's rows.
        TypedCase{"ExposureTime", "JX472DK", kExposureTime, "50000", "50000",
                  {r8(0x09, 1374), r8(0x08, 0), r8(0x08, 0), r8(0x09, 1374)}},
        // Type 15: at most 2 s; the camera takes at most 65535 rows.
        TypedCase{"ExposureTimeAboveTheRange", "JX284DW", kExposureTime, "3000000", "2000000",
                  {r16(0x3012, 65535), r16(0x3012, 65535)}}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST(TypedValues, FocusLeavingTheEditEndsTheEditing)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    QApplication::setActiveWindow(page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    auto* red = control<QLineEdit>(page, kRedGain);
    QTest::mouseClick(red, Qt::LeftButton);
    ASSERT_TRUE(red->hasFocus());

    typeKeyByKey(fixture, red, "16");
    QTest::mouseClick(control<QLineEdit>(page, 1046), Qt::LeftButton);

    EXPECT_EQ(fixture.sensorWrites(), gainBatch(8, 8, 8, 16, 8));
    YR_GainValue gains{};
    ASSERT_EQ(YR_GetGainValue(&gains, 0), YR_SUCCESS);
    EXPECT_EQ(gains.r, 16);
}

TEST(TypedValues, AValueTheArrowsWriteActsAtOnceOverATypedOne)
{
    PageFixture fixture("JX472DK");
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);
    auto* brightness = control<QLineEdit>(page, 1108);

    typeOver(brightness, "40");
    clickArrow(page, 1109, "up");
    QTest::keyClick(brightness, Qt::Key_Return);

    // The arrow steps from the position last applied, 32; the typed 40 is dropped.
    EXPECT_EQ(brightness->text(), "33");
    float factor = 0;
    ASSERT_EQ(YR_GetBrightnessFactor(&factor, 0), YR_SUCCESS);
    EXPECT_FLOAT_EQ(factor, 0.03125F);
}

}  // namespace
