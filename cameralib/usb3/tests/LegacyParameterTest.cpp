// Parameter functions of the legacy model against the logic device's journal: which
// operation each reaches with which values, the checks made first and the values kept.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <platform/MessageBox.h>
#include <platform/Registry.h>
#include <platform/Window.h>

#include "Usb3Library.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// Opens a simulated camera, calls the library's exported setters and getters on it, and compares
// return codes, read-back values and the arguments journalled per operation slot. A test calls
// open() first, since camera is null and id is 0 until then; last() then gives the newest
// arguments of a slot. Cases needing one call are rows of SetterCase run through a shared body,
// while the TEST_F bodies cover sequences in which a later call depends on state left by an
// earlier one. The closing test does without the fixture, because it looks at what initialisation
// itself sends.
class LegacyParameters : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros demand it, so the camera and its id come back through
    // members. The friendly name in config is the key that CameraInit opens by.
    void open(LegacyCameraConfig config = testCamera())
    {
        // Plugged before the list is read, so that the enumeration finds one device and CameraInit
        // can open it by name.
        camera = plugLegacyCamera("Sim", config);
        HalixDeviceInfo list[1]{};
        int count = 1;
        ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        ASSERT_EQ(library.Halix1_CameraInit(receiveFrame, config.friendlyName.c_str(), nullptr, &id), 1);
        // Drops what initialisation sent. Without this the checks that a slot was not called, or
        // was called once, would also count those entries.
        camera->clearJournal();
    }
    // The arguments of the last call of a slot, or nothing.
    std::vector<double> last(int slot) const
    {
        // No call and a call without arguments both give an empty list; use journalOf() where the
        // difference matters.
        const std::vector<JournalEntry> calls = camera->journalOf(slot);
        return calls.empty() ? std::vector<double>{} : calls.back().arguments;
    }

    // Members are destroyed in reverse order, so the fixture's share of the camera is released
    // before the library goes.
    Usb3Library library;
    std::shared_ptr<SimulatedLegacyCamera> camera;
    int id = 0;
};

using Values = std::vector<double>;

struct SetterCase {
    const char* name;
    // Takes the library and the id as parameters because the rows are built before any camera is
    // open.
    std::function<int(Usb3Library&, int)> call;
    int result;
    int slot;  // 0: the device is not called
    // Compared whole, in order and length, as the device received them after masking or clamping.
    // A trigger count of 300 keeps its low byte, 300 - 256 = 44; a region at row 5 with height 30
    // arrives as 4 and 28, both multiples of four.
    Values arguments;
};

// GoogleTest prints a row's name with this in its messages instead of the bytes of the struct. It
// has to stay in the namespace of SetterCase to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const SetterCase& c)
{
    return out << c.name;
}

class LegacySetters : public LegacyParameters, public ::testing::WithParamInterface<SetterCase> {};

// Each row gets a new fixture and a newly opened camera, so a value kept by one setter cannot
// reach the next row and the starting values listed below hold for every row.
TEST_P(LegacySetters, ReachTheirOperationWithTheirValues)
{
    const SetterCase& c = GetParam();
    open();
    EXPECT_EQ(c.call(library, id), c.result);
    // The journal need not be empty here: entries of the five listed slots are accepted, and an
    // entry of another slot fails the row.
    if (c.slot == 0) {
        for (const JournalEntry& entry : camera->journal())
            EXPECT_TRUE(entry.slot == 18 || entry.slot == 14 || entry.slot == 34 || entry.slot == 111 || entry.slot == 2)
                << "unexpected call of slot " << entry.slot;
        return;
    }
    // Looks at the newest call alone. If the operation was not reached, last() is empty and
    // differs from the row, since the rows with a slot all expect at least one value.
    EXPECT_EQ(last(c.slot), c.arguments);
}

// Values the simulated device starts with: gamma (1, 128), contrast (1, 128), saturation
// (1, 128), sharpness (0, 0) in [0, 100], AE (1, 126: the scene's mean level), anti-flicker
// (0, 50), black level (0, 0, 0, 0), gains in [0.5, 4], two colour matrices, two trigger modes.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacySetters,
    ::testing::Values(
        SetterCase{"GammaWithTheCachedState", [](auto& l, int id) { return l.Halix1_CameraSetGamma(id, 0x107); }, 1, 70, {1, 7}},
        SetterCase{"GammaStateWithTheCachedGamma", [](auto& l, int id) { return l.Halix1_CameraSetGammaState(id, 0); }, 1, 70, {0, 128}},
        SetterCase{"ContrastLowByteInRange", [](auto& l, int id) { return l.Halix1_CameraSetContrast(id, 0x100 + 5); }, 1, 72, {1, 5}},
        SetterCase{"SaturationState", [](auto& l, int id) { return l.Halix1_CameraSetColorEnhancement(id, 0); }, 1, 74, {0, 128}},
        SetterCase{"SharpnessOutOfRange", [](auto& l, int id) { return l.Halix1_CameraSetSharpness(id, 150); }, -4, 0, {}},
        SetterCase{"SharpnessThroughEdgeGain", [](auto& l, int id) { return l.Halix1_CameraSetEdgeGain(id, 40); }, 1, 80, {0, 40}},
        SetterCase{"EdgeEnhance", [](auto& l, int id) { return l.Halix1_CameraSetEdgeEnhance(id, 1); }, 1, 80, {1, 0}},
        SetterCase{"AeTargetClearsTheThirdValue", [](auto& l, int id) { return l.Halix1_CameraSetAeTarget(id, 90); }, 1, 27, {1, 90, 0}},
        SetterCase{"AeStateWithTheCachedTarget", [](auto& l, int id) { return l.Halix1_CameraSetAeState(id, 0); }, 1, 27, {0, 126, 0}},
        SetterCase{"LightFrequency", [](auto& l, int id) { return l.Halix1_CameraSetLightFrequency(id, 60); }, 1, 33, {0, 60}},
        SetterCase{"AntiFlicker", [](auto& l, int id) { return l.Halix1_CameraSetAntiFlick(id, 1); }, 1, 33, {1, 50}},
        SetterCase{"BlackLevelStateWithLevelsAndMaximum", [](auto& l, int id) { return l.Halix1_CameraSetBlackLevelState(id, 1); }, 1, 78, {1, 0, 0, 0, 4095}},
        SetterCase{"BlackLevel", [](auto& l, int id) { return l.Halix1_CameraSetBlackLevel(id, 4, 5, 6, 255); }, 1, 78, {0, 4, 5, 6, 255}},
        SetterCase{"GainOutOfItsRange", [](auto& l, int id) { return l.Halix1_CameraSetGain(id, 5.0f, 1.0f, 1.0f); }, -4, 0, {}},
        SetterCase{"Gain", [](auto& l, int id) { return l.Halix1_CameraSetGain(id, 2.0f, 1.0f, 0.5f); }, 1, 76, {1, 2, 1, 0.5}},
        SetterCase{"AnalogGainWhileAutomaticExposureOwnsIt", [](auto& l, int id) { return l.Halix1_CameraSetAnalogGain(id, 2.0f); }, -2, 0, {}},
        SetterCase{"MirrorHorizontal", [](auto& l, int id) { return l.Halix1_CameraSetMirror(id, 0, 1); }, 1, 58, {1}},
        SetterCase{"MirrorVertical", [](auto& l, int id) { return l.Halix1_CameraSetMirror(id, 1, 1); }, 1, 60, {1}},
        SetterCase{"MirrorOfNoDirection", [](auto& l, int id) { return l.Halix1_CameraSetMirror(id, 2, 1); }, -4, 0, {}},
        SetterCase{"RgbMatrixBeyondTheList", [](auto& l, int id) { return l.Halix1_CameraSetRgbMatrixSel(id, 2); }, -4, 0, {}},
        SetterCase{"RgbMatrix", [](auto& l, int id) { return l.Halix1_CameraSetRgbMatrixSel(id, 1); }, 1, 23, {1}},
        SetterCase{"SnapModeEqualToTheCount", [](auto& l, int id) { return l.Halix1_CameraSetSnapMode(id, 2); }, 1, 19, {2}},
        SetterCase{"SnapModeBeyondTheCount", [](auto& l, int id) { return l.Halix1_CameraSetSnapMode(id, 3); }, -4, 0, {}},
        SetterCase{"TriggerCountLowByte", [](auto& l, int id) { return l.Halix1_CameraSetTriggerCount(id, 300); }, 1, 49, {1, 0, 44}},
        SetterCase{"TriggerSelectionOffTheTableTakesTheDefault", [](auto& l, int id) { return l.Halix1_CameraSetImageSizeSelForTrig(id, -1); }, 1, 39, {0}},
        SetterCase{"AeWindowExUsesLowSixteenBits", [](auto& l, int id) { return l.Halix1_CameraSetAEWindowEx(id, 0x10005, 2, 16, 8); }, 1, 31, {5, 2, 16, 8}},
        SetterCase{"RegionIsAlignedBeforeClamping", [](auto& l, int id) { return l.Halix1_CameraSetImageSize(id, 1, 3, 5, 41, 30, 0); }, 1, 35, {1, 0, 4, 40, 28}},
        SetterCase{"RegionBeyondTheRightEdgeTakesTheFullWidth", [](auto& l, int id) { return l.Halix1_CameraSetImageSize(id, 1, 8, 0, 100, 24, 0); }, 1, 35, {1, 0, 0, 64, 24}},
        SetterCase{"CaptureRegionIsOnlyKept", [](auto& l, int id) { return l.Halix1_CameraSetImageSize(id, 0, 8, 8, 16, 16, 1); }, 1, 0, {}},
        SetterCase{"ColourMatrixIsTransposed", [](auto& l, int id) {
                       // Nine different values, so that a wrong order shows: m[1], which is 2,
                       // must arrive at position 3, and m[3], which is 4, at position 1.
                       float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
                       return l.Halix1_CameraApplyColorMatrix(id, m);
                   }, 1, 88, {1, 4, 7, 2, 5, 8, 3, 6, 9}},
        SetterCase{"GpioOutput", [](auto& l, int id) { return l.Halix1_CameraSetUserGPIOOut(id, 5); }, 1, 111, {81, 0, 1, 5}},
        SetterCase{"AeModeAsOneByte", [](auto& l, int id) { return l.Halix1_CameraSetAeMode(id, 0x102); }, 1, 111, {114, 0, 1, 2}},
        SetterCase{"DeadPixelWriteFlagFromTheIni", [](auto& l, int id) { return l.Halix1_CameraCreateDefectCorrectionInfo(id); }, 1, 85, {0}},
        SetterCase{"SettingPageOfNoKind", [](auto& l, int id) {
                       // A real window handle, so that the refusal is about the kind 2; the next
                       // row takes kind 0 and leaves the parent out.
                       platform::MessageSink parent;
                       return l.Halix1_CameraShowSettingPage(id, parent.handle(), 2);
                   }, -4, 0, {}},
        SetterCase{"SettingPageWithoutParent", [](auto& l, int id) { return l.Halix1_CameraShowSettingPage(id, nullptr, 0); }, -4, 0, {}},
        SetterCase{"GigeDestinationIsNotSent", [](auto& l, int id) {
                       int address[4] = {10, 0, 0, 1};
                       return l.Halix1_CameraSetGigeFrameDestIP(id, address);
                   }, -4, 0, {}},
        SetterCase{"SerialNumberWriteOnlyAtLevelTwo", [](auto& l, int id) {
                       char data[4] = {};
                       return l.Halix1_CameraWriteSN(id, 1, data, 4, nullptr);
                   }, -4, 0, {}},
        SetterCase{"SerialNumberWrite", [](auto& l, int id) {
                       // The journal holds the level and the length, 2 and 4; the bytes written
                       // are not among the arguments.
                       char data[4] = {};
                       int put = 0;
                       return l.Halix1_CameraWriteSN(id, 2, data, 4, &put);
                   }, 1, 5, {2, 4}},
        SetterCase{"SerialNumberReadOfANegativeLevel", [](auto& l, int id) {
                       char data[4] = {};
                       return l.Halix1_CameraReadSN(id, -1, data, 4, nullptr);
                   }, -4, 0, {}}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST_F(LegacyParameters, AnalogGainIsCheckedWhenAutomaticExposureLeavesItFree)
{
    open();
    // Straight after open() a valid analog gain is refused with -2, as the table shows. Mode 1
    // lifts that, so the calls below get as far as the range check.
    ASSERT_EQ(library.Halix1_CameraSetAeMode(id, 1), 1);
    // The -4 instead of -2 tells that the value was refused, not the mode.
    EXPECT_EQ(library.Halix1_CameraSetAnalogGain(id, 9.0f), -4);
    EXPECT_EQ(library.Halix1_CameraSetAnalogGain(id, 2.0f), 1);
    EXPECT_EQ(last(29), Values{2.0});
    int mode = 0;
    EXPECT_EQ(library.Halix1_CameraGetAeMode(id, &mode), 1);
    EXPECT_EQ(mode, 1);
}

TEST_F(LegacyParameters, NoiseReductionPairsAndTheDevicesAnswer)
{
    open();
    EXPECT_EQ(library.Halix1_CameraSet3DNoiseReduction(id, 5), 1);
    EXPECT_EQ(library.Halix1_CameraSet3DNoiseReductionState(id, 1), 1);
    // The last two values are state and level: the state setter sent its own 1 together with the 5
    // set by the call before. Neither setter may reset the other's half.
    EXPECT_EQ(last(111), (Values{98, 0, 1, 1, 5}));
    int level = 0, state = 0;
    EXPECT_EQ(library.Halix1_CameraGet3DNoiseReduction(id, &level), 1);
    EXPECT_EQ(library.Halix1_CameraGet3DNoiseReductionState(id, &state), 1);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(state, 1);
    // The forced answer stays until it is replaced, so it meets both the setter and the getter
    // below. The getter failing too shows that it asks the device.
    camera->failSlot(111, -2);
    EXPECT_EQ(library.Halix1_CameraSet3DNoiseReduction(id, 6), -2) << "the device's refusal is reported";
    EXPECT_EQ(library.Halix1_CameraGet3DNoiseReduction(id, &level), -2);
    // Puts success back for slot 111.
    camera->failSlot(111, 1);

    // 11 is refused before 7 is accepted; the state call then has to carry the 7 along, as the
    // pair {1, 7} in slot 82 shows.
    EXPECT_EQ(library.Halix1_CameraSetNoiseReduction(id, 11), -4);
    EXPECT_EQ(library.Halix1_CameraSetNoiseReduction(id, 7), 1);
    EXPECT_EQ(library.Halix1_CameraSetNoiseReductionState(id, 1), 1);
    EXPECT_EQ(last(82), (Values{1, 7}));
}

TEST_F(LegacyParameters, FrameCountersRotationAndInterpolation)
{
    open();
    // The three results are sums of these counters: 10 as it is, 10 + 2 + 3 = 15, and 2 + 3 = 5.
    // Different inputs keep a mixed-up order from passing.
    camera->setFrameCounters(10, 2, 3);
    int counts[3] = {};
    ASSERT_EQ(library.Halix1_CameraGetFrameCount(id, counts), 1);
    EXPECT_EQ(counts[0], 10);
    EXPECT_EQ(counts[1], 15);
    EXPECT_EQ(counts[2], 5);
    EXPECT_EQ(library.Halix1_CameraGetFrameCount(id, nullptr), -4);

    ASSERT_EQ(library.Halix1_CameraSetRotation(id, 2), 1);
    int rotation = 0;
    ASSERT_EQ(library.Halix1_CameraGetRotation(id, &rotation), 1);
    EXPECT_EQ(rotation, 2);

    // Setter and getter have different names but work on the same value.
    ASSERT_EQ(library.Halix1_CameraSetBayertoRGBType(id, 3), 1);
    int type = 0;
    ASSERT_EQ(library.Halix1_CameraGetInterpolationType(id, &type), 1);
    EXPECT_EQ(type, 3);
    // Starts at a value that is not the expected answer, so a getter that returns 1 without
    // writing would fail the next check.
    int selection = -7;
    EXPECT_EQ(library.Halix1_CameraGetRgbMatrixSel(id, &selection), 1);
    EXPECT_EQ(selection, 0);
}

TEST_F(LegacyParameters, WindowsFollowTheRotation)
{
    LegacyCameraConfig config = testCamera();
    // Width and height differ so that using the wrong side shows in the mirrored coordinate: at
    // rotation 1 it would be 1000 - 110 = 890 instead of 690.
    config.maxWidth = 1000;
    config.maxHeight = 800;
    config.resolutions = {{1000, 800, 0, 0, "1000x800"}};
    open(config);
    ASSERT_EQ(library.Halix1_CameraSetRotation(id, 1), 1);
    ASSERT_EQ(library.Halix1_CameraSetAEWindowEx(id, 10, 20, 100, 50), 1);
    // At rotation 1 the window's row 20 becomes the column, and the new row counts from the far
    // edge: 800 - 10 - 100 = 690. The size 100 x 50 is swapped to 50 x 100.
    EXPECT_EQ(last(31), (Values{20, 690, 50, 100}));
    ASSERT_EQ(library.Halix1_CameraSetRotation(id, 2), 1);
    ASSERT_EQ(library.Halix1_CameraSetWBWindowEx(id, 10, 20, 100, 50), 1);
    // Rotation 2 mirrors the other axis: the column is 1000 - 20 - 50 = 930 and the row is the old
    // column 10, with the size swapped again.
    EXPECT_EQ(last(68), (Values{930, 10, 50, 100}));
}

TEST_F(LegacyParameters, FrameSpeedOfAStoppedCameraLeavesItsVideoStopped)
{
    open();
    ASSERT_EQ(library.Halix1_CameraSetFrameSpeed(id, 2), 1);
    // Braces around one number make a list holding that number, whereas Values(2) would be two
    // zeros.
    EXPECT_EQ(last(21), Values{2});
    // Slot 97 starts the video. This camera has not been played, so changing its speed must not
    // set it running.
    EXPECT_TRUE(camera->journalOf(97).empty());
    int speed = 0;
    EXPECT_EQ(library.Halix1_CameraGetFrameSpeed(id, &speed), 1);
    EXPECT_EQ(speed, 2);
}

TEST_F(LegacyParameters, DeviceRequestsPassValuesAndRecords)
{
    open();
    int value = 0;
    EXPECT_EQ(library.Halix1_CameraGetUserGPIOIn(id, nullptr), -4);
    ASSERT_EQ(library.Halix1_CameraSetUserGPIOOut(id, 9), 1);
    ASSERT_EQ(library.Halix1_CameraGetUserGPIOOut(id, &value), 1);
    EXPECT_EQ(value, 9);

    // Six bytes take in the terminating zero, which the string comparison after the read relies
    // on.
    const char written[6] = "hello";
    char read[6] = {};
    ASSERT_EQ(library.Halix1_CameraWriteUserData(id, 0x20, const_cast<char*>(written), 6), 1);
    ASSERT_EQ(library.Halix1_CameraReadUserData(id, 0x20, read, 6), 1);
    EXPECT_STREQ(read, "hello");
    EXPECT_EQ(library.Halix1_CameraReadUserData(id, 0x20, nullptr, 6), -4);

    float first = 0, second = 0, third = 0;
    ASSERT_EQ(library.Halix1_CameraSetColorCorrection(id, 0.5f, 0.25f, 2.0f), 1);
    ASSERT_EQ(library.Halix1_CameraGetColorCorrection(id, &first, &second, &third), 1);
    // Exact comparison works because 0.5 and 2 have exact binary forms.
    EXPECT_EQ(first, 0.5f);
    EXPECT_EQ(third, 2.0f);

    uint8_t tables[3][256];
    // Fills the tables with 1, 2 and 3, so that a value read back tells which table it came from.
    for (int t = 0; t < 3; ++t)
        std::fill(tables[t], tables[t] + 256, static_cast<uint8_t>(t + 1));
    // Setting the GPIO output above went through slot 111 as well, and the count below must cover
    // the table call alone.
    camera->clearJournal();
    // The tables are sent one after another with the pointer checked on the way, so a failed call
    // can leave the first table already changed.
    EXPECT_EQ(library.Halix1_CameraSetRgbMappingLut(id, tables[0], nullptr, tables[2]), -4);
    EXPECT_EQ(camera->journalOf(111).size(), 1u) << "the first table was set, then the missing second stopped it";
    ASSERT_EQ(library.Halix1_CameraSetRgbMappingLut(id, tables[0], tables[1], tables[2]), 1);
    uint8_t second256[256] = {};
    ASSERT_EQ(library.Halix1_CameraControl(id, 111, 1, second256), 1);
    // Index 1 gives the second table, filled with 2.
    EXPECT_EQ(second256[100], 2);
    EXPECT_EQ(library.Halix1_CameraControl(id, 111, 1, nullptr), -4);

    int address[4] = {};
    ASSERT_EQ(library.Halix1_CameraGetGigeFrameDestIP(id, address), 1);
    EXPECT_EQ(address[0], 192);
    // An unknown id gives -3, although the same call on an open camera gives -4: the id is looked
    // up before the request is turned down.
    EXPECT_EQ(library.Halix1_CameraSetGigeFrameDestIP(99, address), -3);
}

TEST_F(LegacyParameters, ParameterTeamsKeepTheCaptureGeometryInTheRegistry)
{
    // The "(1)" in the friendly name does not appear in the registry path opened below, which uses
    // "USB3 Camera@0".
    open(testCamera("USB3 Camera(1)@0"));
    // The last argument 1 selects the capture size, which is the one saved to the registry; entry
    // 2 of the simulated list is 16 wide.
    ASSERT_EQ(library.Halix1_CameraSetImageSizeSel(id, 2, 1), 1);
    ASSERT_EQ(library.Halix1_CameraSaveParameter(id, 2), 1);
    EXPECT_EQ(last(104), Values{2});
    platform::RegistryKey key;
    ASSERT_EQ(key.open(platform::RegistryRoot::CurrentUser, "Software\\USB3 Camera@0\\setupc"), platform::RegistryResult::Ok);
    uint32_t width = 0, selection = 0;
    key.readDword("SDKCapWidth", width);
    key.readDword("SDKCapSizeSel", selection);
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(selection, 2u);

    ASSERT_EQ(library.Halix1_CameraReadParameter(id, 7), 1);
    // The team number goes to the device as the first argument and, after success, is what
    // GetCurrentParameterTeam reports.
    EXPECT_EQ(last(95), (Values{7, 36}));
    int team = 0;
    ASSERT_EQ(library.Halix1_CameraGetCurrentParameterTeam(id, &team), 1);
    EXPECT_EQ(team, 7);

    ASSERT_EQ(library.Halix1_CameraReadParameter(id, 2), 1);
    int captureSelection = 0;
    ASSERT_EQ(library.Halix1_CameraGetImageSizeSel(id, &captureSelection, 1), 1);
    EXPECT_EQ(captureSelection, 2);
    // Defaults are loaded through the same operation with 255 in place of a team number, and the
    // capture selection falls back from 2 to 0.
    ASSERT_EQ(library.Halix1_CameraLoadDefaultParameter(id), 1);
    EXPECT_EQ(last(95), (Values{255, 36}));
    ASSERT_EQ(library.Halix1_CameraGetImageSizeSel(id, &captureSelection, 1), 1);
    EXPECT_EQ(captureSelection, 0);

    camera->failSlot(95, -8);
    EXPECT_EQ(library.Halix1_CameraReadParameter(id, 1), -8);
}

TEST_F(LegacyParameters, ParameterFilesAreNamedToTheDriver)
{
    open();
    ASSERT_EQ(library.Halix1_CameraLoadParameterFromIni(id), 1);
    EXPECT_EQ(camera->iniPath(), library.folder() + "/USB3 Camera@0.ini");
    // Loading from the ini sends the device the same arguments as loading the defaults, so what
    // sets it apart is the path checked above.
    EXPECT_EQ(last(95), (Values{255, 36}));
    ASSERT_EQ(library.Halix1_CameraSaveParameterToIni(id), 1);
    EXPECT_EQ(camera->journalOf(108).size(), 1u);
    EXPECT_EQ(library.Halix1_CameraLoadParameterFromIniEx(id, "/no/such/file.ini"), -4);
    EXPECT_EQ(library.Halix1_CameraSaveParameterToIniEx(id, nullptr), -4);

    camera->failSlot(95, -6);
    // Has to exist before the failing call, so that the message box is captured. The text is
    // compared exactly, with its trailing space.
    platform::MessageBoxCapture boxes;
    EXPECT_EQ(library.Halix1_CameraLoadParameterFromIni(id), -6);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"DedAziz Error load from ini "});
}

TEST(LegacyTestValue, TestOpenSendsItsValueBeforeTheCameraIsInitialised)
{
    Usb3Library library;
    auto camera = plugLegacyCamera("Sim", testCamera());
    HalixDeviceInfo list[1]{};
    int count = 1;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    int id = 0;
    ASSERT_EQ(library.Halix1_CameraInit_test(receiveFrame, "USB3 Camera@0", nullptr, &id, 1234), 1);
    const std::vector<JournalEntry> calls = camera->journal();
    // Stops the test here if nothing was journalled, as front() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    // Checks the first entry, not the newest, because the order is the point: the request with
    // 1234 must come ahead of all that initialisation sends.
    EXPECT_EQ(calls.front().slot, 111);
    EXPECT_EQ(calls.front().arguments, (Values{130, 1234, 0}));
}

}  // namespace
