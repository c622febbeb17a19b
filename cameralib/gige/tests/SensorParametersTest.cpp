// Gains, black levels, exposure and trigger: values kept and the writes the camera receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "GigeTestBench.h"
#include "RegisterWrites.h"

using namespace gigetest;

namespace {

// Opening the camera sends writes of its own. The sync lets them reach the log before it is
// cleared, so that what a test finds there afterwards comes from its own calls. Clearing without
// the sync could let a late write of the set-up slip into the test's results.
void prepare(Bench& bench)
{
    ASSERT_TRUE(openAndInitialise());
    bench.sync();
    bench.camera().clearLog();
}

// The writes logged since the last clearLog, not since the last call of this function. The sync
// comes first because a setter may return before the camera has logged what it sent.
std::vector<SensorWrite> writesAfter(Bench& bench)
{
    bench.sync();
    return bench.camera().sensorWrites();
}

// The result of the call is dropped; the range starts as zeros, so a getter that wrote nothing
// would show as 0 to 0.
YR_Range gainRange()
{
    YR_Range range{};
    YR_GetGainRange(&range, 0);
    return range;
}

}  // namespace

TEST(Gain, RangesAreKeptWithinTheTypeLimits)
{
    {
        Bench bench("JX716DK");
        prepare(bench);
        // The maximum is the first argument, the minimum the second. An excessive maximum gives an
        // error and still leaves a usable range: after asking for 700 the maximum reads 630.
        EXPECT_EQ(YR_SetGainRange(700, 0, 0), YR_ERR_PARAM);
        EXPECT_EQ(gainRange().maximum, 630);
    }
    // The first bench lives in the block above and is gone by now, so the two cameras do not
    // compete for device 0.
    Bench bench("JX248DW");
    prepare(bench);
    // A minimum above the upper limit is brought down to it, so the range still holds a value.
    EXPECT_EQ(YR_SetGainRange(10, 10, 0), YR_ERR_PARAM);
    // A maximum equal to the minimum is not kept: asking for 10 and 10 gives an error, and the
    // range reads 10 to 15.
    EXPECT_EQ(gainRange().maximum, 15);
    EXPECT_EQ(gainRange().minimum, 10);
    EXPECT_EQ(YR_SetGainRange(20, 16, 0), YR_ERR_PARAM);
    EXPECT_LE(gainRange().minimum, gainRange().maximum);
    // 15 is the upper limit, so it must be accepted whatever minimum the corrected range ended
    // with.
    const YR_GainValue gains{15, 15, 15, 15, 15};
    EXPECT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
}

TEST(Gain, Type14CodesByBand)
{
    // The code does not grow evenly with the gain. In the lowest band the low byte is the gain
    // plus 64: 1 gives 0x41 and 50 gives 0x72. At 100 the high byte has changed to 0x18, at 150 to
    // 0x1C, and the low bits start again from a smaller value, so each band needs a sample of its
    // own.
    const struct {
        int gain;
        uint16_t code;
    } cases[] = {{1, 0x1041}, {50, 0x1072}, {100, 0x1853}, {150, 0x1C46}, {200, 0x1CC2}, {319, 0x1DC4}};
    Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera("JX237DK")});
    prepare(bench);
    for (const auto& c : cases) {
        // Without this the log would hold the writes of the earlier gains too, and the count of
        // five below would fail from the second case on.
        bench.camera().clearLog();
        // Just the second value varies; it is the one that goes to register 0x3056, as the second
        // of the five writes.
        const YR_GainValue gains{1, c.gain, 1, 1, 1};
        ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS);
        const auto writes = writesAfter(bench);
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes[1], r16(0x3056, c.code)) << c.gain;
    }
}

TEST(Gain, Type4CodesRoundTripAndGoOutInOneBatch)
{
    Bench bench("JX248DW");
    prepare(bench);
    for (int v = 1; v <= 15; ++v) {
        bench.camera().clearLog();
        const YR_GainValue gains{v, v, v, v, v};
        ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS) << v;
        // The getter is asked before the sync, so the value must be readable as soon as the setter
        // has returned.
        YR_GainValue back{};
        ASSERT_EQ(YR_GetGainValue(&back, 0), YR_SUCCESS);
        EXPECT_EQ(back.global, v);
        EXPECT_EQ(back.b, v);
        const auto writes = writesAfter(bench);
        ASSERT_EQ(writes.size(), 5u) << "one batch of five registers";
        // The first and the last register pin down the order of the batch: 0x35 leads and 0x2C
        // ends it.
        EXPECT_EQ(writes[0].reg, 0x35);
        EXPECT_EQ(writes[4].reg, 0x2C);
    }
}

TEST(Gain, Type9TakesGainStepsAndSendsWhiteBalanceValues)
{
    Bench bench("JX251DK");
    prepare(bench);
    // The first value goes to the sensor as a single write. The other four become camera
    // registers, scaled so that 100 is 1024: 120 gives 120 * 1024 / 100 = 1228.8, cut to 1228, and
    // 80 gives 819.2, cut to 819. The registers do not follow the order of the values: the fourth
    // value, 120, goes to the first register, 0x5A66.
    const YR_GainValue gains{9, 100, 100, 120, 80};
    ASSERT_EQ(YR_SetGainValue(&gains, 0), YR_SUCCESS) << "type 9 takes values beyond its range";
    EXPECT_EQ(writesAfter(bench), std::vector<SensorWrite>{a16(0xCC, 0x22)});
    // No further sync is needed, since writesAfter has just waited for the camera.
    const auto registers = bench.camera().registerWrites();
    ASSERT_EQ(registers.size(), 4u);
    EXPECT_EQ(registers[0], (std::pair<uint16_t, uint32_t>{0x5A66, 1228}));
    EXPECT_EQ(registers[1], (std::pair<uint16_t, uint32_t>{0x5A67, 1024}));
    EXPECT_EQ(registers[3], (std::pair<uint16_t, uint32_t>{0x5A69, 819}));
}

TEST(BlackLevel, NegativeLevelsRoundTrip)
{
    // Negative levels are stored in two ways. JX716DW takes 255 plus the level: -1 becomes 254 and
    // -127 becomes 128, which is 0x80. JX935DK takes nine bits in two's complement, 512 plus the
    // level: -1 becomes 0x1FF and -255 becomes 0x101. Levels from 0 up go out unchanged.
    const struct {
        const char* model;
        int level;
        uint16_t reg, stored;
    } cases[] = {{"JX716DW", -1, 0x48, 254}, {"JX716DW", -127, 0x48, 0x80}, {"JX716DW", 100, 0x48, 100},
                 {"JX935DK", -1, 0x60, 0x1FF},  {"JX935DK", -255, 0x60, 0x101}, {"JX248DW", 200, 0x60, 200}};
    for (const auto& c : cases) {
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera(c.model)});
        prepare(bench);
        // The range is asked for wide enough to hold the lowest level of the table, -255, before
        // any level is set.
        YR_SetBlackLevelRange(255, -255, 0);
        const int32_t levels[5] = {0, c.level, 0, 0, 0};
        ASSERT_EQ(YR_SetBlackLevelValue(levels, 0), YR_SUCCESS) << c.model << " " << c.level;
        const auto writes = writesAfter(bench);
        ASSERT_FALSE(writes.empty());
        // Some types send several levels, so just the first write is compared; it carries
        // levels[1].
        EXPECT_EQ(writes.front(), r8(c.reg, c.stored)) << c.model << " " << c.level;
        int32_t back[5] = {7, 0, 0, 0, 0};
        ASSERT_EQ(YR_GetBlackLevelValue(back, 0), YR_SUCCESS);
        EXPECT_EQ(back[1], c.level) << c.model;
        EXPECT_EQ(back[0], 7) << "value[0] is left alone";
    }
}

// The black-level switches per camera type: what the camera receives and what the getters
// read back (-5: left as the caller had it).
TEST(BlackLevel, EnableAndAutoByType)
{
    // Neither 0 nor 1, so a getter that writes nothing can be told from one that reads a switch as
    // off.
    constexpr int kUntouched = -5;
    enum Switch { Enable, Auto };
    // On most supporting types the two switches are one setting seen from two sides. For JX716,
    // enable 0 and auto 1 both send 0x80 and read back as enable 0, auto 1, while enable 1 and
    // auto 0 both send 0x81. JX248DW differs: after enable 1 both switches read 1. A getter may
    // also fill in a value while it returns an error, as the JX472 rows show.
    const struct {
        const char* model;
        Switch which;
        int on;
        YR_STATUS status;
        std::vector<SensorWrite> sensor;
        std::vector<uint8_t> cameraRegisterWrite;  // frame bytes from the length field on
        int enableRead, autoRead;
        YR_STATUS readStatus;
    } cases[] = {
        {"JX716DK", Enable, 1, YR_SUCCESS, {r8(0x47, 0x81)}, {}, 1, 0, YR_SUCCESS},
        {"JX716DW", Enable, 0, YR_SUCCESS, {r8(0x47, 0x80)}, {}, 0, 1, YR_SUCCESS},
        {"JX716DW", Auto, 1, YR_SUCCESS, {r8(0x47, 0x80)}, {}, 0, 1, YR_SUCCESS},
        {"JX716DK", Auto, 0, YR_SUCCESS, {r8(0x47, 0x81)}, {}, 1, 0, YR_SUCCESS},
        {"JX248DW", Enable, 1, YR_SUCCESS, {r8(0x62, 0x00)}, {}, 1, 1, YR_SUCCESS},
        {"JX935DK", Enable, 0, YR_SUCCESS, {r8(0x62, 0x02)}, {}, 0, 1, YR_SUCCESS},
        {"JX935DK", Auto, 0, YR_SUCCESS, {r8(0x62, 0x01)}, {}, 1, 0, YR_SUCCESS},
        {"JX472DK", Enable, 1, YR_ERR_NOT_SUPPORTED, {}, {}, 1, 1, YR_ERR_NOT_SUPPORTED},
        {"JX472DW", Auto, 1, YR_ERR_NOT_SUPPORTED, {}, {}, 1, 1, YR_ERR_NOT_SUPPORTED},
        {"JX251DK", Enable, 1, YR_ERR_NOT_SUPPORTED, {}, {}, 1, kUntouched, YR_ERR_NOT_SUPPORTED},
        // The automatic black level of types 9 and 10 is a camera register ("ZV") write of
        // one register, at the number slot 5 holds: their register table leaves it at 0, and
        // nothing the cameras of the cases above left in the table reaches it.
        {"JX251DK", Auto, 1, YR_SUCCESS, {}, {0x00, 0x08, 'Z', 'V', 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 1, kUntouched,
         YR_ERR_NOT_SUPPORTED},
        {"JX251DW", Auto, 0, YR_SUCCESS, {}, {0x00, 0x08, 'Z', 'V', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, kUntouched,
         YR_ERR_NOT_SUPPORTED},
        {"JX263DW", Auto, 1, YR_ERR_NOT_SUPPORTED, {}, {}, 1, 1, YR_ERR_NOT_SUPPORTED},
        {"JX237DK", Enable, 1, YR_SUCCESS, {r16(0x301A, 0x10DC)}, {}, 1, 0, YR_SUCCESS},
        {"JX237DK", Auto, 1, YR_SUCCESS, {r16(0x301A, 0x10D4)}, {}, 0, 1, YR_SUCCESS},
        {"JX284DW", Enable, 1, YR_ERR_NOT_SUPPORTED, {}, {}, 1, 1, YR_ERR_NOT_SUPPORTED},
        {"JX284DK", Auto, 0, YR_ERR_NOT_SUPPORTED, {}, {}, 1, 1, YR_ERR_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.which == Enable ? " enable " : " auto ") + std::to_string(c.on));
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera(c.model)});
        prepare(bench);
        const YR_STATUS status = c.which == Enable ? YR_SetBlackLevelEnable(c.on, 0) : YR_SetBlackLevelAuto(c.on, 0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(writesAfter(bench), c.sensor);
        const auto requests = bench.camera().requests();
        const auto registerWrite = std::find_if(requests.begin(), requests.end(), [](const std::vector<uint8_t>& f) {
            // The size is tested first, so that shorter requests are skipped without reading past
            // their end.
            return f.size() >= 16 && f[14] == 'Z' && f[15] == 'V';
        });
        // A missing request is reported in a branch of its own, because the comparison in the last
        // branch dereferences the iterator. That comparison starts at byte 12, the length field:
        // its 0x0008 counts the eight bytes after it, from 'Z' to the end.
        if (c.cameraRegisterWrite.empty())
            EXPECT_EQ(registerWrite, requests.end()) << "no camera register write";
        else if (registerWrite == requests.end())
            ADD_FAILURE() << "no camera register write";
        else
            EXPECT_EQ(std::vector<uint8_t>(registerWrite->begin() + 12, registerWrite->end()), c.cameraRegisterWrite);
        int enable = kUntouched;
        int autoLevel = kUntouched;
        EXPECT_EQ(YR_GetBlackLevelEnable(&enable, 0), c.readStatus);
        EXPECT_EQ(YR_GetBlackLevelAuto(&autoLevel, 0), c.readStatus);
        EXPECT_EQ(enable, c.enableRead);
        EXPECT_EQ(autoLevel, c.autoRead);
    }
}

TEST(BlackLevel, RangesByType)
{
    const struct {
        const char* model;
        YR_STATUS status;
        int maximum, minimum;
    } cases[] = {{"JX248DW", YR_ERR_PARAM, 255, -255}, {"JX472DK", YR_ERR_NOT_SUPPORTED, 0, 0}};
    for (const auto& c : cases) {
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera(c.model)});
        prepare(bench);
        EXPECT_EQ(YR_SetBlackLevelRange(300, -300, 0), c.status) << c.model;
        // Starting from 1 and 1 shows that the getter writes even for a type without black level,
        // where 0 and 0 are expected.
        YR_Range range{1, 1};
        YR_GetBlackLevelRange(&range, 0);
        EXPECT_EQ(range.maximum, c.maximum);
        EXPECT_EQ(range.minimum, c.minimum);
    }
}

// The black-level record: set through the enable, auto, range and value setters in this
// order and read through the getters, the results of the parts combined into the record's.
TEST(BlackLevelInfo, RecordGoesThroughTheSettersAndGettersOfItsType)
{
    // The fields run enable, auto, maximum, minimum, levels. Each row sets value[0] to 9, which
    // must appear in no write. In the JX237DK row enable 0 sends 0x10D4 and auto 0 sends 0x10DC,
    // but 0x10D4 goes out once more before the level, so a record set with both switches at 0
    // reads back as enable 0, auto 1.
    const struct {
        const char* model;
        YR_BlackLevelInfo set;
        YR_STATUS setStatus;
        std::vector<SensorWrite> written;
        YR_BlackLevelInfo read;  // value[0] reads 0
        YR_STATUS readStatus;
    } cases[] = {
        // Type 1: one level, -20 sent as 235.
        {"JX716DK", {1, 0, 100, -100, {9, -20, 0, 0, 0}}, YR_SUCCESS, {r8(0x47, 0x81), r8(0x47, 0x81), r8(0x48, 235)},
         {1, 0, 100, -100, {0, -20, 0, 0, 0}}, YR_SUCCESS},
        // Type 4: the range is brought within 255, which the record's result says; four levels,
        // -20 sent as 0x1EC.
        {"JX248DW", {1, 0, 300, -50, {9, 10, -20, 30, 40}}, YR_ERR_PARAM,
         {r8(0x62, 0x00), r8(0x62, 0x01), r8(0x60, 10), r8(0x61, 0x1EC), r8(0x63, 30), r8(0x64, 40)},
         {1, 0, 255, -50, {0, 10, -20, 30, 40}}, YR_SUCCESS},
        // Type 7 keeps no black level: every part refuses, the range being out of its limits.
        {"JX472DK", {1, 0, 100, 0, {9, 10, 20, 30, 40}}, YR_ERR_NOT_SUPPORTED | YR_ERR_PARAM, {},
         {1, 1, 0, 0, {0, 0, 0, 0, 0}}, YR_ERR_NOT_SUPPORTED},
        // Type 13 reads an empty record with the maximum 1.
        {"JX263DW", {1, 1, 100, 0, {9, 10, 20, 30, 40}}, YR_ERR_NOT_SUPPORTED | YR_ERR_PARAM, {},
         {0, 0, 1, 0, {0, 0, 0, 0, 0}}, YR_ERR_NOT_SUPPORTED},
        // Type 14: the switches share register 0x301A; one level, in 0x301E.
        {"JX237DK", {0, 0, 100, 0, {9, 10, 20, 30, 40}}, YR_SUCCESS,
         {r16(0x301A, 0x10D4), r16(0x301A, 0x10DC), r16(0x301A, 0x10D4), r16(0x301E, 10)},
         {0, 1, 100, 0, {0, 10, 0, 0, 0}}, YR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera(c.model)});
        prepare(bench);
        EXPECT_EQ(YR_SetBlackLevelInfo(c.set, 0), c.setStatus);
        EXPECT_EQ(writesAfter(bench), c.written);
        // No expected field is -5, so the getter must fill in the whole record, also on types that
        // refuse. That includes value[0], which YR_GetBlackLevelValue leaves alone.
        YR_BlackLevelInfo read{-5, -5, -5, -5, {-5, -5, -5, -5, -5}};
        EXPECT_EQ(YR_GetBlackLevelInfo(&read, 0), c.readStatus);
        // Compared as one list, so that a failure prints the four fields side by side.
        EXPECT_EQ(std::vector<int>({read.enable, read.autoLevel, read.maximum, read.minimum}),
                  std::vector<int>({c.read.enable, c.read.autoLevel, c.read.maximum, c.read.minimum}))
            << "enable, auto, maximum, minimum";
        EXPECT_EQ(std::vector<int>(read.value, read.value + 5), std::vector<int>(c.read.value, c.read.value + 5));
    }
}

TEST(Exposure, RowsAboveSixteenBitsGoToTheUpperRegister)
{
    Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{slowCamera("JX472DK")});
    prepare(bench);
    // A narrow window makes the rows short enough for 70000 of them within 2 s.
    ASSERT_EQ(YR_SetROI(976, 732, 640, 480, 0), YR_SUCCESS);
    ASSERT_EQ(YR_SetExposureRange(0, 0, 0), YR_SUCCESS);
    YR_Range range{};
    YR_GetExposureRange(&range, 0);
    // Stops here if the window leaves too few rows, as the setter below could then not take 70000.
    // Within 2 s that many rows need a row time under about 28.6 microseconds.
    ASSERT_GE(range.maximum, 70000);
    // The window and the range were set after prepare, so whatever they sent has to arrive and be
    // cleared before the exposure is written.
    bench.sync();
    bench.camera().clearLog();
    ASSERT_EQ(YR_SetExposureValue(70000, 0), YR_SUCCESS);
    // 70000 is 1 * 65536 + 4464: the upper part goes to 0x08 first, the rest to 0x09.
    EXPECT_EQ(writesAfter(bench), (std::vector<SensorWrite>{r8(0x08, 1), r8(0x09, 4464)}));
    int rows = 0;
    ASSERT_EQ(YR_GetExposureValue(&rows, 0), YR_SUCCESS);
    EXPECT_EQ(rows, 70000);
}

TEST(Exposure, SnapshotTimeInMicrosecondsBecomesRows)
{
    // JX284DW turns 1000 microseconds into 60 rows in one register. JX251DW takes two writes, the
    // first worked out in steps that cut fractions: 1304 / 62 is 21 in whole numbers, (21 + 4.65)
    // * 1024 + 51.36 is 26316.96, cut to 26316, and a tenth of that is 2631. Writing 62 as 62.0
    // would change the expected value.
    const struct {
        const char* model;
        std::vector<SensorWrite> writes;
    } cases[] = {{"JX284DW", {r16(0x3012, 60)}},
                 {"JX251DW", {a16(0xC8, uint16_t(int(((1280 + 24) / 62 + 4.65) * 1024 + 51.36) / 10)), a16(0xC9, 100)}}};
    for (const auto& c : cases) {
        Bench bench(c.model);
        prepare(bench);
        ASSERT_EQ(YR_SetSnapExpTime(1000, 0), YR_SUCCESS);
        EXPECT_EQ(writesAfter(bench), c.writes) << c.model;
        int time = 0;
        YR_GetSnapExpTime(&time, 0);
        // The time reads back in microseconds exactly as it was set, not as the rows sent.
        EXPECT_EQ(time, 1000);
    }
}

TEST(Trigger, PreviewSnapshotModeAndFrequencyRules)
{
    Bench bench("JX716DW");
    prepare(bench);
    // Values beyond the switch's own are accepted and brought into its terms: 5 reads back as 1,
    // and 3 as 0.
    ASSERT_EQ(YR_SetPreviewSnapMode(5, 3, 0), YR_SUCCESS);
    int mode[2] = {-1, -1};
    YR_GetPreviewSnapMode(mode, 0);
    EXPECT_EQ(mode[0], 1);
    EXPECT_EQ(mode[1], 0);

    ASSERT_EQ(YR_SetSnapIOMode(2, 1, 0), YR_SUCCESS);
    bench.sync();
    const auto requests = bench.camera().requests();
    // After the sync the I/O request is the last but one in the log. A further request sent by
    // either call would shift this index.
    const std::vector<uint8_t>& ioFrame = requests[requests.size() - 2];
    EXPECT_EQ(std::vector<uint8_t>(ioFrame.begin() + 14, ioFrame.end()),
              (std::vector<uint8_t>{'Z', 'Z', 'Z', '^', 0x80, 0x00, 0x00, 0x10}));

    // Both ends start at values that differ from the expected 100 and 1, so the getter has to
    // write both.
    YR_Range range{77, 0};
    ASSERT_EQ(YR_GetTrigFreqRange(&range, 0), YR_SUCCESS);
    EXPECT_EQ(range.maximum, 100);
    EXPECT_EQ(range.minimum, 1);
}

TEST(Trigger, SoftwareTriggerInSnapshotModeDeliversExactlyOneFrame)
{
    Bench bench("JX716DW");
    prepare(bench);
    FrameSink sink(0);
    // Mode 0 is snapshot, where frames wait for a trigger; preview reads as 1.
    ASSERT_EQ(YR_SetPreviewSnapMode(0, 0, 0), YR_SUCCESS);
    // The camera has taken the switch: the free-run frames it began before, which capture
    // leaves behind at its start, were its last.
    bench.sync();
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    // Frames are counted from here, so any that the sink received earlier do not pass for the
    // triggered one.
    const int before = sink.frames();
    int count = 0;
    // Asked with 1 before the trigger and with 0 after it; the second answer must count this one
    // trigger alone.
    YR_GetTriggerCount(&count, 1, 0);
    ASSERT_EQ(YR_SnapSWTrigger(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(before + 1));
    // This wait is meant to run out: the test passes when no further frame comes within it.
    EXPECT_FALSE(sink.waitForFrames(before + 2, 500)) << "a second frame came without a trigger";
    YR_GetTriggerCount(&count, 0, 0);
    EXPECT_EQ(count, 1);
    YR_StopCapture(0);
}

TEST(Trigger, FrameBufferWithoutNewFramesGivesTheLastOneAfterItsWait)
{
    Bench bench("JX716DW");
    prepare(bench);
    FrameSink sink(0);
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    ASSERT_TRUE(sink.waitForFrames(2));
    // One frame in 1000 seconds means that none is due while the test runs.
    bench.camera().setFramesPerSecond(0.001);
    bench.sync();
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int width = 0, height = 0;
    YR_STATUS status = YR_SUCCESS;
    // A frame already on its way may still be delivered once.
    for (int attempt = 0; attempt < 3 && status == YR_SUCCESS; ++attempt)
        status = YR_GetFrameBuffer(&size, &buffer, &width, &height, 0);
    // The failure says that no new frame came, yet the call still hands over the last one, the
    // same bytes the callback received.
    EXPECT_EQ(status, YR_ERR_FAILED);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), sink.lastFrame());
    // The buffer belongs to the caller, who releases it with free.
    std::free(buffer);
    YR_StopCapture(0);
}

// The balance evens the sums of the three colours over the whole frame: with the sensor's
// weak red, and this scene's blue below its green, it raises both gains until the frame's
// ratios lie within the bounds of type 7 (green to red 0.95 to 1.08, green to blue 0.95 to
// 1.05).
TEST(WhiteBalance, OneKeyBalanceRaisesTheWeakRedGain)
{
    outside::gige::SimulatedCamera::Settings settings = stillCamera("JX472DK");
    // Weakens red to 0.6 of its level, which gives the balance something to correct.
    settings.colourCast[0] = 0.6;
    Bench bench(std::vector<outside::gige::SimulatedCamera::Settings>{settings});
    prepare(bench);
    ASSERT_EQ(YR_SetROI(976, 732, 640, 480, 0), YR_SUCCESS);
    // Capture has to run first, because the balance measures frames.
    ASSERT_EQ(YR_StartCapture(0), YR_SUCCESS);
    EXPECT_EQ(YR_AKeyWhiteBalance(0), YR_SUCCESS);
    YR_GainValue gains{};
    YR_GetGainValue(&gains, 0);
    EXPECT_GT(gains.r, gains.b) << "red is the weaker";
    // Blue must have been raised as well, though less than red.
    EXPECT_GT(gains.b, 8);
    int mode[2] = {};
    YR_GetPreviewSnapMode(mode, 0);
    EXPECT_EQ(mode[0], 1) << "white balance ends in preview";

    // A frame rendered after the gains reached the camera.
    bench.sync();
    uint32_t size = 0;
    uint8_t* frame = nullptr;
    int width = 0, height = 0;
    // The first frame may have been under way before the sync, so the second is the one measured.
    for (int taken = 0; taken < 2; ++taken)
        ASSERT_EQ(YR_GetFrameBuffer(&size, &frame, &width, &height, 0), YR_SUCCESS) << "frame " << taken;
    // Pixels are three bytes without padding, so i % 3 picks the colour. Each colour has the same
    // number of samples, so the ratio of two sums equals the ratio of their means.
    double sums[3] = {};  // blue, green, red
    for (uint32_t i = 0; i < size; ++i)
        sums[i % 3] += frame[i];
    std::free(frame);
    EXPECT_GE(sums[1] / sums[2], 0.95);
    EXPECT_LE(sums[1] / sums[2], 1.08) << "green to red";
    EXPECT_GE(sums[1] / sums[0], 0.95);
    EXPECT_LE(sums[1] / sums[0], 1.05) << "green to blue";

    // The ratios already lie within the bounds, so a second run must leave the gains exactly as
    // they are rather than drift by a step.
    EXPECT_EQ(YR_AKeyWhiteBalance(0), YR_SUCCESS);
    YR_GainValue again{};
    YR_GetGainValue(&again, 0);
    EXPECT_EQ(again.r, gains.r) << "a balanced camera keeps its gains";
    EXPECT_EQ(again.b, gains.b);
    YR_StopCapture(0);
}

// The refusal must come even though no capture was started: it depends on the camera being grey,
// not on missing frames.
TEST(WhiteBalance, GreyCamerasHaveNone)
{
    Bench bench("JX716DW");
    prepare(bench);
    EXPECT_EQ(YR_AKeyWhiteBalance(0), YR_ERR_NOT_SUPPORTED);
}

