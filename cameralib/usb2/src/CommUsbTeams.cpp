/*
 * Moves the camera settings between the member fields and the current user's registry, where each
 * model has four parameter sets called teams. loadDefaults gives the fields their starting values,
 * readTeam lays the stored values over them, and saveTeam writes them back. The number of the team
 * in use is kept in the key of team 0, whichever team is active. Nothing here writes to the
 * sensor, so loaded values take effect there when the sensor code applies them.
 */
#include "CommUsb.h"

#include <platform/Registry.h>
#include <tqvorere/CameraApi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tqvorere {

namespace {

constexpr const char* kTeamKeys[4] = {"dshow", "dshowB", "dshowC", "dshowD"};
constexpr const char* kTeamIndexValue = "ParaTeam";

int teamSlot(int team)
{
    // A team outside 0 to 3 counts as team 0, which keeps the key lookup within its array.
    return team >= 0 && team <= 3 ? team : 0;
}

std::string keyPath(const ModelData& model, int team)
{
    return std::string("Software\\Korrin\\") + model.registryWord + "\\" + kTeamKeys[teamSlot(team)];
}

// Reads a DWORD clamped (unsigned) to [low, high]; a missing value keeps `field`.
template <typename Field>
void readClamped(const platform::RegistryKey& key, const char* name, uint32_t low, uint32_t high, Field& field)
{
    // A stored -1 arrives as 0xFFFFFFFF and so ends up at `high`, not at `low`. The field has to
    // offer load(), whose type decides the cast.
    uint32_t value = 0;
    if (key.readDword(name, value) == platform::RegistryResult::Ok)
        field = static_cast<std::decay_t<decltype(field.load())>>(std::clamp(value, low, high));
}

}  // namespace

void CommUsb::loadDefaults()
{
    autoExposure = 1;
    aeTarget = model.aeTarget;
    exposureRows = 300;
    analogGain = 20;
    whiteBalanceRequest = model.autoWhiteBalance;
    gainRed = 74;
    gainGreen = 64;
    gainBlue = 96;
    gamma = 80;
    contrast = 30;
    colourEnhancement = 1;
    saturation = model.saturation;
    frameSpeed = 0;
    lightFrequency = 0;
    monochrome = 0;
    verticalFlip = 0;
    horizontalFlip = 0;
    savedResolution = 0;
    exposureMicroseconds = model.exposureMicroseconds;
    captureResolution = 0;
    pidCount = 0;
    currentTeam = 0;
    // Matches the upper limit that readTeam accepts for ExposureTime.
    maxExposureRows = 4000;
    flickerRows = 100;
    // The object works on its own copy, so a reset restores the model's line lengths whatever was
    // changed in between.
    std::copy(std::begin(model.lineLengths), std::end(model.lineLengths), lineLengths);
    resolutionIndex = 0;
    {
        std::lock_guard<std::mutex> lock(deadPixelMutex);
        deadPixels.clear();
    }
    deadPixelDetectionRequest = 0;
    demosaicMethod = 0;
    {
        std::lock_guard<std::mutex> lock(windowMutex);
        displaySource = {0, 0, -1, -1};
    }
    // Gamma and contrast reach the image through the tone table alone, so it has to follow the
    // values set above.
    rebuildToneTable();
}

int CommUsb::readTeam(int team)
{
    platform::RegistryKey key;
    // If the key can't be had, no field has been touched yet. A key without values is no error:
    // the fields keep what they held, so loadDefaults should run first where defaults are wanted.
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(model, team)) != platform::RegistryResult::Ok)
        return CAMERA_REFUSED;
    readClamped(key, "AutoExposure", 0, 1, autoExposure);
    readClamped(key, "AETarget", 40, 200, aeTarget);
    // This value counts sensor rows; the exposure in microseconds is a separate value further
    // down, and initCamera derives the rows from that one.
    readClamped(key, "ExposureTime", 1, 4000, exposureRows);
    readClamped(key, "AnalogGain", 0, static_cast<uint32_t>(model.analogGainReadLimit), analogGain);
    // The stored flag becomes a request, which the next colour frame answers by measuring new
    // gains over those read below.
    readClamped(key, "bAutoWB", 0, 1, whiteBalanceRequest);
    readClamped(key, "r", 0, 255, gainRed);
    readClamped(key, "g", 0, 255, gainGreen);
    readClamped(key, "b", 0, 255, gainBlue);
    readClamped(key, "Gamma", 10, 250, gamma);
    readClamped(key, "Contrast", 0, 100, contrast);
    readClamped(key, "EnableSaturation", 0, 1, colourEnhancement);
    readClamped(key, "Saturation", 0, 255, saturation);
    readClamped(key, "Speed", 0, 3, frameSpeed);
    readClamped(key, "HZ", 0, 1, lightFrequency);
    readClamped(key, "Mono", 0, 1, monochrome);
    readClamped(key, "VFlip", 0, 1, verticalFlip);
    readClamped(key, "HFlip", 0, 1, horizontalFlip);
    readClamped(key, model.sizeValueName, 0, 5, savedResolution);
    readClamped(key, "EXPTIME US", model.exposureMicrosecondsReadMin, 0xFFFFFFFFu, exposureMicroseconds);
    if (model.keepsCaptureSizeAndPidCount) {
        // Set before the read so that a missing CaptureSize falls back to the saved resolution.
        captureResolution = savedResolution.load();
        readClamped(key, "CaptureSize", 0, 5, captureResolution);
        readClamped(key, "PID cnt", 0, 255, pidCount);
    }
    key.close();
    currentTeam = teamSlot(team);
    return CAMERA_OK;
}

// The team's values go into the registry in one write; the team index goes to the first
// team's key, in the same write when that is the team saved.
int CommUsb::saveTeam(int team)
{
    // The team becomes current even if the registry then refuses the write.
    currentTeam = teamSlot(team);
    std::vector<std::pair<std::string, uint32_t>> values = {
        {"AutoExposure", autoExposure},   {"ExposureTime", exposureRows}, {"AETarget", aeTarget},
        {"AnalogGain", analogGain},       {"bAutoWB", whiteBalanceRequest}, {"r", gainRed},
        {"g", gainGreen},                 {"b", gainBlue},                 {"Gamma", gamma},
        {"Contrast", contrast},           {"EnableSaturation", colourEnhancement}, {"Saturation", saturation},
        {"Speed", frameSpeed},            {"HZ", lightFrequency},          {"Mono", monochrome},
        {"VFlip", verticalFlip},          {"HFlip", horizontalFlip},       {model.sizeValueName, savedResolution},
    };
    // The time is rebuilt from whole rows, which loses the remainder: 10000 microseconds at a row
    // time of 30 are 333 rows, and come back as 9990. Models with the flag leave the stored time
    // alone while the exposure is as it was at start-up.
    if (!model.writesExposureMicrosecondsOnlyWhenChanged || exposureRows != exposureRowsAtInit)
        values.emplace_back("EXPTIME US", static_cast<uint32_t>(rowTime) * static_cast<uint32_t>(exposureRows));
    if (model.keepsCaptureSizeAndPidCount) {
        values.emplace_back("CaptureSize", captureResolution);
        values.emplace_back("PID cnt", pidCount);
    }
    const bool indexInTeamKey = currentTeam == 0;
    if (indexInTeamKey)
        values.emplace_back(kTeamIndexValue, 0);
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(model, team)) != platform::RegistryResult::Ok ||
        key.writeDwords(values) != platform::RegistryResult::Ok)
        return CAMERA_REFUSED;
    if (indexInTeamKey)
        return CAMERA_OK;
    // Reached after the team's own values are stored, so a failed save leaves the old team index
    // in place.
    platform::RegistryKey base;
    if (base.create(platform::RegistryRoot::CurrentUser, keyPath(model, 0)) != platform::RegistryResult::Ok ||
        base.writeDword(kTeamIndexValue, static_cast<uint32_t>(currentTeam)) != platform::RegistryResult::Ok)
        return CAMERA_REFUSED;
    return CAMERA_OK;
}

void CommUsb::readCurrentTeamIndex()
{
    platform::RegistryKey base;
    if (base.create(platform::RegistryRoot::CurrentUser, keyPath(model, 0)) != platform::RegistryResult::Ok)
        return;
    // A missing value leaves `currentTeam` as it was, and a stored number above 3 becomes 3.
    readClamped(base, kTeamIndexValue, 0, 3, currentTeam);
}

}  // namespace tqvorere
