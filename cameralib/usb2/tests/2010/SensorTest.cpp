// What the library tells the camera: the sensor start, setters, parameter teams, the
// camera's EEPROM.

#include "Client2010.h"

#include <platform/Registry.h>

#include <algorithm>

namespace tqvorere2010::testing {
namespace {

using outside::usb2::SensorWrite;

// The client is a member, so it is constructed before SetUp plugs the camera in and lives until
// the test ends. No test starts with an initialised library, which lets some of them check the -1
// answers first.
class Sensor : public Camera2010Test {
protected:
    void SetUp() override { plug(kSorbat, 0, 30.0); }

    Client library{TQVORERE_ZATH_PATH};
};

// Builds an entry in the form requestTrace returns, so expected requests can be compared directly.
std::vector<std::uint16_t> request(std::uint16_t code, std::uint16_t value, std::uint16_t index)
{
    return {code, value, index};
}

// Runs a whole start and release for each mode. The register programme is compared at its
// beginning and at one entry that depends on the mode, and the vendor requests by their relative
// order.
TEST_F(Sensor, TheStartWritesTheModesProgrammeThenSpeedModeStreamAndDataWidth)
{
    const struct {
        int mode;
        std::uint32_t register24;
        std::uint32_t readout;
    } cases[] = {{0, 11853836, 0x200000}, {3, 12705804, 0x400011}};
    for (const auto& c : cases) {
        // Without this the second case would find the writes of the first at the front of the
        // trace.
        camera->clearRegisterTrace();
        ASSERT_EQ(library.CameraInit(nullptr, c.mode, nullptr, window.handle()), 1);
        const std::vector<SensorWrite> writes = camera->registerTrace();
        ASSERT_GE(writes.size(), 294u);
        const std::vector<SensorWrite> first(writes.begin(), writes.begin() + 6);
        EXPECT_EQ(first, (std::vector<SensorWrite>{{127, 0}, {16, 1}, {0, 4}, {127, 1}, {0, 0x5403C}, {1, 0x2A00B}}));
        // The search ends after 294 writes, so a later write to register 24 cannot stand in for
        // the programme's own entry.
        EXPECT_NE(std::find(writes.begin(), writes.begin() + 294, SensorWrite{24, c.register24}), writes.begin() + 294);
        EXPECT_EQ(camera->registerValue(27), c.readout) << "mode " << c.mode;
        EXPECT_EQ(camera->readoutMode(), c.mode);
        const auto requests = camera->requestTrace();
        const std::vector<std::vector<std::uint16_t>> expected = {
            request(13, 0, 0), request(10, 0, 0), request(23, 0, 0), request(1, 3, 15), request(10, 2, 0)};
        // Each search starts where the last match was found, so the five requests must appear in
        // this order while others may lie between them. Once one is missing, the position stays at
        // the end and the rest fail too.
        auto at = requests.begin();
        for (const auto& wanted : expected) {
            at = std::find(at, requests.end(), wanted);
            EXPECT_NE(at, requests.end()) << "request " << wanted[0] << " in mode " << c.mode;
        }
        EXPECT_TRUE(camera->isStreaming());
        EXPECT_EQ(library.CameraUnInit(), 1);
        EXPECT_EQ(camera->registerValue(0), 3u) << "released to standby";
        EXPECT_FALSE(camera->isStreaming());
    }
}

// Mode 0 allows 343 rows at most, so a request for 5000 is accepted but shortened, and the caller
// learns the real value from the getter.
TEST_F(Sensor, ExposureIsClampedToTheModeAndWrittenOnlyWhenItChanges)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraSetExposureTime(5000), 1);
    int rows = 0;
    library.CameraGetExposureTime(&rows);
    EXPECT_EQ(rows, 343);
    // Clearing here leaves the trace with nothing but the writes of the next two calls.
    camera->clearRegisterTrace();
    ASSERT_EQ(library.CameraSetExposureTime(100), 1);
    // Register 99 counts down from 344 rows in units of 4096, so a longer exposure gives a smaller
    // value: 100 rows become 244 * 4096 = 999424.
    EXPECT_EQ(camera->registerTrace(), (std::vector<SensorWrite>{{99, (344 - 100) * 4096}}));
    ASSERT_EQ(library.CameraSetExposureTime(100), 1);
    EXPECT_EQ(camera->registerTrace().size(), 1u) << "an unchanged exposure is not written again";
    library.CameraUnInit();
}

TEST_F(Sensor, RowTimeByModeAndSpeed)
{
    // Each speed step halves the row time, and the division truncates: 482, 241, then 120 for
    // 120.5.
    const struct {
        int mode;
        int speed;
        int rowTime;
    } cases[] = {{1, 0, 482}, {1, 1, 241}, {1, 2, 120}, {0, 0, 1007}, {3, 0, 1034}};
    int rowTime = 0;
    EXPECT_EQ(library.CameraGetRowTime(&rowTime), -1) << "no camera";
    for (const auto& c : cases) {
        // The mode is fixed at initialisation, so each case initialises and releases the library
        // again.
        ASSERT_EQ(library.CameraInit(nullptr, c.mode, nullptr, window.handle()), 1);
        ASSERT_EQ(library.CameraSetFrameSpeed(c.speed), 1);
        EXPECT_EQ(library.CameraGetRowTime(&rowTime), 1);
        EXPECT_EQ(rowTime, c.rowTime) << "mode " << c.mode << " speed " << c.speed;
        EXPECT_EQ(camera->frameSpeed(), c.speed);
        library.CameraUnInit();
    }
}

TEST_F(Sensor, FastestSpeedAndSixteenBitDataExcludeEachOther)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraSetDataWide(1), 1);
    EXPECT_TRUE(camera->sixteenBitData());
    // The refusal must come before anything reaches the camera, whose speed is therefore still 0
    // on the next line.
    EXPECT_EQ(library.CameraSetFrameSpeed(2), -4);
    EXPECT_EQ(camera->frameSpeed(), 0);
    // With the data back at eight bits the same speed is accepted, and from then on it is the wide
    // data that is refused.
    ASSERT_EQ(library.CameraSetDataWide(0), 1);
    ASSERT_EQ(library.CameraSetFrameSpeed(2), 1);
    EXPECT_EQ(library.CameraSetDataWide(1), -4);
    // Starts at 1 so that the 0 read back must come from the library.
    int wide = 1;
    EXPECT_EQ(library.CameraGetDataWide(&wide), 1);
    EXPECT_EQ(wide, 0);
    // A mirror direction of 2 gets the same -4 as the excluded combinations.
    EXPECT_EQ(library.CameraSetMirror(2, 1), -4);
    library.CameraUnInit();
    EXPECT_EQ(library.CameraGetDataWide(&wide), -1) << "no camera";
}

TEST_F(Sensor, TeamValuesAreClampedOrKeptAndOutOfRangeTeamsAreTeamZero)
{
    // The team has to be in the registry before CameraInit, which reads it and applies it to the
    // camera.
    writeTeamValue("Sorbat", "setupa", "Analog Gain", 5000);
    {
        // The inner scope ends this key object before the library opens the same team.
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::RegistryRoot::CurrentUser, "Software\\Korrin\\Sorbat\\setupa"), platform::RegistryResult::Ok);
        key.writeString("ExposureTarget", "150");
    }
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    std::uint16_t gain = 0;
    library.CameraGetAnalogGain(&gain);
    // 5000 is cut to 1023, and the register check below shows that the camera got the clamped
    // value too.
    EXPECT_EQ(gain, 1023);
    EXPECT_EQ(camera->registerValue(1), 1023u);
    std::uint8_t target = 0;
    library.CameraGetAeTarget(&target);
    // The stored 150 does not get through, and the target reads back as 100.
    EXPECT_EQ(target, 100);

    ASSERT_EQ(library.CameraSaveParameter(5), 1);
    // The 9 here and in stored below is a value neither read may leave behind, so a call that
    // wrote nothing would be noticed.
    std::uint8_t team = 9;
    library.CameraGetCurrentParameterTeam(&team);
    EXPECT_EQ(team, 0);
    platform::RegistryKey key;
    ASSERT_EQ(key.open(platform::RegistryRoot::CurrentUser, "Software\\Korrin\\Sorbat\\setupa"), platform::RegistryResult::Ok);
    std::uint32_t stored = 9;
    EXPECT_EQ(key.readDword("ParTeam Team", stored), platform::RegistryResult::Ok);
    EXPECT_EQ(stored, 0u) << "a team saved as 5 lands in team 0 and must be found there again";
    library.CameraUnInit();
}

TEST_F(Sensor, SerialNumberMovesWholeWordsAndNothingBeyondTheCallersBytes)
{
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    char longSerial[34] = {};
    // Lengths of 33 and 0 are both refused with 0; the buffer has 34 bytes, so even the longer one
    // stays within it.
    EXPECT_EQ(library.CameraWriteSN(longSerial, 33), 0);
    EXPECT_EQ(library.CameraWriteSN(longSerial, 0), 0);
    const char serial[3] = {'A', 'B', 'C'};
    ASSERT_EQ(library.CameraWriteSN(serial, 3), 1);
    // The first character goes into the high byte of a word and the next word lies two addresses
    // on, so "AB" is 0x4142 and the lone "C" is 0x4300.
    EXPECT_EQ(camera->eepromWord(0x2400), 0x4142);
    EXPECT_EQ(camera->eepromWord(0x2402), 0x4300) << "the odd byte's partner is zero";
    // The fourth byte is a guard. Three bytes are asked for although the EEPROM is read in words,
    // so the z must survive.
    char buffer[4] = {'w', 'x', 'y', 'z'};
    ASSERT_EQ(library.CameraReadSN(buffer, 3), 1);
    EXPECT_EQ(std::string(buffer, 4), "ABCz");
    library.CameraUnInit();
    EXPECT_EQ(library.CameraReadSN(buffer, 3), -1) << "no camera";
}

TEST_F(Sensor, DetectedDeadPixelsAreStoredAsTheTableOfTheMode)
{
    // With automatic exposure off, the exposure and gain stay put while the hot pixels are being
    // looked for.
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    outside::usb2::Scene scene;
    // The pixels are listed out of order on purpose; the table must hold them by row: 50, 120,
    // 200.
    scene.hotPixels = {{2000, 200}, {100, 50}, {1001, 120}};
    camera->setScene(scene);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    // Correction is switched on before streaming starts, so the first frames already go through
    // the detection.
    ASSERT_EQ(library.CameraEnableDeadPixelCorrection(), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 2));
    library.CameraStop();
    EXPECT_EQ(camera->eepromWord(0x24C0), 0xAA22);
    EXPECT_EQ(camera->eepromWord(0x24C4), 0x0000);
    // This word holds the number of entries that follow from 0x2500.
    EXPECT_EQ(camera->eepromWord(0x24C6), 3);
    // Each entry is two words, x and then y. The second pixel's y, for example, is word 3 at
    // address 0x2506.
    const std::uint16_t entries[] = {100, 50, 1001, 120, 2000, 200};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(camera->eepromWord(static_cast<std::uint16_t>(0x2500 + 2 * i)), entries[i]) << "word " << i;
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Write OK! Pixel: 3"});
    library.CameraUnInit();
}

// Tables exist for modes 0 to 3; a larger mode number would address another mode's entries.
TEST_F(Sensor, ModesWithoutATableStoreNoDeadPixels)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    outside::usb2::Scene scene;
    scene.hotPixels = {{100, 50}};
    camera->setScene(scene);
    // 0x2500 is where the test above finds the table of mode 0, so a marker here shows whether
    // mode 15 wrote into it.
    camera->setEepromWord(0x2500, 0x1234);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 15, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraEnableDeadPixelCorrection(), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 2));
    library.CameraStop();
    EXPECT_EQ(camera->eepromWord(0x2500), 0x1234);
    // The table header stays unwritten as well, where a stored table would have put 0xAA22.
    EXPECT_EQ(camera->eepromWord(0x24C0), 0xFFFF);
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

// Target 100 and a frame far too bright: the brightness counts as 255, the step is 80, and
// the gain comes down to its minimum before the exposure moves.
TEST_F(Sensor, AutoExposureLowersTheGainFirstThenTheExposure)
{
    outside::usb2::Scene scene;
    scene.brightness = 100.0;
    camera->setScene(scene);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    // The start programme also writes to address 1, and those writes must not be counted as gains.
    camera->clearRegisterTrace();
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_EQ(library.CameraSetAeState(1), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 5));
    library.CameraStop();
    std::vector<std::uint32_t> gains;
    std::size_t firstExposure = 0;
    std::uint32_t exposure = 0;
    for (const SensorWrite& write : camera->registerTrace()) {
        if (write.address == 1) gains.push_back(write.value);
        // An exposure of 0 means none seen yet, so just the first write to register 99 is kept,
        // with the number of gain writes that came before it.
        if (write.address == 99 && exposure == 0) {
            firstExposure = gains.size();
            exposure = write.value;
        }
    }
    ASSERT_GE(gains.size(), 3u);
    // From 256 one step of 80 leads to 176; the next would give 96 and stops at the minimum of
    // 160.
    EXPECT_EQ(std::vector<std::uint32_t>(gains.begin(), gains.begin() + 3), (std::vector<std::uint32_t>{256, 176, 160}));
    EXPECT_EQ(firstExposure, 3u) << "the exposure moves only once the gain is at its minimum";
    // The first exposure step is 80 rows as well, from the mode's longest, 343, down to 263.
    EXPECT_EQ(exposure, (344u - 263u) * 4096u);
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

TEST_F(Sensor, RestartRunsTheStartProgrammeAgainAndStreamingGoesOn)
{
    const auto restart = library.bind<CameraSetIntFn>("CameraRestartLongExposure");
    EXPECT_EQ(restart(1), -1) << "no camera";
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 0, nullptr, window.handle()), 1);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    camera->clearRegisterTrace();
    EXPECT_EQ(restart(1), 1);
    // The restart's first request differs from those of a normal start, while the register
    // programme that follows begins with the same four writes.
    EXPECT_EQ(camera->requestTrace().front(), request(10, 3, 0));
    const std::vector<SensorWrite> writes = camera->registerTrace();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(std::vector<SensorWrite>(writes.begin(), writes.begin() + 4),
              (std::vector<SensorWrite>{{127, 0}, {16, 1}, {0, 4}, {127, 1}}));
    // The target is one more than the count at this moment, so frames delivered before the restart
    // cannot satisfy it.
    EXPECT_TRUE(recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 1)) << "streaming goes on";
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(Sensor, ReadingATeamAppliesItsDataWidthAndFrameSpeedToTheCamera)
{
    // Team 1 is kept under setupb. CameraInit starts from team 0, so the eight-bit check before
    // CameraReadParameter proves that the change comes from reading the team. Speed 1 is used
    // because speed 2 would be refused with wide data.
    writeTeamValue("Sorbat", "setupb", "Data Width", 1);
    writeTeamValue("Sorbat", "setupb", "Frame Speed", 1);
    ASSERT_EQ(library.CameraInit(nullptr, 0, nullptr, window.handle()), 1);
    EXPECT_FALSE(camera->sixteenBitData());
    ASSERT_EQ(library.CameraReadParameter(1), 1);
    int wide = 0;
    library.CameraGetDataWide(&wide);
    EXPECT_EQ(wide, 1);
    EXPECT_TRUE(camera->sixteenBitData());
    EXPECT_EQ(camera->frameSpeed(), 1);
    std::uint8_t team = 0;
    library.CameraGetCurrentParameterTeam(&team);
    EXPECT_EQ(team, 1);
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing

namespace tqvorere2010::testing {
namespace {

// A scene whose red reaches the sensor at half strength: one white-balance request about
// doubles the red gain over the window (the 8-bit steps truncate dark red samples a little
// more than green ones) and leaves green and blue at 1.0. The window lies on the grey ramp,
// which the camera reads out before the colour patches.
TEST_F(Sensor, WhiteBalanceRequestSetsTheGainsFromTheNextColourFrame)
{
    writeTeamValue("Sorbat", "setupa", "bAutoExposure", 0);
    // Automatic balance is switched off so that the gains can only come from the single request
    // below.
    writeTeamValue("Sorbat", "setupa", "bAutoWB", 0);
    outside::usb2::Scene scene;
    scene.brightness = 0.5;
    scene.redTint = 0.5;
    camera->setScene(scene);
    StageRecorder recorder(0, 0);
    ASSERT_EQ(library.CameraInit(&StageRecorder::callback, 2, nullptr, window.handle()), 1);
    // Contrast would push bright and dark values apart and distort the ratio of red to green.
    ASSERT_EQ(library.CameraSetContrast(0), 1);
    const auto setWindow = library.bind<CameraRectFn>("CameraSetWBWindow");
    ASSERT_EQ(setWindow(320, 120, 640, 240), 1);  // output rows 120 to 359 of 980
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_TRUE(recorder.waitForStage(kStageRgb, 1));
    ASSERT_EQ(library.CameraSetAWBState(1), 1);
    const auto getAwb = library.bind<CameraGetIntFn>("CameraGetAWBState");
    int pending = 1;
    // Each round waits for another colour frame before asking again. The limit of 200 turns a
    // request that is never cleared into a failed check instead of a hang.
    for (int wait = 0; wait < 200 && pending != 0; ++wait) {
        recorder.waitForStage(kStageRgb, recorder.count(kStageRgb) + 1);
        getAwb(&pending);
    }
    EXPECT_EQ(pending, 0) << "the request is cleared by the frame that used it";
    const auto getGain = library.bind<CameraGetGainFn>("CameraGetGain");
    int red = 0, green = 0, blue = 0;
    ASSERT_EQ(getGain(&red, &green, &blue), 1);
    EXPECT_EQ(green, 64);
    // Half-strength red would ideally need 64 * 2 = 128; the range leaves room for the truncation
    // described above.
    EXPECT_GT(red, 120);
    EXPECT_LT(red, 150);
    EXPECT_NEAR(blue, 64, 6);
    library.CameraStop();
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere2010::testing
