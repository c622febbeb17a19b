// Exposure on the "Control & Snapshot" page: microseconds typed and rows moved, per camera
// type, checked at the simulated camera; and a page opened before capture set-up.

#include <gtest/gtest.h>

#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

struct ExposureCase {
    const char* model;
    const char* typed;  // microseconds
    const char* timeKept;
    const char* rowsShown;
    SensorWrites written;  // the library's own conversion, then the page's rows
};

class MicrosecondsTyped : public ::testing::TestWithParam<ExposureCase> {};

TEST_P(MicrosecondsTyped, SetTheSnapshotTimeAndTheRowsOfTheType)
{
    const ExposureCase& c = GetParam();
    PageFixture fixture(c.model);
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    pasteAndEnter(control<QLineEdit>(page, 1022), c.typed);

    EXPECT_EQ(control<QLineEdit>(page, 1022)->text(), c.timeKept);
    EXPECT_EQ(control<QLineEdit>(page, 1017)->text(), c.rowsShown);
    EXPECT_EQ(fixture.sensorWrites(), c.written);
    int microseconds = 0;
    ASSERT_EQ(YR_GetSnapExpTime(&microseconds, 0), YR_SUCCESS);
    EXPECT_EQ(microseconds, QString(c.timeKept).toInt());
}

INSTANTIATE_TEST_SUITE_P(
    Types, MicrosecondsTyped,
    ::testing::Values(
        // Type 7, 2592 columns: a row takes 1747 / 48 us; rows to 0x08 (upper) and 0x09.
        ExposureCase{"JX472DK", "50000", "50000", "1374", {r8(0x09, 1374), r8(0x08, 0), r8(0x08, 0), r8(0x09, 1374)}},
        // Type 9: a row is 10 us; 0xC8 from the 1280 x 1024 window, the rows into 0xC9.
        ExposureCase{"JX251DK", "50000", "50000", "5000", {a16(0xC8, 2631), a16(0xC9, 5000), a16(0xC8, 2631), a16(0xC9, 5000)}},
        // Type 15: a row is 16.5 us.
        ExposureCase{"JX284DW", "50000", "50000", "3030", {r16(0x3012, 3030), r16(0x3012, 3030)}},
        // Beyond the longest snapshot time of 2 s the time is limited and written back; the
        // camera takes at most 65535 rows.
        ExposureCase{"JX284DW", "3000000", "2000000", "121212", {r16(0x3012, 65535), r16(0x3012, 65535)}}),
    [](const ::testing::TestParamInfo<ExposureCase>& info) {
        return std::string(info.param.model) + "_" + info.param.typed;
    });

struct RowsCase {
    const char* model;
    int key;
    const char* rowsShown;
    const char* microsecondsShown;
    SensorWrites written;
};

class RowsMoved : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsMoved, SetTheSnapshotTimeOfTheRows)
{
    const RowsCase& c = GetParam();
    PageFixture fixture(c.model);
    QDialog* page = fixture.controlPageReady();
    ASSERT_NE(page, nullptr);

    press(control<QSlider>(page, 1018), c.key);

    EXPECT_EQ(control<QLineEdit>(page, 1017)->text(), c.rowsShown);
    EXPECT_EQ(control<QLineEdit>(page, 1022)->text(), c.microsecondsShown);
    EXPECT_EQ(fixture.sensorWrites(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Types, RowsMoved,
    ::testing::Values(
        // Type 2: 80000 us were 2581 rows of 31 us. The new time goes through the library's
        // own conversion (2554 rows), the page's (2582), and once more through the library's.
        RowsCase{"JX716DW", Qt::Key_Right, "2582", "80042",
                 {r8(0xAF, 0), r8(0x0B, 2554), r8(0xAF, 0), r8(0x0B, 2582), r8(0xAF, 0), r8(0x0B, 2554)}},
        // Type 9: 8000 rows of 10 us.
        RowsCase{"JX251DK", Qt::Key_Right, "8001", "80010",
                 {a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631),
                  a16(0xC9, 8001)}},
        // Type 15: 4848 rows of 16.5 us, ten rows on.
        RowsCase{"JX284DW", Qt::Key_PageUp, "4858", "80157",
                 {r16(0x3012, 4858), r16(0x3012, 4858), r16(0x3012, 4858)}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.model); });

// Before capture set-up the register table holds none of the timing that the row
// conversions of these types divide by.
class OpenedBeforeCaptureSetUp : public ::testing::TestWithParam<const char*> {};

TEST_P(OpenedBeforeCaptureSetUp, ThePageShowsTheRowsTheCameraHolds)
{
    gigetest::Bench bench(GetParam());
    ASSERT_EQ(YR_OpenDevice(0), YR_SUCCESS);
    ASSERT_EQ(YR_ShowControlPage(0), YR_SUCCESS);
    QDialog* page = controlPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(control<QLineEdit>(page, 1017)->text(), "0");

    auto* rows = control<QSlider>(page, 1018);
    press(rows, Qt::Key_Right);
    EXPECT_EQ(control<QLineEdit>(page, 1017)->text(), QString::number(rows->value()));
    EXPECT_EQ(control<QLineEdit>(page, 1022)->text(), "0");
    YR_CloseDevice(0);
    EXPECT_TRUE(eventually([] { return controlPage(0) == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Types, OpenedBeforeCaptureSetUp, ::testing::Values("JX716DK", "JX237DK"));

}  // namespace
