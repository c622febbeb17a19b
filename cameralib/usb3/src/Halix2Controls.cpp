// New-model control parameters (auto exposure, white balance, noise reduction, sharpness,
// interpolation, frame statistics), the entries that forward to a twin, and the entries
// this model has no function for.

#include <cstdint>

#include "ConfigText.h"
#include "Halix1Api.h"
#include "Halix2Internal.h"

namespace vantri {
namespace {

namespace tq = tqcam;

// Changes one 32-bit field of a parameter record and leaves the other bytes as changeParam handed
// them over. The lambda's 1 means the record is ready; CameraSetAeMode returns -4 from the same
// place to refuse a value.
template <int Code>
int setWord(int cameraId, size_t offset, int32_t value)
{
    return changeParam<Code>(cameraId, [&](RecordOf<Code>& record) {
        record.template set<int32_t>(offset, value);
        return 1;
    });
}

template <int Code>
int getWord(int cameraId, size_t offset, int* value)
{
    // Tested before readParam, so a null pointer is refused without asking the device.
    if (!value)
        return -4;
    return readParam<Code>(cameraId, [&](const RecordOf<Code>& record) {
        *value = record.template get<int32_t>(offset);
        return 1;
    });
}

// Serves both CameraSetInterpolationType and CameraSetBayertoRGBType. They work on the same
// "Interpolation" setting, so a value set under one name is read back under the other.
int setInterpolation(int cameraId, int index)
{
    HALIX2_ENTRY(cameraId);
    return SetConfigTextSel(guard.device(), "Interpolation", index);
}

int getInterpolation(int cameraId, int* index)
{
    if (!index)
        return -4;
    HALIX2_ENTRY(cameraId);
    // The inverse of setInterpolation: it gives the index of the current choice, in the same
    // numbering that SetConfigTextSel takes.
    return currentConfigIndex(guard.device(), "Interpolation", index);
}

// An operation this model has no function for, on an opened camera.
int unsupportedFor(int cameraId)
{
    // The guard is not used any further. The line is here for its check of the id, ahead of the
    // general -2.
    HALIX2_ENTRY(cameraId);
    return -2;
}

// The mode belongs to the library as a whole and is asked for without a camera id, so the
// forwarding entries below pick their twin the same way for every camera.
bool newModel()
{
    return driverModelMode() == 2;
}

}  // namespace
}  // namespace vantri

using namespace vantri;
namespace tq = tqcam;

// ---- Auto exposure and white balance ----

int vantri::halix2::CameraGetAeState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetAeState: CamID:%d\r\n", cameraId);
    if (!state)
        return -4;
    // The record uses 2 for on, and callers see 1. Any other stored value, 1 included, is reported
    // as 0.
    return readParam<tq::kAutoExposure>(cameraId, [&](const RecordOf<tq::kAutoExposure>& record) {
        *state = record.get<int32_t>(tq::autoexposure::kState) == 2 ? 1 : 0;
        return 1;
    });
}

int vantri::halix2::CameraSetAeState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetAeState: CamID:%d, ena:%d\r\n", cameraId, state);
    // Any nonzero state is stored as 2, so a caller that sets 5 reads back 1 from
    // CameraGetAeState.
    return setWord<tq::kAutoExposure>(cameraId, tq::autoexposure::kState, state != 0 ? 2 : 0);
}

int vantri::halix2::CameraGetAeMode(int cameraId, int* mode)
{
    API2_ENTRY("Halix2_CameraGetAeMode: CamID:%d\r\n", cameraId);
    if (!mode)
        return -4;
    return readParam<tq::kAutoExposure>(cameraId, [&](const RecordOf<tq::kAutoExposure>& record) {
        // Stored 2 becomes mode 1 and stored 3 becomes mode 2. The rest, including a stored 1,
        // reads as mode 0.
        const int field = record.get<int32_t>(tq::autoexposure::kMode);
        *mode = field == 2 ? 1 : field == 3 ? 2 : 0;
        return 1;
    });
}

int vantri::halix2::CameraSetAeMode(int cameraId, int mode)
{
    API2_ENTRY("Halix2_CameraSetAeMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    return changeParam<tq::kAutoExposure>(cameraId, [&](RecordOf<tq::kAutoExposure>& record) {
        // The reverse of the mapping in CameraGetAeMode, indexed by the caller's mode: mode 1
        // stores 2, which reads back as 1. The two have to be changed together.
        static constexpr int kFields[3] = {0, 2, 3};
        // Keeps the index inside the three entries of kFields. The -4 is returned from inside the
        // lambda, before the record has been altered.
        if (mode < 0 || mode > 2)
            return -4;
        record.set<int32_t>(tq::autoexposure::kMode, kFields[mode]);
        return 1;
    });
}

int vantri::halix2::CameraGetAeTarget(int cameraId, unsigned char* target)
{
    API2_ENTRY("Halix2_CameraGetAeTarget: CamID:%d\r\n", cameraId);
    if (!target)
        return -4;
    // The stored word is cut to its low byte, because the caller's variable holds just one.
    return readParam<tq::kAutoExposure>(cameraId, [&](const RecordOf<tq::kAutoExposure>& record) {
        *target = static_cast<unsigned char>(record.get<int32_t>(tq::autoexposure::kTarget));
        return 1;
    });
}

int vantri::halix2::CameraSetAeTarget(int cameraId, int target)
{
    API2_ENTRY("Halix2_CameraSetAeTarget: CamID:%d, target:%d\r\n", cameraId, target & 0xFF);
    // The low byte alone is stored, so 300 becomes 44. The log line masks the value in the same
    // way and shows what is really written.
    return setWord<tq::kAutoExposure>(cameraId, tq::autoexposure::kTarget, static_cast<uint8_t>(target));
}

int vantri::halix2::CameraGetAWBState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetAWBState: CamID:%d\r\n", cameraId);
    if (!state)
        return -4;
    return readParam<tq::kWhiteBalance>(cameraId, [&](const RecordOf<tq::kWhiteBalance>& record) {
        // A camera whose record says white balance is not supported gives -2, and the caller's
        // state is left untouched.
        if (record.get<uint8_t>(tq::whitebalance::kSupported) == 0)
            return -2;
        *state = record.get<int32_t>(tq::whitebalance::kState) == 2 ? 1 : 0;
        return 1;
    });
}

int vantri::halix2::CameraSetAWBState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetAWBState: CamID:%d, ena:%d\r\n", cameraId, state);
    // Uses the same coding as auto exposure: 2 for on and 0 for off. The value between them
    // belongs to CameraSetOnceWB.
    return setWord<tq::kWhiteBalance>(cameraId, tq::whitebalance::kState, state != 0 ? 2 : 0);
}

int vantri::halix2::CameraSetOnceWB(int cameraId)
{
    API2_ENTRY("Halix2_CameraSetOnceWB: CamID:%d\r\n", cameraId);
    // Stores 1 in the field that holds the on and off state, so a single run replaces a continuous
    // one. CameraGetAWBState reports 0 for it, since it counts just 2 as on.
    return setWord<tq::kWhiteBalance>(cameraId, tq::whitebalance::kState, 1);
}

// ---- Noise reduction and sharpness ----

int vantri::halix2::CameraGetNoiseReductionState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetNoiseReductionState: CamID:%d\r\n", cameraId);
    // The switch is a byte and the level a word of the same record. They are separate fields, so
    // changing the level with setWord does not turn the function on or off.
    return getByte<tq::kNoiseReduction>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraSetNoiseReductionState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    return setByte<tq::kNoiseReduction>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraGetNoiseReduction(int cameraId, int* level)
{
    API2_ENTRY("Halix2_CameraGetNoiseReduction: CamID:%d\r\n", cameraId);
    return getWord<tq::kNoiseReduction>(cameraId, tq::setting::kCurrent, level);
}

int vantri::halix2::CameraGetNoiseReductionGain(int cameraId, int* level)
{
    API2_ENTRY("Halix2_CameraGetNoiseReductionGain: CamID:%d\r\n", cameraId);
    // Reads the same field as CameraGetNoiseReduction; the two names differ just in their log
    // line.
    return getWord<tq::kNoiseReduction>(cameraId, tq::setting::kCurrent, level);
}

int vantri::halix2::CameraSetNoiseReductionGain(int cameraId, int level)
{
    API2_ENTRY("Halix2_CameraSetNoiseReductionGain: CamID:%d, gain:%d\r\n", cameraId, level);
    return setWord<tq::kNoiseReduction>(cameraId, tq::setting::kCurrent, level);
}

// Has no log line of its own, because the entry it forwards to writes one under the gain name.
int vantri::halix2::CameraSetNoiseReduction(int cameraId, int level)
{
    return Halix2_CameraSetNoiseReductionGain(cameraId, level);
}

int vantri::halix2::CameraGet3DNoiseReductionState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGet3DNoiseReductionState: CamID:%d\r\n", cameraId);
    // The 3D variant has a record of its own with the same field offsets, so its switch and level
    // are independent of plain noise reduction.
    return getByte<tq::kNoiseReduction3d>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraSet3DNoiseReductionState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSet3DNoiseReductionState: CamID:%d, ena:%d\r\n", cameraId, state);
    return setByte<tq::kNoiseReduction3d>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraGet3DNoiseReduction(int cameraId, int* level)
{
    API2_ENTRY("Halix2_CameraGet3DNoiseReduction: CamID:%d\r\n", cameraId);
    return getWord<tq::kNoiseReduction3d>(cameraId, tq::setting::kCurrent, level);
}

int vantri::halix2::CameraSet3DNoiseReduction(int cameraId, int level)
{
    API2_ENTRY("Halix2_CameraSet3DNoiseReduction: CamID:%d, value:%d\r\n", cameraId, level);
    // The level is passed on as given, without a range test or narrowing here.
    return setWord<tq::kNoiseReduction3d>(cameraId, tq::setting::kCurrent, level);
}

int vantri::halix2::CameraGetSharpnessState(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetSharpnessState: CamID:%d\r\n", cameraId);
    return getByte<tq::kSharpness>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraSetSharpnessState(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetSharpnessState: CamID:%d, ena:%d\r\n", cameraId, state);
    // The state is handed to setByte unchanged, not mapped to 2 as auto exposure and white balance
    // do.
    return setByte<tq::kSharpness>(cameraId, tq::setting::kOn, state);
}

int vantri::halix2::CameraGetSharpness(int cameraId, unsigned char* sharpness)
{
    API2_ENTRY("Halix2_CameraGetSharpness: CamID:%d\r\n", cameraId);
    if (!sharpness)
        return -4;
    // getWord is not used here because it stores a whole int, and the caller's variable is one
    // byte long.
    return readParam<tq::kSharpness>(cameraId, [&](const RecordOf<tq::kSharpness>& record) {
        *sharpness = static_cast<unsigned char>(record.get<int32_t>(tq::setting::kCurrent));
        return 1;
    });
}

int vantri::halix2::CameraSetSharpness(int cameraId, int sharpness)
{
    API2_ENTRY("Halix2_CameraSetSharpness: CamID:%d, sharpness:%d\r\n", cameraId, sharpness & 0xFF);
    // Just the low byte is kept, so 260 is stored as 4. That also keeps the value within what
    // CameraGetSharpness can return.
    return setWord<tq::kSharpness>(cameraId, tq::setting::kCurrent, static_cast<uint8_t>(sharpness));
}

// ---- Interpolation and frame statistics ----

int vantri::halix2::CameraSetInterpolationType(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraSetInterpolationType: CamID:%d, type:%d\r\n", cameraId, type);
    // The type is used directly as an index into the choices of the setting, with no translation.
    return setInterpolation(cameraId, type);
}

int vantri::halix2::CameraGetInterpolationType(int cameraId, int* type)
{
    API2_ENTRY("Halix2_CameraGetInterpolationType: CamID:%d\r\n", cameraId);
    return getInterpolation(cameraId, type);
}

int vantri::halix2::CameraSetBayertoRGBType(int cameraId, int type)
{
    API2_ENTRY("Halix2_CameraSetBayertoRGBType: CamID:%d, type:%d\r\n", cameraId, type);
    // Goes to the same setting as CameraSetInterpolationType, so the later of two calls decides,
    // whichever name it used.
    return setInterpolation(cameraId, type);
}

int vantri::halix2::CameraGetBayertoRGBType(int cameraId, int* type)
{
    API2_ENTRY("Halix2_CameraGetBayertoRGBType: CamID:%d\r\n", cameraId);
    return getInterpolation(cameraId, type);
}

int vantri::halix2::CameraGetFrameCount(int cameraId, int* counts)
{
    API2_ENTRY("Halix2_CameraGetFrameCount: CamID:%d\r\n", cameraId);
    if (!counts)
        return -4;
    // The caller's array needs room for three values. They come from a single read of the record,
    // so they belong together. With 100 under kDelivered and 3 under kLost, the result is 97, 100,
    // 3.
    return readParam<tq::kFrameStatistics>(cameraId, [&](const RecordOf<tq::kFrameStatistics>& record) {
        const int delivered = record.get<int32_t>(tq::statistics::kDelivered);
        const int lost = record.get<int32_t>(tq::statistics::kLost);
        counts[0] = delivered - lost;
        counts[1] = delivered;
        counts[2] = lost;
        return 1;
    });
}

// ---- Entries that forward to a twin ----

int vantri::halix2::CameraGetEdgeGain(int cameraId, unsigned char* gain)
{
    API2_ENTRY("Halix2_CameraGetEdgeGain: CamID:%d\r\n", cameraId);
    // Edge gain is another name for sharpness here. The null test is left to the twin, and a call
    // is logged under this name before it is forwarded.
    return newModel() ? Halix2_CameraGetSharpness(cameraId, gain) : Halix1_CameraGetSharpness(cameraId, gain);
}

int vantri::halix2::CameraSetEdgeGain(int cameraId, int gain)
{
    API2_ENTRY("Halix2_CameraSetEdgeGain: CamID:%d, gain:%d\r\n", cameraId, gain);
    return newModel() ? Halix2_CameraSetSharpness(cameraId, gain) : Halix1_CameraSetSharpness(cameraId, gain);
}

int vantri::halix2::CameraGetEdgeEnhance(int cameraId, int* state)
{
    API2_ENTRY("Halix2_CameraGetEdgeEnhance: CamID:%d\r\n", cameraId);
    // Edge enhancement shares the on and off switch of sharpness, so this also reports what
    // CameraSetSharpnessState has set.
    return newModel() ? Halix2_CameraGetSharpnessState(cameraId, state) : Halix1_CameraGetSharpnessState(cameraId, state);
}

int vantri::halix2::CameraSetEdgeEnhance(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetEdgeEnhance: CamID:%d, ena:%d\r\n", cameraId, state);
    return newModel() ? Halix2_CameraSetSharpnessState(cameraId, state) : Halix1_CameraSetSharpnessState(cameraId, state);
}

int vantri::halix2::CameraGetColorEnhancement(int cameraId, int* state)
{
    // Color enhancement is answered from the saturation switch. Unlike the edge entries above,
    // this pair writes no log line before forwarding.
    return newModel() ? Halix2_CameraGetSaturationState(cameraId, state) : Halix1_CameraGetSaturationState(cameraId, state);
}

int vantri::halix2::CameraSetColorEnhancement(int cameraId, int state)
{
    return newModel() ? Halix2_CameraSetSaturationState(cameraId, state) : Halix1_CameraSetSaturationState(cameraId, state);
}

int vantri::halix2::CameraGetUserGPIOInEx(int cameraId, int* levels)
{
    // Goes straight to the new-model entry without looking at the driver mode, unlike its
    // neighbours.
    return Halix2_CameraGetUserGPIOIn(cameraId, levels);
}

int vantri::halix2::CameraSetAnalogGainForTrig(int cameraId, float gain)
{
    API2_ENTRY("Halix2_CameraSetAnalogGainForTrig: CamID:%d, gain:%f\r\n", cameraId, gain);
    // There is no separate gain for triggered frames: this sets the ordinary analog gain, so it
    // replaces a value set through CameraSetAnalogGain.
    return newModel() ? Halix2_CameraSetAnalogGain(cameraId, gain) : Halix1_CameraSetAnalogGain(cameraId, gain);
}

int vantri::halix2::CameraGetAnalogGainForTrig(int cameraId, float* gain)
{
    API2_ENTRY("Halix2_CameraGetAnalogGainForTrig: CamID:%d\r\n", cameraId);
    return newModel() ? Halix2_CameraGetAnalogGain(cameraId, gain) : Halix1_CameraGetAnalogGain(cameraId, gain);
}

int vantri::halix2::CameraSetExpTimeForTrig(int cameraId, uint64_t exposure)
{
    // The log shows the exposure divided by 10, while the undivided value is forwarded: 50000 is
    // logged as 5000. The cast makes the argument match %llu wherever uint64_t is another type.
    API2_ENTRY("Halix2_CameraSetExpTimeForTrig: CamID:%d, exp:%llu\r\n", cameraId,
               static_cast<unsigned long long>(exposure / 10));
    return newModel() ? Halix2_CameraSetExposureTime(cameraId, exposure) : Halix1_CameraSetExposureTime(cameraId, exposure);
}

int vantri::halix2::CameraGetExpTimeForTrig(int cameraId, uint64_t* exposure, uint64_t* maximum, uint64_t* minimum)
{
    API2_ENTRY("Halix2_CameraGetExpTimeForTrig: CamID:%d\r\n", cameraId);
    // Answers with the ordinary exposure time and its limits. The maximum comes before the minimum
    // in the argument order.
    return newModel() ? Halix2_CameraGetExposureTime(cameraId, exposure, maximum, minimum)
                      : Halix1_CameraGetExposureTime(cameraId, exposure, maximum, minimum);
}

// ---- Entries this model has no function for ----

int vantri::halix2::CameraGetSDKVersion(HalixVersion*)
{
    // There is no camera id to check, so the answer is a plain -2, and the caller's version record
    // is left unwritten.
    return -2;
}

int vantri::halix2::CameraInit_test(HalixFrameCallback, const char*, HalixWindow, int*, int testValue)
{
    // The number logged as CamID is the test value, since no camera has been opened and no id
    // exists yet.
    TQ_LOG(kLogApi, kLogProc | kLogInit, "Halix2_CameraInit_test: CamID:%d\r\n", testValue);
    return -2;
}

int vantri::halix2::CameraInitEx_test(const char*, int*, int testValue)
{
    API2_ENTRY("Halix2_CameraInitEx_test: CamID:%d\r\n", testValue);
    // Returns without writing through the int pointer, so a caller must not read an id from it.
    return -2;
}

int vantri::halix2::CameraInit2_test(HalixFrameCallback2, const char*, HalixWindow, int*, int*, int testValue)
{
    API2_ENTRY("Halix2_CameraInit2_test: CamID:%d\r\n", testValue);
    return -2;
}

int vantri::halix2::CameraInit2(HalixFrameCallback2, const char* name, HalixWindow, int*, int* cameraId)
{
    // Tested before the log line, which prints name with %s and so needs it to be non-null. Bad
    // arguments give -4, and good ones still end in -2.
    if (!name || !cameraId)
        return -4;
    API2_ENTRY("Halix2_CameraInit2: %s\r\n", name);
    return -2;
}

int* vantri::halix2::CameraSetCallbackFunc(int cameraId, HalixFrameCallback2, int*)
{
    API2_ENTRY("Halix2_CameraSetCallbackFunc: CamID:%d\r\n", cameraId);
    // The callback is neither stored nor called. Null is the answer here because the function
    // returns a pointer and cannot give the usual -2.
    return nullptr;
}

int vantri::halix2::CameraSetStrobeOutStateEx(int cameraId, int)
{
    API2_ENTRY("Halix2_CameraSetStrobeOutStateEx: CamID:%d\r\n", cameraId);
    // Answers -2 without looking at the id, so an unknown camera gets the same result. The
    // matching CameraGetStrobeOutStateEx does go through the id check.
    return -2;
}

int vantri::halix2::CameraISP2(int cameraId, unsigned char*, HalixFrameInfo*, unsigned char*)
{
    API2_ENTRY("Halix2_CameraISP2: CamID:%d\r\n", cameraId);
    // The output buffer is left as it was, so a caller has to test the result before using the
    // image.
    return -2;
}

int vantri::halix2::CameraUnpackRawData(int cameraId, unsigned char*, unsigned char*, HalixFrameInfo*)
{
    API2_ENTRY("Halix2_CameraUnpackRawData: CamID:%d\r\n", cameraId);
    // Nothing is unpacked for this model and the output stays unwritten. The Halix1 entry of the
    // same name does the work in software.
    return -2;
}

int vantri::halix2::CameraSetSnapMode(int cameraId, int mode)
{
    API2_ENTRY("Halix2_CameraSetSnapMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    // From here on, most entries of this group log their arguments and let unsupportedFor check
    // the id before it answers -2.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetRgbMapping(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetRgbMapping: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetRgbMapping(int cameraId, int state)
{
    API2_ENTRY("Halix2_CameraSetRgbMapping: CamID:%d, ena:%d\r\n", cameraId, state);
    // The requested state appears in the log and is then dropped; no setting changes.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetRgbMappingLut(int cameraId, void*, void*, void*)
{
    API2_ENTRY("Halix2_CameraGetRgbMappingLut: CamID:%d\r\n", cameraId);
    // The three table pointers are ignored, so null is accepted and nothing is written through
    // them.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetRgbMappingLut(int cameraId, void*, void*, void*)
{
    API2_ENTRY("Halix2_CameraSetRgbMappingLut: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraPowerDown(int cameraId)
{
    API2_ENTRY("Halix2_CameraPowerDown: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    // Reports success although no request goes to the device, unlike the Halix1 entry, which calls
    // powerDown. A caller that powers down and up again can therefore run unchanged on this model.
    return 1;
}

int vantri::halix2::CameraPowerUp(int cameraId)
{
    API2_ENTRY("Halix2_CameraPowerUp: CamID:%d\r\n", cameraId);
    HALIX2_ENTRY(cameraId);
    return 1;
}

// The four numbers of an address record, for the log.
#define HALIX2_ADDRESS_LINE(name, cameraId, record)                                                                  \
    do {                                                                                                             \
        const auto* bytes = reinterpret_cast<const unsigned char*>(record);                                          \
        if (bytes)                                                                                                   \
            API2_ENTRY(name ": CamID:%d, %u.%u.%u.%u\r\n", cameraId, bytes[0], bytes[1], bytes[2], bytes[3]);        \
        else                                                                                                         \
            API2_ENTRY(name ": CamID:%d\r\n", cameraId);                                                             \
    } while (0)

int vantri::halix2::CameraGigeJoinMulticas(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGigeJoinMulticas: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGigeLeaveMulticas(int cameraId, int* group)
{
    // The first four bytes of group are read for the log line alone, so a non-null pointer must
    // refer to at least that many. With null, just the camera id is logged.
    HALIX2_ADDRESS_LINE("Halix2_CameraGigeLeaveMulticas", cameraId, group);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetGigeFrameDestIP(int cameraId, int* address)
{
    HALIX2_ADDRESS_LINE("Halix2_CameraGetGigeFrameDestIP", cameraId, address);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetGigeFrameDestIP(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraSetGigeFrameDestIP: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetGigeFrameDestPort(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetGigeFrameDestPort: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetGigeFrameDestPort(int cameraId, int port)
{
    API2_ENTRY("Halix2_CameraSetGigeFrameDestPort: CamID:%d, port:%d\r\n", cameraId, port);
    // The port is logged as given and not checked, since it is not used for anything else.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetGigeAccessMode(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetGigeAccessMode: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetGigeAccessMode(int cameraId, int mode)
{
    API2_ENTRY("Halix2_CameraSetGigeAccessMode: CamID:%d, mode:%d\r\n", cameraId, mode);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetColorCorrection(int cameraId, float*, float*, float*)
{
    API2_ENTRY("Halix2_CameraGetColorCorrection: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetColorCorrection(int cameraId, float, float, float)
{
    API2_ENTRY("Halix2_CameraSetColorCorrection: CamID:%d\r\n", cameraId);
    // The three factors are not logged either, so the log shows just that the call was made.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetStrobeOutStateEx(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetStrobeOutStateEx: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetUserGPIOModeEx(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetUserGPIOModeEx: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetUserGPIOModeEx(int cameraId, int mode)
{
    API2_ENTRY("Halix2_CameraSetUserGPIOModeEx: CamID:%d, mode:%d\r\n", cameraId, mode);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetUserGPIODirEx(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetUserGPIODirEx: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetUserGPIODirEx(int cameraId, int direction)
{
    API2_ENTRY("Halix2_CameraSetUserGPIODirEx: CamID:%d, dir:%d\r\n", cameraId, direction);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraApplyColorMatrix(int cameraId, float*)
{
    API2_ENTRY("Halix2_CameraApplyColorMatrix: CamID:%d\r\n", cameraId);
    // The matrix pointer is ignored, so a null one gives -2 here, where the Halix1 entry answers
    // -4.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraShowSettingPage(int cameraId, HalixWindow, int page)
{
    API2_ENTRY("Halix2_CameraShowSettingPage: CamID:%d, page:%d\r\n", cameraId, page);
    // The window handle is unused and no page is opened. The page number serves the log line
    // alone.
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetPropertyPageInfo(int cameraId, void*, int page)
{
    API2_ENTRY("Halix2_CameraGetPropertyPageInfo: CamID:%d, page:%d\r\n", cameraId, page);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetExposureSelForTrig(int cameraId, int*)
{
    API2_ENTRY("Halix2_CameraGetExposureSelForTrig: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraSetExposureSelForTrig(int cameraId, int selection)
{
    API2_ENTRY("Halix2_CameraSetExposureSelForTrig: CamID:%d, sel:%d\r\n", cameraId, selection);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraBlackLevelOnce(int cameraId)
{
    API2_ENTRY("Halix2_CameraBlackLevelOnce: CamID:%d\r\n", cameraId);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetRotation(int cameraId, int* rotation)
{
    API2_ENTRY("Halix2_CameraGetRotation: CamID:%d\r\n", cameraId);
    // The pointer is tested first, so null gives -4 even for an unknown camera. With a valid
    // pointer the value behind it is still left unwritten.
    return rotation ? unsupportedFor(cameraId) : -4;
}

int vantri::halix2::CameraSetRotation(int cameraId, int rotation)
{
    API2_ENTRY("Halix2_CameraSetRotation: CamID:%d, rotation:%d\r\n", cameraId, rotation);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetTimeStampUnit(int cameraId, int* unit)
{
    API2_ENTRY("Halix2_CameraGetTimeStampUnit: CamID:%d\r\n", cameraId);
    // Has the same order of tests as CameraGetRotation: the argument first, then the camera, then
    // -2.
    return unit ? unsupportedFor(cameraId) : -4;
}

int vantri::halix2::CameraSetTimeStampUnit(int cameraId, int unit)
{
    API2_ENTRY("Halix2_CameraSetTimeStampUnit: CamID:%d, unit:%d\r\n", cameraId, unit);
    return unsupportedFor(cameraId);
}

int vantri::halix2::CameraGetTransPackLen(int cameraId, int* length)
{
    API2_ENTRY("Halix2_CameraGetTransPackLen: CamID:%d\r\n", cameraId);
    // The length is not filled in on any path, so a caller has to keep its own default when the
    // result is not 1.
    return length ? unsupportedFor(cameraId) : -4;
}

int vantri::halix2::CameraSetTransPackLen(int cameraId, int length)
{
    API2_ENTRY("Halix2_CameraSetTransPackLen: CamID:%d, len:%d\r\n", cameraId, length);
    // Takes its value directly, so there is no pointer to test, and the id check inside
    // unsupportedFor comes first.
    return unsupportedFor(cameraId);
}
