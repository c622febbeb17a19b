// Where the library meets a legacy logic driver, stated literally: the slot of every device
// operation the library calls, the request codes of the request operation, the interface
// version it accepts and the words it passes to the load-parameters operation. The numbers
// are written out here, not taken from the header the library and the simulated driver
// share, so that a wrong shared constant shows as a difference.

#include <gtest/gtest.h>

#include <cstddef>

#include <vantri/LogicDriver.h>

namespace {

// One row of the comparison: where the compiler places a member of the operations table against
// the number typed in by hand. The macro fills the first two fields from the header and the last
// from its argument, and a single loop compares them. The name serves only to label a failure.
struct LegacySlot {
    const char* operation;
    // Zero-based and counted in pointers, not bytes.
    size_t slot;      // where the shared header puts it
    // This has to stay a literal. Taking it from the header would compare the header with itself
    // and the row could not fail.
    size_t expected;  // where the driver puts it
};

// #field turns the member name into the label, and offsetof divided by the pointer size gives the
// slot. With 8-byte pointers getCapability lies at byte 16, and 16 / 8 = 2; with 4-byte pointers
// it lies at byte 8, and 8 / 4 = 2, so one table of numbers serves both. The division only yields
// a true slot while everything ahead of the member is pointer-sized. Renaming a member in the
// header stops this file from compiling.
#define VANTRI_LEGACY_SLOT(field, number) LegacySlot{#field, offsetof(TqcamLogicDeviceOps, field) / sizeof(void*), number}

// The numbers skip some slots, such as 0, 1, 12, 13, 48, 86 and 96. Those are not checked by name,
// but later rows still guard the room they take, because an offset depends on all that precedes
// it. If the header lost the member at slot 12, rows 2 to 11 would pass and each row from 14 on
// would be one too low. Two listed members that change places are caught as well. A changed
// parameter list is not, since only positions are compared.
const LegacySlot kLegacySlots[] = {
    VANTRI_LEGACY_SLOT(getCapability, 2), VANTRI_LEGACY_SLOT(getPropertyPageInfo, 3),
    VANTRI_LEGACY_SLOT(readSerialNumber, 4), VANTRI_LEGACY_SLOT(writeSerialNumber, 5),
    VANTRI_LEGACY_SLOT(getMediaTypeSel, 6), VANTRI_LEGACY_SLOT(setMediaTypeSel, 7),
    VANTRI_LEGACY_SLOT(getTransPackLen, 8), VANTRI_LEGACY_SLOT(setTransPackLen, 9),
    VANTRI_LEGACY_SLOT(getTimeStampUnit, 10), VANTRI_LEGACY_SLOT(setTimeStampUnit, 11),
    VANTRI_LEGACY_SLOT(getImageSizeSel, 14), VANTRI_LEGACY_SLOT(setImageSizeSel, 15),
    VANTRI_LEGACY_SLOT(getTriggerMode, 18), VANTRI_LEGACY_SLOT(setTriggerMode, 19),
    VANTRI_LEGACY_SLOT(getFrameSpeed, 20), VANTRI_LEGACY_SLOT(setFrameSpeed, 21),
    VANTRI_LEGACY_SLOT(getRgbMatrixSel, 22), VANTRI_LEGACY_SLOT(setRgbMatrixSel, 23),
    VANTRI_LEGACY_SLOT(getExposureTime, 24), VANTRI_LEGACY_SLOT(setExposureTime, 25),
    VANTRI_LEGACY_SLOT(getAe, 26), VANTRI_LEGACY_SLOT(setAe, 27),
    VANTRI_LEGACY_SLOT(getAnalogGain, 28), VANTRI_LEGACY_SLOT(setAnalogGain, 29),
    VANTRI_LEGACY_SLOT(getAeWindow, 30), VANTRI_LEGACY_SLOT(setAeWindow, 31),
    VANTRI_LEGACY_SLOT(getAntiFlicker, 32), VANTRI_LEGACY_SLOT(setAntiFlicker, 33),
    VANTRI_LEGACY_SLOT(getImageSize, 34), VANTRI_LEGACY_SLOT(setImageSize, 35),
    VANTRI_LEGACY_SLOT(getResolutionModeSelForTrig, 36), VANTRI_LEGACY_SLOT(setResolutionModeSelForTrig, 37),
    VANTRI_LEGACY_SLOT(getImageSizeSelForTrig, 38), VANTRI_LEGACY_SLOT(setImageSizeSelForTrig, 39),
    VANTRI_LEGACY_SLOT(getExposureSelForTrig, 40), VANTRI_LEGACY_SLOT(setExposureSelForTrig, 41),
    VANTRI_LEGACY_SLOT(getExposureTimeForTrig, 42), VANTRI_LEGACY_SLOT(setExposureTimeForTrig, 43),
    VANTRI_LEGACY_SLOT(getAnalogGainForTrig, 44), VANTRI_LEGACY_SLOT(setAnalogGainForTrig, 45),
    VANTRI_LEGACY_SLOT(getImageSizeForTrig, 46), VANTRI_LEGACY_SLOT(setImageSizeForTrig, 47),
    VANTRI_LEGACY_SLOT(setTriggerCount, 49), VANTRI_LEGACY_SLOT(setTriggerPulse, 50),
    VANTRI_LEGACY_SLOT(getTriggerPulse, 51), VANTRI_LEGACY_SLOT(setStrobePulse, 52),
    VANTRI_LEGACY_SLOT(getStrobePulse, 53), VANTRI_LEGACY_SLOT(softwareTrigger, 54),
    VANTRI_LEGACY_SLOT(oneShotWhiteBalance, 55), VANTRI_LEGACY_SLOT(oneShotBlackLevel, 56),
    VANTRI_LEGACY_SLOT(getMirrorHorizontal, 57), VANTRI_LEGACY_SLOT(setMirrorHorizontal, 58),
    VANTRI_LEGACY_SLOT(getMirrorVertical, 59), VANTRI_LEGACY_SLOT(setMirrorVertical, 60),
    VANTRI_LEGACY_SLOT(getInverse, 61), VANTRI_LEGACY_SLOT(setInverse, 62),
    VANTRI_LEGACY_SLOT(getMonochrome, 63), VANTRI_LEGACY_SLOT(setMonochrome, 64),
    VANTRI_LEGACY_SLOT(getAwbState, 65), VANTRI_LEGACY_SLOT(setAwbState, 66),
    VANTRI_LEGACY_SLOT(getWbWindow, 67), VANTRI_LEGACY_SLOT(setWbWindow, 68),
    VANTRI_LEGACY_SLOT(getGamma, 69), VANTRI_LEGACY_SLOT(setGamma, 70),
    VANTRI_LEGACY_SLOT(getContrast, 71), VANTRI_LEGACY_SLOT(setContrast, 72),
    VANTRI_LEGACY_SLOT(getSaturation, 73), VANTRI_LEGACY_SLOT(setSaturation, 74),
    VANTRI_LEGACY_SLOT(getColourGains, 75), VANTRI_LEGACY_SLOT(setColourGains, 76),
    VANTRI_LEGACY_SLOT(getBlackLevel, 77), VANTRI_LEGACY_SLOT(setBlackLevel, 78),
    VANTRI_LEGACY_SLOT(getSharpness, 79), VANTRI_LEGACY_SLOT(setSharpness, 80),
    VANTRI_LEGACY_SLOT(getNoiseReduction, 81), VANTRI_LEGACY_SLOT(setNoiseReduction, 82),
    VANTRI_LEGACY_SLOT(getDeadPixelCorrection, 83), VANTRI_LEGACY_SLOT(setDeadPixelCorrection, 84),
    VANTRI_LEGACY_SLOT(createDefectCorrectionInfo, 85), VANTRI_LEGACY_SLOT(applyColourMatrix, 88),
    VANTRI_LEGACY_SLOT(getRgbMapping, 89), VANTRI_LEGACY_SLOT(setRgbMapping, 90),
    VANTRI_LEGACY_SLOT(setImageProcessing, 91), VANTRI_LEGACY_SLOT(open, 92),
    VANTRI_LEGACY_SLOT(close, 93), VANTRI_LEGACY_SLOT(prepare, 94),
    VANTRI_LEGACY_SLOT(loadParameters, 95), VANTRI_LEGACY_SLOT(startVideo, 97),
    VANTRI_LEGACY_SLOT(stopVideo, 98), VANTRI_LEGACY_SLOT(getFrame, 99),
    VANTRI_LEGACY_SLOT(releaseFrame, 100), VANTRI_LEGACY_SLOT(saveParameters, 104),
    VANTRI_LEGACY_SLOT(saveParametersToIni, 108), VANTRI_LEGACY_SLOT(powerUp, 109),
    VANTRI_LEGACY_SLOT(powerDown, 110), VANTRI_LEGACY_SLOT(request, 111),
    VANTRI_LEGACY_SLOT(showSettingPage, 112),
};

#undef VANTRI_LEGACY_SLOT

// A caller reaches an operation by its position in the table, so a shifted member would call a
// different function without any compile error.
TEST(LegacyWire, EveryOperationSitsInTheSlotOfTheDriversTable)
{
    // EXPECT rather than ASSERT lets the loop report every wrong row. After a shift the first name
    // printed shows where it begins, as all the rows behind it fail too.
    for (const LegacySlot& s : kLegacySlots)
        EXPECT_EQ(s.slot, s.expected) << s.operation;
}

TEST(LegacyWire, RequestCodesVersionAndParameterWords)
{
    // The header's constant comes first, the literal second. Both are held as plain int, so
    // nothing of the constant's name survives into the loop below. A new request code needs a row
    // here to be covered.
    const std::pair<int, int> codes[] = {
        {LOGIC_REQUEST_CONNECTION_STATUS, 4},     {LOGIC_REQUEST_INI_PATH, 8},
        {LOGIC_REQUEST_GET_GPIO_IN, 80},          {LOGIC_REQUEST_SET_GPIO_OUT, 81},
        {LOGIC_REQUEST_GET_GPIO_OUT, 82},         {LOGIC_REQUEST_GET_GPIO_IN_EX, 83},
        {LOGIC_REQUEST_SET_GPIO_DIR_EX, 84},      {LOGIC_REQUEST_GET_GPIO_DIR_EX, 85},
        {LOGIC_REQUEST_SET_GPIO_MODE_EX, 86},     {LOGIC_REQUEST_GET_GPIO_MODE_EX, 87},
        {LOGIC_REQUEST_GET_STROBE_OUT_EX, 88},    {LOGIC_REQUEST_SET_STROBE_OUT_EX, 89},
        {LOGIC_REQUEST_READ_USER_DATA, 92},       {LOGIC_REQUEST_WRITE_USER_DATA, 93},
        {LOGIC_REQUEST_SET_3D_NOISE_REDUCTION, 98}, {LOGIC_REQUEST_GET_3D_NOISE_REDUCTION, 99},
        {LOGIC_REQUEST_SET_ROTATION, 100},        {LOGIC_REQUEST_GET_ROTATION, 101},
        {LOGIC_REQUEST_SET_COLOUR_CORRECTION, 105}, {LOGIC_REQUEST_GET_COLOUR_CORRECTION, 106},
        {LOGIC_REQUEST_SET_RGB_LUT, 110},         {LOGIC_REQUEST_GET_RGB_LUT, 111},
        {LOGIC_REQUEST_SET_AE_SCHEME, 112},       {LOGIC_REQUEST_GET_AE_SCHEME, 113},
        {LOGIC_REQUEST_SET_AE_MODE, 114},         {LOGIC_REQUEST_GET_AE_MODE, 115},
        {LOGIC_REQUEST_RESTART, 128},             {LOGIC_REQUEST_HOLD, 129},
        {LOGIC_REQUEST_TEST_VALUE, 130},          {LOGIC_REQUEST_SET_GIGE_ACCESS_MODE, 160},
        {LOGIC_REQUEST_GET_GIGE_ACCESS_MODE, 161}, {LOGIC_REQUEST_GET_GIGE_DEST_IP, 163},
        {LOGIC_REQUEST_SET_GIGE_DEST_PORT, 164},  {LOGIC_REQUEST_GET_GIGE_DEST_PORT, 165},
        {LOGIC_REQUEST_JOIN_MULTICAST, 166},      {LOGIC_REQUEST_LEAVE_MULTICAST, 167},
    };
    // No label is streamed here, so a failure prints just the two values; look up the expected one
    // in the table above to find the constant.
    for (const auto& [code, expected] : codes)
        EXPECT_EQ(code, expected);
    // Major and minor are pinned one by one, so a change to either shows by itself.
    EXPECT_EQ(kLogicDriverMajor, 0);
    EXPECT_EQ(kLogicDriverMinor, 42);
    // These are values handed to the driver as they are, so a changed constant would still compile
    // and run but ask the driver for something else.
    EXPECT_EQ(kLoadParametersWord, 36);
    // The two words differ by one, 254 and 255. Checking each against its own literal also catches
    // the two being exchanged.
    EXPECT_EQ(kTeamAtInitialisation, 254);
    EXPECT_EQ(kTeamDefaults, 255);
    EXPECT_EQ(kLogicCameraListSize, 72);
    // sizeof counts padding too, so adding, removing or widening a field normally moves the total
    // away from 580. Exchanging two fields of equal size does not, and this check would miss it.
    // The u suffix keeps both sides of the comparison unsigned.
    EXPECT_EQ(sizeof(HalixDeviceInfo), 580u);
}

}  // namespace
