// The library's export table, read with nm as a loader sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "ToolOutput.h"

namespace {

// The exported camera interface: every name with its Halix1_ and Halix2_ twins, except
// CameraSetExposureTime, whose twins are internal.
const char* const kCameraFunctions[] = {
    "CameraApplyColorMatrix",
    "CameraBlackLevelOnce",
    "CameraCaptureDataEx",
    "CameraCaptureFile",
    "CameraCaptureFileEx",
    "CameraControl",
    "CameraCreateDefectCorrectionInfo",
    "CameraDisplayRGB24",
    "CameraDisplayROISel",
    "CameraGet3DNoiseReduction",
    "CameraGet3DNoiseReductionState",
    "CameraGetAEWindow",
    "CameraGetAWBState",
    "CameraGetAeMode",
    "CameraGetAeScheme",
    "CameraGetAeState",
    "CameraGetAeTarget",
    "CameraGetAnalogGain",
    "CameraGetAnalogGainForTrig",
    "CameraGetAntiFlick",
    "CameraGetBayertoRGBType",
    "CameraGetBlackLevel",
    "CameraGetBlackLevelState",
    "CameraGetCapability",
    "CameraGetColorCorrection",
    "CameraGetColorEnhancement",
    "CameraGetConnectionStatus",
    "CameraGetContrast",
    "CameraGetContrastState",
    "CameraGetCurResolution",
    "CameraGetCurrentParameterTeam",
    "CameraGetDeadPixelCorrectionState",
    "CameraGetDevList",
    "CameraGetEdgeEnhance",
    "CameraGetEdgeGain",
    "CameraGetExpTimeForTrig",
    "CameraGetExposureSelForTrig",
    "CameraGetExposureTime",
    "CameraGetFrameCount",
    "CameraGetFrameSpeed",
    "CameraGetGain",
    "CameraGetGamma",
    "CameraGetGammaState",
    "CameraGetGigeAccessMode",
    "CameraGetGigeFrameDestIP",
    "CameraGetGigeFrameDestPort",
    "CameraGetImageBuffer",
    "CameraGetImageData",
    "CameraGetImageSize",
    "CameraGetImageSizeForTrig",
    "CameraGetImageSizeSel",
    "CameraGetImageSizeSelForTrig",
    "CameraGetImageTimeout",
    "CameraGetInterpolationType",
    "CameraGetInverse",
    "CameraGetLightFrequency",
    "CameraGetMediaType",
    "CameraGetMediaTypeSel",
    "CameraGetMirror",
    "CameraGetMonochrome",
    "CameraGetNoiseReduction",
    "CameraGetNoiseReductionGain",
    "CameraGetNoiseReductionState",
    "CameraGetPropertyPageInfo",
    "CameraGetRecordAVIQuality",
    "CameraGetRecordEncoder",
    "CameraGetRecordFileSize",
    "CameraGetRecordRate",
    "CameraGetResolutionModeSelForTrig",
    "CameraGetRgbMapping",
    "CameraGetRgbMappingLut",
    "CameraGetRgbMatrixSel",
    "CameraGetRotation",
    "CameraGetSDKVersion",
    "CameraGetSaturation",
    "CameraGetSaturationState",
    "CameraGetSharpness",
    "CameraGetSharpnessState",
    "CameraGetStrobeOutStateEx",
    "CameraGetStrobePulse",
    "CameraGetTimeStampUnit",
    "CameraGetTransPackLen",
    "CameraGetTriggerMode",
    "CameraGetTriggerPulse",
    "CameraGetUserGPIODirEx",
    "CameraGetUserGPIOIn",
    "CameraGetUserGPIOInEx",
    "CameraGetUserGPIOModeEx",
    "CameraGetUserGPIOOut",
    "CameraGetWBWindow",
    "CameraGigeJoinMulticas",
    "CameraGigeLeaveMulticas",
    "CameraHold",
    "CameraISP",
    "CameraISP2",
    "CameraInit",
    "CameraInit2",
    "CameraInit2_test",
    "CameraInitEx",
    "CameraInitEx_test",
    "CameraInit_test",
    "CameraLoadDefaultParameter",
    "CameraLoadParameterFromIni",
    "CameraLoadParameterFromIniEx",
    "CameraPause",
    "CameraPlay",
    "CameraPowerDown",
    "CameraPowerUp",
    "CameraReadParameter",
    "CameraReadSN",
    "CameraReadUserData",
    "CameraRecordFrame",
    "CameraReinit",
    "CameraReleaseImageBuffer",
    "CameraRestart",
    "CameraSaveBMPFile",
    "CameraSaveCurrentImage",
    "CameraSaveParameter",
    "CameraSaveParameterToIni",
    "CameraSaveParameterToIniEx",
    "CameraSet3DNoiseReduction",
    "CameraSet3DNoiseReductionState",
    "CameraSetAEWindow",
    "CameraSetAEWindowEx",
    "CameraSetAWBState",
    "CameraSetAeMode",
    "CameraSetAeScheme",
    "CameraSetAeState",
    "CameraSetAeTarget",
    "CameraSetAnalogGain",
    "CameraSetAnalogGainForTrig",
    "CameraSetAntiFlick",
    "CameraSetBayertoRGBType",
    "CameraSetBlackLevel",
    "CameraSetBlackLevelState",
    "CameraSetCallbackFunc",
    "CameraSetColorCorrection",
    "CameraSetColorEnhancement",
    "CameraSetContrast",
    "CameraSetContrastState",
    "CameraSetDeadPixelCorrectionState",
    "CameraSetDisplaySize",
    "CameraSetEdgeEnhance",
    "CameraSetEdgeGain",
    "CameraSetExpTimeForTrig",
    "CameraSetExposureSelForTrig",
    "CameraSetExposureTime",
    "CameraSetFrameSpeed",
    "CameraSetGain",
    "CameraSetGamma",
    "CameraSetGammaState",
    "CameraSetGigeAccessMode",
    "CameraSetGigeFrameDestIP",
    "CameraSetGigeFrameDestPort",
    "CameraSetImageDataType",
    "CameraSetImageResolution",
    "CameraSetImageSize",
    "CameraSetImageSizeEx",
    "CameraSetImageSizeForTrig",
    "CameraSetImageSizeForTrigEx",
    "CameraSetImageSizeSel",
    "CameraSetImageSizeSelForTrig",
    "CameraSetImageTimeout",
    "CameraSetInterpolationType",
    "CameraSetInverse",
    "CameraSetLightFrequency",
    "CameraSetMediaType",
    "CameraSetMediaTypeSel",
    "CameraSetMirror",
    "CameraSetMonochrome",
    "CameraSetNoiseReduction",
    "CameraSetNoiseReductionGain",
    "CameraSetNoiseReductionState",
    "CameraSetOnceWB",
    "CameraSetPictureDPI",
    "CameraSetRecordAVIQuality",
    "CameraSetRecordEncoder",
    "CameraSetRecordFileSize",
    "CameraSetResolutionModeSelForTrig",
    "CameraSetRgbMapping",
    "CameraSetRgbMappingLut",
    "CameraSetRgbMatrixSel",
    "CameraSetRotation",
    "CameraSetSaturation",
    "CameraSetSaturationState",
    "CameraSetSharpness",
    "CameraSetSharpnessState",
    "CameraSetSnapMode",
    "CameraSetStrobeOutStateEx",
    "CameraSetStrobePulse",
    "CameraSetTimeStampUnit",
    "CameraSetTransPackLen",
    "CameraSetTriggerCount",
    "CameraSetTriggerMode",
    "CameraSetTriggerPulse",
    "CameraSetUserGPIODirEx",
    "CameraSetUserGPIOModeEx",
    "CameraSetUserGPIOOut",
    "CameraSetWBWindow",
    "CameraSetWBWindowEx",
    "CameraShowSettingPage",
    "CameraStartRecordVideo",
    "CameraStartRecordVideoEx",
    "CameraStop",
    "CameraStopRecordVideo",
    "CameraTrigger",
    "CameraUnInit",
    "CameraUnpackRawData",
    "CameraWriteSN",
    "CameraWriteUserData",
};

// Runs nm on the dynamic symbol table and keeps the names of functions. A line reads "address type
// name", as in "0000000000001a40 T CameraPlay", which yields "CameraPlay". The set drops
// duplicates and sorts the names, so the order of nm's output does not matter.
std::set<std::string> definedExports()
{
    // The path macro must be a string literal, since the compiler joins it with the literals on
    // both sides. The single quotes let the path contain spaces.
    std::istringstream lines(vantri::testing::toolOutput("nm -D --defined-only '" VANTRI_LIBRARY_PATH "'"));
    std::set<std::string> names;
    std::string address, type, name;
    // Reading three words at a time works because every defined symbol has an address. An
    // undefined one is printed without it and would shift all later fields by one, so
    // "--defined-only" is needed here and not merely a filter. Type "T" is a global symbol in the
    // code section; weak symbols, such as inline C++ functions, and data symbols have other
    // letters and are passed over.
    while (lines >> address >> type >> name)
        if (type == "T")
            names.insert(name);
    return names;
}

// Names of the library's exported functions that start with "Camera" or a twin prefix.
std::set<std::string> cameraExports()
{
    // Names outside the three prefixes are ignored, so other exports of the library do not disturb
    // the comparison. Mangled C++ names begin with "_Z" and fall out as well, even if a class name
    // in them starts with "Camera". A search with rfind from position 0 can match nowhere but at
    // the start, which makes it a prefix test.
    std::set<std::string> names;
    for (const std::string& name : definedExports())
        if (name.rfind("Camera", 0) == 0 || name.rfind("Halix1_", 0) == 0 || name.rfind("Halix2_", 0) == 0)
            names.insert(name);
    return names;
}

// Builds the full set of expected names from the table and compares it with what the library
// really exports. A function added to the interface needs its line in the table and new values for
// both counts below: an ordinary one raises the first by 1 and the second by 3.
TEST(Exports, EveryFunctionIsExportedWithBothTwinsButTheExposureSetter)
{
    // Stops the test early if a line was lost from or added to the table. A line entered twice in
    // place of another would still pass here, but the set below would then come out too small and
    // the comparison would fail.
    ASSERT_EQ(std::size(kCameraFunctions), 210u);
    std::set<std::string> expected;
    // The loop variable is a std::string on purpose. With a plain character pointer the prefixes
    // could not be joined by "+", and the comparison with the exposure setter's name would compare
    // addresses instead of text.
    for (const std::string function : kCameraFunctions) {
        expected.insert(function);
        // Each function adds three names, this one just its plain name: 209 * 3 + 1 = 628, the
        // count checked below.
        if (function != "CameraSetExposureTime") {
            expected.insert("Halix1_" + function);
            expected.insert("Halix2_" + function);
        }
    }
    const std::set<std::string> exported = cameraExports();
    // Equality works in both directions: a missing function fails, and so does a surplus one, for
    // instance a helper that starts with "Halix1_" and was exported by accident.
    EXPECT_EQ(exported, expected);
    // A fixed number beside the comparison, so that a change made to the table and the library
    // alike still has to be confirmed here.
    EXPECT_EQ(exported.size(), 628u);
    // Already implied by the comparison above, but a failure here names the exposure setter's
    // twins directly instead of leaving them to be found among hundreds of names.
    EXPECT_EQ(exported.count("Halix1_CameraSetExposureTime"), 0u);
    EXPECT_EQ(exported.count("Halix2_CameraSetExposureTime"), 0u);
}

}  // namespace
