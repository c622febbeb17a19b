// CTQVORERE parameter operations that check values against the capability or keep values
// of their own; the plain forwarders are in the Halix1_ functions.

#include <cinttypes>
#include <string>

#include <platform/PrivateProfile.h>

#include "DebugLog.h"
#include "Library.h"
#include "LibraryPaths.h"
#include "TQVORERE.h"

namespace vantri {

namespace {

constexpr unsigned kMaximumAviQuality = 10000;
constexpr size_t kIniPathSize = 260;

// Both ends are inclusive, and the third array element plays no part in the test. A NaN fails both
// comparisons and so counts as out of range.
bool inRange(float value, const float range[3])
{
    return value >= range[0] && value <= range[1];
}

bool inRange(int value, const int32_t range[3])
{
    return value >= range[0] && value <= range[1];
}

}  // namespace

int CTQVORERE::CameraSetExposureTime(uint64_t exposure)
{
    if (!wrapper)
        return -3;
    // With auto exposure on, aeMode decides which manual control is locked. Mode 0 refuses both
    // exposure and gain, mode 1 refuses exposure but lets CameraSetAnalogGain through, and mode 2
    // does the reverse.
    if (aeState != 0 && (aeMode == 0 || aeMode == 1))
        return -2;
    // The limits are read from the wrapper on each call, not from capabilityCopy. They start at
    // zero, so if getExposureTime writes nothing, any nonzero exposure is refused with -4.
    uint64_t current = 0, maximum = 0, minimum = 0;
    wrapper->getExposureTime(&current, &maximum, &minimum);
    if (exposure < minimum || exposure > maximum)
        return -4;
    return wrapper->setExposureTime(exposure);
}

int CTQVORERE::CameraSetAnalogGain(float gain)
{
    if (!wrapper)
        return -3;
    const HalixTable<HalixExposureEntry>& table = capabilityCopy.exposure;
    // The gain limits come from the first exposure entry, so an empty table leaves nothing to
    // check against and is reported like an absent wrapper.
    if (!table.entries || table.count <= 0)
        return -3;
    if (aeState != 0 && aeMode != 1)
        return -2;
    if (gain < table.entries[0].analogGainMinimum || gain > table.entries[0].analogGainMaximum)
        return -4;
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setAnalogGain, gain);
}

int CTQVORERE::CameraSetGain(float red, float green, float blue)
{
    if (!wrapper)
        return -3;
    // The three gains are checked before anything is sent, so one bad channel leaves the other two
    // unchanged on the device as well.
    if (!inRange(red, capabilityCopy.redGain) || !inRange(green, capabilityCopy.greenGain) ||
        !inRange(blue, capabilityCopy.blueGain))
        return -4;
    return wrapper->callInitialised(&TqcamLogicDeviceOps::setColourGains, 1, red, green, blue);
}

int CTQVORERE::CameraSetContrast(int contrast)
{
    if (!wrapper)
        return -3;
    const uint8_t value = static_cast<uint8_t>(contrast);
    if (!inRange(value, capabilityCopy.contrast))
        return -4;
    return wrapper->setContrast(value);
}

int CTQVORERE::CameraSetSaturation(int saturation)
{
    if (!wrapper)
        return -3;
    const uint8_t value = static_cast<uint8_t>(saturation);
    if (!inRange(value, capabilityCopy.saturation))
        return -4;
    return wrapper->setSaturation(value);
}

int CTQVORERE::CameraSetSharpness(int sharpness)
{
    if (!wrapper)
        return -3;
    const uint8_t value = static_cast<uint8_t>(sharpness);
    if (!inRange(value, capabilityCopy.sharpness))
        return -4;
    return wrapper->setSharpness(value);
}

int CTQVORERE::CameraGetAeState(int* state)
{
    if (!wrapper)
        return -3;
    // getAe writes directly into aeState, the value that the exposure and gain setters consult, so
    // a call here also refreshes their lock-out test. The state pointer must not be null.
    const int result = wrapper->getAe(&aeState, nullptr);
    *state = aeState;
    return result;
}

int CTQVORERE::CameraSetAeState(int value)
{
    if (!wrapper)
        return -3;
    aeState = value;
    return wrapper->setAeState(value);
}

// Shared path of the auto exposure mode and scheme getters. The cache and the caller's value
// change only when the request returns 1. A null out is allowed and just refreshes the cache,
// which CameraLoadParameterFromIni relies on.
int CTQVORERE::requestByte(int code, int* out, int& stored)
{
    uint8_t byte = 0;
    const int result = request(code, 0, &byte);
    if (result == 1) {
        stored = byte;
        if (out)
            *out = byte;
    }
    return result;
}

int CTQVORERE::CameraGetAeMode(int* mode)
{
    return requestByte(LOGIC_REQUEST_GET_AE_MODE, mode, aeMode);
}

int CTQVORERE::CameraSetAeMode(int value)
{
    if (!wrapper)
        return -3;
    aeMode = value;
    // The request takes a pointer to one byte, so the int is narrowed into a local whose address
    // can be passed.
    uint8_t byte = static_cast<uint8_t>(value);
    return request(LOGIC_REQUEST_SET_AE_MODE, 0, &byte);
}

int CTQVORERE::CameraGetAeScheme(int* scheme)
{
    return requestByte(LOGIC_REQUEST_GET_AE_SCHEME, scheme, aeScheme);
}

int CTQVORERE::CameraSetAeScheme(int value)
{
    if (!wrapper)
        return -3;
    aeScheme = value;
    uint8_t byte = static_cast<uint8_t>(value);
    return request(LOGIC_REQUEST_SET_AE_SCHEME, 0, &byte);
}

int CTQVORERE::CameraGet3DNoiseReduction(int* state, int* level)
{
    // The pair holds state first and level second, and starts from the cached values. Both getter
    // and setter depend on this order.
    int32_t pair[2] = {noiseReduction3dState, noiseReduction3dLevel};
    const int result = request(LOGIC_REQUEST_GET_3D_NOISE_REDUCTION, 0, pair);
    if (result == 1) {
        noiseReduction3dState = pair[0];
        noiseReduction3dLevel = pair[1];
        if (state)
            *state = pair[0];
        if (level)
            *level = pair[1];
    }
    return result;
}

// State and level travel together, so a null pointer means "keep the cached value". With a cached
// pair of 1 and 3, a null state and a level of 5 send 1 and 5.
int CTQVORERE::CameraSet3DNoiseReduction(const int* state, const int* level)
{
    if (!wrapper)
        return -3;
    if (state)
        noiseReduction3dState = *state;
    if (level)
        noiseReduction3dLevel = *level;
    int32_t pair[2] = {noiseReduction3dState, noiseReduction3dLevel};
    return request(LOGIC_REQUEST_SET_3D_NOISE_REDUCTION, 0, pair);
}

int CTQVORERE::CameraGetNoiseReduction(int* state, int* level)
{
    if (!wrapper)
        return -3;
    // The device writes into the cached fields themselves. Null outputs are accepted, so the call
    // can serve purely to refresh the cache that the two noise reduction setters use.
    const int result = wrapper->call(&TqcamLogicDeviceOps::getNoiseReduction, &noiseReductionState, &noiseReductionLevel);
    if (state)
        *state = noiseReductionState;
    if (level)
        *level = noiseReductionLevel;
    return result;
}

int CTQVORERE::CameraSetNoiseReductionLevel(int level)
{
    if (!wrapper)
        return -3;
    if (!inRange(level, capabilityCopy.noiseReduction))
        return -4;
    noiseReductionLevel = level;
    // The device call takes state and level at once, so each setter fills in the other half from
    // the cache. Were that half stale, changing the level would also change the state.
    return wrapper->call(&TqcamLogicDeviceOps::setNoiseReduction, noiseReductionState, level);
}

int CTQVORERE::CameraSetNoiseReductionState(int state)
{
    if (!wrapper)
        return -3;
    noiseReductionState = state;
    return wrapper->call(&TqcamLogicDeviceOps::setNoiseReduction, state, noiseReductionLevel);
}

int CTQVORERE::CameraGetRotation(int* out)
{
    // The byte is preloaded with the cached rotation, so a request that fails without writing
    // still hands back the last known value. The cache itself changes only if the caller passes
    // its address, as CameraLoadParameterFromIni does.
    uint8_t byte = static_cast<uint8_t>(rotation);
    const int result = request(LOGIC_REQUEST_GET_ROTATION, 0, &byte);
    if (out)
        *out = byte;
    return result;
}

int CTQVORERE::CameraSetRotation(int value)
{
    uint8_t byte = static_cast<uint8_t>(value);
    if (request(LOGIC_REQUEST_SET_ROTATION, 0, &byte) != 1)
        return -3;
    // The cache is updated only after the device has accepted the value. Any other result of the
    // request is folded into -3.
    rotation = value;
    return 1;
}

int CTQVORERE::CameraGetInterpolationType(int* type)
{
    if (!imgp)
        return -3;
    *type = 0;
    // The output is cleared first and cached afterwards whatever the result, so a request that
    // writes nothing leaves interpolation at 0. The caller's pointer must be valid.
    const int result = imgp->ops->request(imgp, kImgpGetInterpolation, 0, type);
    interpolation = *type;
    return result;
}

int CTQVORERE::CameraSetInterpolationType(int type)
{
    if (!imgp)
        return -3;
    interpolation = type;
    int value = type;
    return imgp->ops->request(imgp, kImgpSetInterpolation, type, &value);
}

int CTQVORERE::CameraGetRgbMatrixSel(int* selection)
{
    if (!wrapper)
        return -3;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getRgbMatrixSel, selection);
    if (result == 1)
        rgbMatrixSelection = *selection;
    return result;
}

int CTQVORERE::CameraSetRgbMatrixSel(int selection)
{
    if (selection < 0)
        return -4;
    if (!wrapper)
        return -3;
    // The matrix count is read anew instead of taken from capabilityCopy. Selections are
    // zero-based: with a count of 4, 3 is accepted and 4 returns -4.
    HalixCapability fresh{};
    wrapper->GetCapability(&fresh);
    if (selection >= fresh.colourMatrices.count)
        return -4;
    const int result = wrapper->callInitialised(&TqcamLogicDeviceOps::setRgbMatrixSel, selection);
    rgbMatrixSelection = selection;
    return result;
}

int CTQVORERE::CameraGetFrameCount(int* counts)
{
    if (!wrapper || !wrapper->logicDevice())
        return -3;
    if (!counts)
        return -4;
    // The caller must supply room for three ints: the first counter, the sum of all three, and the
    // sum of the last two. Counters of 100, 3 and 2 give 100, 105 and 5.
    const uint32_t* counters = wrapper->logicDevice()->frameCounters;
    counts[0] = static_cast<int>(counters[0]);
    counts[1] = static_cast<int>(counters[0] + counters[1] + counters[2]);
    counts[2] = static_cast<int>(counters[1] + counters[2]);
    return 1;
}

int CTQVORERE::CameraSetFrameSpeed(int speed)
{
    if (!wrapper)
        return -3;
    // The video is closed before the speed changes and reopened afterwards unless the camera is
    // stopped. Reopening doesn't depend on the result, so a refused speed still leaves a running
    // camera with its video open.
    wrapper->CloseVideo();
    const int result = wrapper->callInitialised(&TqcamLogicDeviceOps::setFrameSpeed, static_cast<uint8_t>(speed));
    if (state != kStopped)
        wrapper->OpenVideo();
    return result;
}

int CTQVORERE::CameraSetTriggerMode(int value)
{
    if (!wrapper)
        return -3;
    const int result = wrapper->callInitialised(&TqcamLogicDeviceOps::setTriggerMode, static_cast<uint8_t>(value));
    // CameraGetImageData picks between trigger and main frames by this cache, so it follows the
    // device only when the mode was accepted.
    if (result == 1)
        triggerModeCache = value;
    return result;
}

int CTQVORERE::CameraGetTriggerMode(int* value)
{
    if (!wrapper)
        return -3;
    int current = 0;
    const int result = wrapper->call(&TqcamLogicDeviceOps::getTriggerMode, &current);
    if (result == 1)
        triggerModeCache = current;
    if (value)
        *value = current;
    return result;
}

int CTQVORERE::CameraSetTriggerCount(int count)
{
    if (!wrapper)
        return -3;
    const int result =
        wrapper->callInitialised(&TqcamLogicDeviceOps::setTriggerCount, 1, 0, static_cast<uint8_t>(count));
    // The cache keeps the same narrowed byte that was sent, so the two agree.
    if (result == 1)
        triggerCount = static_cast<uint8_t>(count);
    return result;
}

std::string CTQVORERE::ownIniPath()
{
    std::string folder;
    runtime().cameraManager.FolderByName(name, folder);
    // The friendly name names a file in the driver's folder, never one elsewhere.
    std::string fileName = name;
    // Replacing the separators keeps the name a single path component: "lab/cam1" becomes
    // "lab_cam1.ini" rather than a file in a subfolder "lab".
    for (char& c : fileName)
        if (c == '/')
            c = '_';
    return joinPath(folder, fileName + ".ini");
}

int CTQVORERE::sendIniPath(const char* path)
{
    if (!path)
        return request(LOGIC_REQUEST_INI_PATH, 0, nullptr);
    char buffer[kIniPathSize] = {};
    const std::string text(path);
    // One byte is kept for the terminator, so the longest accepted path has 259 characters. The
    // check also keeps the copy below inside the buffer.
    if (text.size() >= kIniPathSize)
        return -4;
    // std::string::copy adds no terminator; the zero-filled buffer supplies it.
    text.copy(buffer, text.size());
    return request(LOGIC_REQUEST_INI_PATH, 0, buffer);
}

// The path has to reach the device before the load is started. With ownFile set, the path argument
// is ignored in favour of the camera's own file. Otherwise a null path is passed on as null, while
// a path that doesn't exist is refused.
int CTQVORERE::CameraLoadParameterFromIni(const char* path, bool ownFile)
{
    if (!wrapper)
        return -3;
    if (!ownFile && path && !pathExists(path))
        return -4;
    // The string is held in a local so that the pointer from c_str() stays valid during
    // sendIniPath.
    const std::string own = ownFile ? ownIniPath() : std::string();
    if (sendIniPath(ownFile ? own.c_str() : path) == -4)
        return -4;
    const int result = wrapper->LoadParameterFromIni();
    // The load may have changed settings behind the cached fields. The getters are called for
    // their side effect of refreshing those fields, hence the null outputs.
    CameraGetNoiseReduction(nullptr, nullptr);
    CameraGet3DNoiseReduction(nullptr, nullptr);
    if (!ownFile) {
        CameraGetRotation(&rotation);
        CameraGetAeScheme(nullptr);
        CameraGetAeMode(nullptr);
        if (imgp)
            CameraGetInterpolationType(&interpolation);
    }
    return result;
}

int CTQVORERE::CameraSaveParameterToIni(const char* path, bool ownFile)
{
    // Unlike loading, saving needs an explicit path unless the camera's own file is used.
    if (!ownFile && !path)
        return -4;
    if (!wrapper)
        return -3;
    const std::string own = ownFile ? ownIniPath() : std::string();
    if (sendIniPath(ownFile ? own.c_str() : path) == -4)
        return -4;
    return wrapper->callInitialised(&TqcamLogicDeviceOps::saveParametersToIni);
}

// The device loads its team first, and a failure there returns before any host-side value has
// changed. Without a logic device, only the host-side values are restored.
int CTQVORERE::readParameterTeam(int team)
{
    if (wrapper && wrapper->logicDevice()) {
        const int loaded = wrapper->LoadParameters(static_cast<uint8_t>(team));
        if (loaded != 1)
            return loaded;
    }
    if (wrapper && wrapper->logicDevice()) {
        readPreviewGeometry(previewResolution, previewRoi);
        CameraGetNoiseReduction(nullptr, nullptr);
        CameraGet3DNoiseReduction(nullptr, nullptr);
    }
    // The defaults team isn't read from the team store. Its values come from the capability: the
    // first listed resolution, if there is one, and a capture ROI of 0.
    if (static_cast<uint8_t>(team) == kTeamDefaults) {
        if (wrapper)
            wrapper->GetCapability(&capabilityCopy);
        const HalixTable<HalixResolution>& table = capabilityCopy.resolutions;
        if (table.count > 0 && table.entries)
            captureResolution = table.entries[0];
        captureRoi = 0;
        refreshStoredParameters(true);
        return 1;
    }
    teams.setCurrentTeam(static_cast<uint8_t>(team));
    // readTeam starts from the current values, so a field it leaves alone goes back through
    // setCaptureTeamValues as it was captured.
    TeamValues values = captureTeamValues();
    teams.readTeam(team, values);
    teams.setCurrentTeam(static_cast<uint8_t>(team));
    setCaptureTeamValues(values);
    refreshStoredParameters(true);
    if (wrapper) {
        HalixCapability unused{};
        wrapper->GetCapability(&unused);
        // The -1 stands for "not known" and remains if the device doesn't fill in a selection.
        rgbMatrixSelection = -1;
        wrapper->call(&TqcamLogicDeviceOps::getRgbMatrixSel, &rgbMatrixSelection);
    }
    return 1;
}

int CTQVORERE::saveParameterTeam(int team)
{
    const uint8_t number = static_cast<uint8_t>(team);
    if (wrapper && wrapper->logicDevice())
        wrapper->call(&TqcamLogicDeviceOps::saveParameters, number);
    if (imgp)
        imgp->ops->saveParameters(imgp, team);
    // writeCurrentTeam takes no argument, so the number must be set before it runs.
    teams.setCurrentTeam(number);
    teams.writeTeam(team, captureTeamValues());
    teams.writeCurrentTeam();
    return 1;
}

int CTQVORERE::CameraCreateDefectCorrectionInfo()
{
    if (!wrapper)
        return -3;
    // Any writeToEeprom value other than 1 is passed on as 0.
    return wrapper->call(&TqcamLogicDeviceOps::createDefectCorrectionInfo, writeToEeprom == 1 ? 1 : 0);
}

int CTQVORERE::CameraShowSettingPage(HalixWindow parent, int page)
{
    if (!parent)
        return -4;
    // Page 0 belongs to the camera device and page 1 to the image processor. A page whose owner is
    // absent returns -4 here, whereas CameraGetPropertyPageInfo returns -3 for the same case.
    switch (static_cast<uint8_t>(page)) {
    case 0:
        if (!wrapper)
            return -4;
        return wrapper->call(&TqcamLogicDeviceOps::showSettingPage, parent);
    case 1:
        return imgp ? imgp->ops->showSettingPage(imgp, parent) : -4;
    default:
        return -4;
    }
}

int CTQVORERE::CameraGetPropertyPageInfo(void* info, int page)
{
    switch (static_cast<uint8_t>(page)) {
    case 0:
        return wrapper ? wrapper->call(&TqcamLogicDeviceOps::getPropertyPageInfo, info) : -3;
    case 1:
        return imgp ? imgp->ops->getPropertyPageInfo(imgp, info) : -3;
    default:
        return -4;
    }
}

int CTQVORERE::setRecordEncoder(int index)
{
    recordEncoder = index;
    platform::writePrivateProfileString("RECORD", "Encoder", std::to_string(index).c_str(), iniPath);
    return 1;
}

int CTQVORERE::setRecordQuality(int quality)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, far above
    // 10000. The accepted range is 0 to 10000 inclusive.
    if (static_cast<unsigned>(quality) > kMaximumAviQuality)
        return -4;
    recordQuality = quality;
    platform::writePrivateProfileString("RECORD", "Quality", std::to_string(quality).c_str(), iniPath);
    return 1;
}

}  // namespace vantri
