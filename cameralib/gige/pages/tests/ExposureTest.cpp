// Exposure on the "Control & Snapshot" page: microseconds typed and rows moved, per camera
// type, checked at the simulated camera; and a page opened before capture set-up.

#include <gtest/gtest.h>

#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// A camera of the model whose sensor reports another chip version.
Settings withChipVersion(const char* model, uint16_t chipVersion)
{
    Settings camera = cameraOf(model);
    camera.chipVersion = chipVersion;
    return camera;
}

// Types 3 and 6 capture nothing here: their pages stand in over a camera of types 4 and 5
// with rows of 50 us; types 11 and 12 name no model: theirs stand in over types 9 and 10.
constexpr double kStandInRowMicroseconds = 50.0;
constexpr StandInType kType3{3, 0x8431, kStandInRowMicroseconds};
constexpr StandInType kType6{6, 0x1621, kStandInRowMicroseconds};
constexpr StandInType kType11{11, 0, 0.0};
constexpr StandInType kType12{12, 0, 0.0};

std::string caseName(const Settings& camera, const StandInType& standIn)
{
    std::string name = camera.model;
    if (camera.chipVersion != 0)
        name += "_chip" + QString::number(camera.chipVersion, 16).toStdString();
    if (standIn.type != 0)
        name = "Type" + std::to_string(standIn.type) + "Over" + name;
    return name;
}

struct ExposureCase {
    Settings camera;
    const char* typed;  // microseconds
    const char* timeKept;
    const char* rowsShown;
    SensorWrites written;  // the library's own conversion, then the page's rows
    StandInType standIn{};
};

class MicrosecondsTyped : public ::testing::TestWithParam<ExposureCase> {};

TEST_P(MicrosecondsTyped, SetTheSnapshotTimeAndTheRowsOfTheType)
{
    const ExposureCase& c = GetParam();
    PageFixture fixture({c.camera});
    QDialog* page = fixture.controlPageReady(c.standIn);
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
        // Types 1 and 2: rows of a = (slot 16 + slot 3) / 27 = 31 us after b us; b is
        // slot 19 / 27 = 0 for chip version 0x1324, (slot 16 + slot 3 - 255) / 27 = 21 for
        // 0x1313. 50004 us are then 1614 rows or 1613.
        ExposureCase{cameraOf("JX716DW"), "50004", "50004", "1614", {r8(0xAF, 0), r8(0x0B, 1595), r8(0xAF, 0), r8(0x0B, 1614)}},
        ExposureCase{withChipVersion("JX716DW", 0x1313), "50004", "50004", "1613", {r8(0xAF, 0), r8(0x0B, 1595), r8(0xAF, 0), r8(0x0B, 1613)}},
        // Type 7, 2592 columns: a row takes 1747 / 48 us; rows to 0x08 (upper) and 0x09.
        ExposureCase{cameraOf("JX472DK"), "50000", "50000", "1374", {r8(0x09, 1374), r8(0x08, 0), r8(0x08, 0), r8(0x09, 1374)}},
        // Type 5 at 2048 columns: rows of the library's row time, 985 for 50 ms; the
        // stand-ins' rows are of 50 us.
        ExposureCase{cameraOf("JX935DK"), "50000", "50000", "985", {r8(0x09, 985), r8(0x08, 0), r8(0x08, 0), r8(0x09, 985)}},
        ExposureCase{cameraOf("JX248DW"), "50000", "50000", "1000", {r8(0x09, 1595), r8(0x09, 1000)}, kType3},
        ExposureCase{cameraOf("JX935DK"), "50000", "50000", "1000", {r8(0x09, 985), r8(0x08, 0), r8(0x08, 0), r8(0x09, 1000)}, kType6},
        // Types 9 to 12: a row is 10 us; 0xC8 from the 1280 x 1024 window, the rows into 0xC9.
        ExposureCase{cameraOf("JX251DK"), "50000", "50000", "5000", {a16(0xC8, 2631), a16(0xC9, 5000), a16(0xC8, 2631), a16(0xC9, 5000)}},
        ExposureCase{cameraOf("JX251DW"), "50000", "50000", "5000", {a16(0xC8, 2631), a16(0xC9, 5000), a16(0xC8, 2631), a16(0xC9, 5000)}},
        ExposureCase{cameraOf("JX251DK"), "50000", "50000", "5000", {a16(0xC8, 2631), a16(0xC9, 5000), a16(0xC8, 2631), a16(0xC9, 5000)}, kType11},
        ExposureCase{cameraOf("JX251DW"), "50000", "50000", "5000", {a16(0xC8, 2631), a16(0xC9, 5000), a16(0xC8, 2631), a16(0xC9, 5000)}, kType12},
        // Type 14: rows = (t * 160 - 1010) / slot 19, which holds 7422 at this window.
        ExposureCase{cameraOf("JX237DK"), "50000", "50000", "1077", {r16(0x0342, 7678), r16(0x0202, 1077), r16(0x0342, 7678), r16(0x0202, 1077)}},
        // Types 15 and 16: a row is 16.5 us.
        ExposureCase{cameraOf("JX284DW"), "50000", "50000", "3030", {r16(0x3012, 3030), r16(0x3012, 3030)}},
        ExposureCase{cameraOf("JX284DK"), "50000", "50000", "3030", {r16(0x3012, 3030), r16(0x3012, 3030)}},
        // Beyond the longest snapshot time of 2 s the time is limited and written back; the
        // camera takes at most 65535 rows.
        ExposureCase{cameraOf("JX284DW"), "3000000", "2000000", "121212", {r16(0x3012, 65535), r16(0x3012, 65535)}}),
    [](const ::testing::TestParamInfo<ExposureCase>& info) {
        return caseName(info.param.camera, info.param.standIn) + "_" + info.param.typed;
    });

struct RowsCase {
    Settings camera;
    int key;
    const char* rowsShown;
    const char* microsecondsShown;
    SensorWrites written;
    StandInType standIn{};
};

class RowsMoved : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsMoved, SetTheSnapshotTimeOfTheRows)
{
    const RowsCase& c = GetParam();
    PageFixture fixture({c.camera});
    QDialog* page = fixture.controlPageReady(c.standIn);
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
        RowsCase{cameraOf("JX716DW"), Qt::Key_Right, "2582", "80042",
                 {r8(0xAF, 0), r8(0x0B, 2554), r8(0xAF, 0), r8(0x0B, 2582), r8(0xAF, 0), r8(0x0B, 2554)}},
        // Chip version 0x1313: 21 us more before the first row.
        RowsCase{withChipVersion("JX716DW", 0x1313), Qt::Key_Right, "2582", "80063",
                 {r8(0xAF, 0), r8(0x0B, 2554), r8(0xAF, 0), r8(0x0B, 2582), r8(0xAF, 0), r8(0x0B, 2554)}},
        // Types 3 to 8: the time of the rows goes down to a multiple of 10 ms, 80000 us, which
        // the page holds already; the library's own conversion of it follows.
        RowsCase{cameraOf("JX935DK"), Qt::Key_Right, "1577", "80000", {r8(0x09, 1576), r8(0x08, 0)}},
        RowsCase{cameraOf("JX248DW"), Qt::Key_Right, "1601", "80000", {r8(0x09, 2552)}, kType3},
        RowsCase{cameraOf("JX935DK"), Qt::Key_Right, "1601", "80000", {r8(0x09, 1576), r8(0x08, 0)}, kType6},
        // Types 9 to 12: 8000 rows of 10 us.
        RowsCase{cameraOf("JX251DK"), Qt::Key_Right, "8001", "80010",
                 {a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631),
                  a16(0xC9, 8001)}},
        RowsCase{cameraOf("JX251DW"), Qt::Key_Right, "8001", "80010",
                 {a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631),
                  a16(0xC9, 8001)}},
        RowsCase{cameraOf("JX251DK"), Qt::Key_Right, "8001", "80010",
                 {a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631),
                  a16(0xC9, 8001)}, kType11},
        RowsCase{cameraOf("JX251DW"), Qt::Key_Right, "8001", "80010",
                 {a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631), a16(0xC9, 8001), a16(0xC8, 2631),
                  a16(0xC9, 8001)}, kType12},
        // Type 14: 80000 us were 1724 rows; 1725 rows are (1725 * 7422 + 1010) / 160 us,
        // 80024, which are 1724 rows again.
        RowsCase{cameraOf("JX237DK"), Qt::Key_Right, "1724", "80024",
                 {r16(0x0342, 7678), r16(0x0202, 1724), r16(0x0342, 7678), r16(0x0202, 1724), r16(0x0342, 7678),
                  r16(0x0202, 1724)}},
        // Types 15 and 16: 4848 rows of 16.5 us, one or ten rows on.
        RowsCase{cameraOf("JX284DW"), Qt::Key_PageUp, "4858", "80157",
                 {r16(0x3012, 4858), r16(0x3012, 4858), r16(0x3012, 4858)}},
        RowsCase{cameraOf("JX284DK"), Qt::Key_Right, "4848", "80008",
                 {r16(0x3012, 4848), r16(0x3012, 4848), r16(0x3012, 4848)}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) {
        return caseName(info.param.camera, info.param.standIn);
    });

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
