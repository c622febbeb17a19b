// Window, region of interest and resolution modes: the sensor writes each type receives.

#include <gtest/gtest.h>

#include <platform/MessageBox.h>

#include "GigeTestBench.h"
#include "RegisterWrites.h"

using namespace gigetest;

namespace {

// Opens a camera of the model with mirror mode 0 and an empty write log.
void prepare(Bench& bench, int mirror = 0)
{
    // The mirror mode is fixed before each test because it decides which start row and column are
    // later written for a region.
    ASSERT_TRUE(openAndInitialise());
    ASSERT_EQ(YR_SetImageMirror(mirror, 0), YR_SUCCESS);
    // Sensor writes go out without waiting for the camera, so the log may be cleared only after a
    // sync. Without it the mirror write could arrive later and appear among the writes a test
    // compares.
    bench.sync();
    bench.camera().clearLog();
}

std::vector<SensorWrite> writesAfter(Bench& bench)
{
    // The sync makes the camera finish the writes still on their way. The read it uses does not
    // show up in the returned list, so a call that writes nothing gives an empty one.
    bench.sync();
    return bench.camera().sensorWrites();
}

}  // namespace

TEST(Geometry, FullWindowOfType7ReplacesBothSidesWhenEitherIsTooLarge)
{
    Bench bench("JX472DK");
    prepare(bench);
    // Only the width is too large, yet the height of 100 is dropped as well and the window becomes
    // 2592 x 1944. The size registers receive each side plus 3: 2595 and 1947. The comparison also
    // fixes the order, size before start.
    ASSERT_EQ(YR_SetResolution(0, 0, 4000, 100, 0), YR_SUCCESS);
    EXPECT_EQ(writesAfter(bench), (std::vector<SensorWrite>{r8(0x04, 2595), r8(0x03, 1947), r8(0x22, 0), r8(0x23, 0),
                                                            r8(0x02, 16), r8(0x01, 54)}));
    // The -1 marks fields the call must not touch, while width and height start at 0 so that the
    // values read back must come from the call.
    YR_Resolution window{-1, -1, 0, 0};
    ASSERT_EQ(YR_GetResolution(&window, 0), YR_SUCCESS);
    EXPECT_EQ(window.width, 2592);
    EXPECT_EQ(window.height, 1944);
    EXPECT_EQ(window.x, -1) << "the start is left as it was";
}

TEST(Geometry, RegionStartIsTurnedIntoSensorCoordinatesByTheMirrorMode)
{
    // Mirror 0 adds the sensor's first column and row to the start: 16 + 4 = 20 and 54 + 2 = 56.
    // Mirror 1 counts the row from the far edge, 54 + 1944 - 2 - 480 = 1516. Mirror 2 does so for
    // the column, 18 + 2592 - 4 - 640 = 1966, with a base of 18 instead of 16.
    const struct {
        int mirror;
        uint16_t columnStart, rowStart;
    } cases[] = {{0, 16 + 4, 54 + 2}, {1, 16 + 4, 54 + 1944 - 2 - 480}, {2, 18 + 2592 - 4 - 640, 54 + 2}};
    for (const auto& c : cases) {
        Bench bench("JX472DK");
        prepare(bench, c.mirror);
        ASSERT_EQ(YR_SetROI(4, 2, 640, 480, 0), YR_SUCCESS);
        // A region writes its start before its size, the reverse of the full window, and leaves
        // registers 0x22 and 0x23 alone. The size is again sent plus 3.
        EXPECT_EQ(writesAfter(bench), (std::vector<SensorWrite>{r8(0x02, c.columnStart), r8(0x01, c.rowStart),
                                                                r8(0x04, 643), r8(0x03, 483)}))
            << "mirror " << c.mirror;
    }
}

TEST(Geometry, RefusedRegionsShowWhyAndChangeNothing)
{
    // A null message means the refusal must open no box at all. In the two JX251DK rows, 8 and 648
    // are multiples of 8 but not of 16, so the start and the width each fail alone.
    const struct {
        const char* model;
        int x, y, width, height;
        const char* message;
    } cases[] = {
        {"JX716DK", 2, 0, 640, 480, "Invalible Parameter 1or2!"},
        {"JX716DK", 0, 0, 642, 480, "Invalible Parameter 3or4!"},
        {"JX716DK", 0, 0, 0, 480, "Invalible Parameter 3or4!"},
        {"JX716DK", 400, 0, 640, 480, "Invalible Parameter 3or4!"},
        {"JX716DK", 0, 0, 752, 482, "Invalible Parameter 1or2!"},  // the turned start lies above the sensor
        {"JX251DK", 8, 0, 640, 480, nullptr},
        {"JX251DK", 0, 0, 648, 480, nullptr},
    };
    for (const auto& c : cases) {
        Bench bench(c.model);
        prepare(bench);
        // The frame size reported before and after the call shows that a refused region leaves the
        // library's own state unchanged, not just the sensor.
        YR_FrameInfo before{};
        YR_GetRGBData(&before, 0);
        platform::MessageBoxCapture boxes;
        EXPECT_EQ(YR_SetROI(c.x, c.y, c.width, c.height, 0), YR_ERR_PARAM) << c.model << " " << c.x << " " << c.width;
        if (c.message != nullptr)
            EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(boxes.texts().empty());
        YR_FrameInfo after{};
        YR_GetRGBData(&after, 0);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
    }
}

TEST(Geometry, Type14LineLengthFollowsTheWidth)
{
    // Twice the width plus 94 gives 894 for a width of 400, but 1648 is expected, so narrow
    // windows keep a minimum. A width of 2000 gives 4094, which is above it. Both then get 256
    // added: 1904 and 4350.
    const struct {
        int width;
        uint16_t lineLengthRegister;
    } cases[] = {{400, 1648 + 256}, {2000, 2 * 2000 + 94 + 256}};
    for (const auto& c : cases) {
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera("JX237DK")});
        prepare(bench);
        ASSERT_EQ(YR_SetResolution(0, 0, c.width, 480, 0), YR_SUCCESS);
        const auto writes = writesAfter(bench);
        // This has to stop the test on a mismatch, because the checks below index into the list.
        ASSERT_EQ(writes.size(), 10u);
        // The first and last writes set register 0x0100 to 0 and back to 1, so all other writes of
        // the window fall between them.
        EXPECT_EQ(writes.front(), single16(0x0100, 0));
        EXPECT_EQ(writes[2], r16(0x0342, c.lineLengthRegister)) << c.width;
        EXPECT_EQ(writes[7], r16(0x034C, uint16_t(c.width)));
        EXPECT_EQ(writes.back(), single16(0x0100, 1));
    }
}

TEST(Geometry, ResolutionModesBinTheSensorWindow)
{
    Bench bench("JX472DK");
    prepare(bench);
    FrameSink sink(0);
    ASSERT_EQ(YR_SetResolutionMode(1, 0), YR_SUCCESS);
    // Here the size registers hold each side less 1, 2047 and 1535, unlike the plus 3 of the
    // unbinned window, and 0x22 and 0x23 change from 0 to 17.
    EXPECT_EQ(writesAfter(bench), (std::vector<SensorWrite>{r8(0x04, 2047), r8(0x03, 1535), r8(0x22, 17), r8(0x23, 17),
                                                            r8(0x02, 16), r8(0x01, 54)}));
    YR_Resolution window{};
    ASSERT_EQ(YR_GetResolution(&window, 0), YR_SUCCESS);
    // The resolution read back is the window on the sensor. The delivered frames checked below are
    // half of it each way, 1024 x 768.
    EXPECT_EQ(window.width, 2048);
    EXPECT_EQ(window.height, 1536);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForSettledFrames(bench.camera()));
    EXPECT_EQ(sink.lastWidth(), 1024);
    EXPECT_EQ(sink.lastHeight(), 768);
    YR_StopCapture(0);
}

TEST(Geometry, ModeTheTypeLacksIsRefused)
{
    Bench bench("JX248DW");
    prepare(bench);
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(YR_SetResolutionMode(3, 0), YR_ERR_FAILED);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Invalible Mode!"});
    EXPECT_TRUE(writesAfter(bench).empty());
}

TEST(Geometry, WindowOfTypes9And10TakesWholeBlocksOf16Columns)
{
    Bench bench("JX251DW");
    prepare(bench);
    // 1000 is 62 blocks of 16 and 8 columns over, so it is refused. The log is not cleared
    // afterwards, so the list below also proves that the refused call wrote nothing.
    EXPECT_EQ(YR_SetResolution(0, 0, 1000, 480, 0), YR_ERR_PARAM);
    ASSERT_EQ(YR_SetResolution(0, 0, 640, 480, 0), YR_SUCCESS);
    // For 640 columns the high byte of 0x100 is 0x4F, or 79, which is 640 / 8 - 1. The last row is
    // sent as 480 - 1 = 479.
    EXPECT_EQ(writesAfter(bench), (std::vector<SensorWrite>{a16(0xC3, 1), a16(0x100, 0x4F00), a16(0x101, 0), a16(0x102, 479)}));
}

TEST(Geometry, ParamInfoOfKind0IsTheRegionOfInterest)
{
    Bench bench("JX472DK");
    prepare(bench);
    ASSERT_EQ(YR_SetROI(4, 2, 640, 480, 0), YR_SUCCESS);
    int values[4] = {-1, -1, -1, -1};
    // The call takes the address of a pointer to the caller's array, and fills that array in the
    // order x, y, width, height.
    int* record = values;

    ASSERT_EQ(YR_GetParamInfo(0, &record, 0), YR_SUCCESS);

    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{4, 2, 640, 480}));
    int untouched[4] = {-1, -1, -1, -1};
    record = untouched;
    for (int kind : {1, -1})
        EXPECT_EQ(YR_GetParamInfo(kind, &record, 0), YR_ERR_PARAM) << "kind " << kind;
    EXPECT_EQ(std::vector<int>(untouched, untouched + 4), std::vector<int>(4, -1));
    // Both levels of the pointer are checked: one that points to null and one that is null itself.
    int* nothing = nullptr;
    EXPECT_EQ(YR_GetParamInfo(0, &nothing, 0), YR_ERR_PARAM);
    EXPECT_EQ(YR_GetParamInfo(0, nullptr, 0), YR_ERR_PARAM);
}

TEST(Geometry, ChannelsOfTheDeliveredPixelsByType)
{
    const struct {
        const char* model;
        int channels;
    } cases[] = {{"JX716DK", 3}, {"JX716DW", 1}, {"JX248DW", 1}, {"JX935DK", 3}, {"JX472DK", 3}, {"JX472DW", 1},
                 {"JX251DK", 3}, {"JX251DW", 1}, {"JX263DW", 1}, {"JX237DK", 3}, {"JX284DW", 1}, {"JX284DK", 3}};
    for (const auto& c : cases) {
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera(c.model)});
        ASSERT_TRUE(openAndInitialise()) << c.model;
        int channels = -1;
        ASSERT_EQ(YR_GetImageChannel(&channels, 0), YR_SUCCESS) << c.model;
        EXPECT_EQ(channels, c.channels) << c.model;
    }
    // The last bench has closed its device by now, so the null pointer is refused without an open
    // camera.
    EXPECT_EQ(YR_GetImageChannel(nullptr, 0), YR_ERR_PARAM);
}
