/*
 * Loads and saves the camera's parameters as four teams, each under its own registry key. One
 * table ties value names to member fields, and both directions walk it, so a parameter added there
 * is loaded and saved alike. The exposure time and the PID count are handled apart from the table.
 * The number of the current team is kept in team 0's key, where the constructor looks it up before
 * loading.
 */
#include "CamUsb.h"

#include <platform/Registry.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tqvorere2010 {

namespace {

constexpr const char* kTeamKeys[CamUsb::kTeams] = {"setupa", "setupb", "setupc", "setupd"};
constexpr const char* kTeamIndexValue = "ParTeam Team";

// Team numbers outside 0..3 are team 0 everywhere: key, current team and stored index.
int teamSlot(int team)
{
    return team >= 0 && team < CamUsb::kTeams ? team : 0;
}

std::string keyPath(const CameraModel& model, int team)
{
    return std::string("Software\\Korrin\\") + model.registryProduct + "\\" + kTeamKeys[teamSlot(team)];
}

struct TeamValue {
    // The exact registry value name, including any trailing space; a changed name no longer finds
    // the settings already stored.
    const char* name;
    // Limits applied on loading; saving writes the field as it is.
    std::uint32_t low, high;
    // A pointer to member, so one static table serves any camera object.
    std::atomic<int> CamUsb::*field;
    std::uint32_t storedMask;
};

// In the order they are read and written.
const TeamValue kTeamValues[] = {
    {"bAutoExposure", 0, 1, &CamUsb::autoExposure, 0xFFFFFFFF},
    {"ExposureTime", 1, 4340700, &CamUsb::exposureRows, 0xFFFF},
    {"ExposureTarget", 40, 200, &CamUsb::aeTarget, 0xFF},
    {"Analog Gain", 0, 1023, &CamUsb::analogGain, 0xFFFF},
    {"bAutoWB", 0, 1, &CamUsb::whiteBalanceRequest, 0xFFFFFFFF},
    {"Gain r", 0, 255, &CamUsb::gainRed, 0xFF},
    {"Gain g", 0, 255, &CamUsb::gainGreen, 0xFF},
    {"Gain b", 0, 255, &CamUsb::gainBlue, 0xFF},
    {"Gamma", 10, 250, &CamUsb::gamma, 0xFF},
    {"Contrast", 0, 100, &CamUsb::contrast, 0xFF},
    {"Color Correct Enable ", 0, 1, &CamUsb::colourCorrection, 0xFFFFFFFF},
    {"Saturation", 0, 255, &CamUsb::saturation, 0xFF},
    {"Data Width", 0, 1, &CamUsb::wideData, 0xFFFFFFFF},
    {"Frame Speed", 0, 2, &CamUsb::frameSpeed, 0xFF},
    {"Mono Mode", 0, 1, &CamUsb::monochrome, 0xFFFFFFFF},
    {"VFlip Mode", 0, 1, &CamUsb::verticalFlip, 0xFFFFFFFF},
    {"HFlip Mode", 0, 1, &CamUsb::horizontalFlip, 0xFFFFFFFF},
    {"Low Power", 0, 1, &CamUsb::longExposurePower, 0xFFFFFFFF},
    {"Black Level", 0, 255, &CamUsb::blackLevel, 0xFF},
    {"Data Sel", 0, 2, &CamUsb::dataSelect, 0xFF},
};
constexpr const char* kMicrosecondsValue = "EXPTIME US";
constexpr const char* kPidCountValue = "PID cnt";

}  // namespace

bool CamUsb::loadTeam(int team)
{
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(model, team)) != platform::RegistryResult::Ok) return false;
    for (const TeamValue& entry : kTeamValues) {
        std::uint32_t value = 0;
        // A value that cannot be read leaves its field alone, so the default or the previous
        // team's setting remains. A stored contrast of 500 is loaded as 100.
        if (key.readDword(entry.name, value) == platform::RegistryResult::Ok)
            (this->*entry.field) = static_cast<int>(std::clamp(value, entry.low, entry.high) & entry.storedMask);
    }
    std::uint32_t value = 0;
    // Taken without limits here. The next start converts it to rows, and that result replaces the
    // row count loaded above.
    if (key.readDword(kMicrosecondsValue, value) == platform::RegistryResult::Ok) exposureMicroseconds = value;
    if (key.readDword(kPidCountValue, value) == platform::RegistryResult::Ok) pidCount = static_cast<int>(std::min(value, 255u));
    // Reached only once the key is open, so a failed load keeps the former team number. The lookup
    // tables are not rebuilt here; that is left to the caller, as in the constructor.
    currentTeam = teamSlot(team);
    return true;
}

bool CamUsb::saveTeam(int team)
{
    currentTeam = teamSlot(team);
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(model, team)) != platform::RegistryResult::Ok) return false;
    // One write of the registry file for the whole team.
    std::vector<std::pair<std::string, std::uint32_t>> values;
    for (const TeamValue& entry : kTeamValues)
        values.emplace_back(entry.name, static_cast<std::uint32_t>((this->*entry.field).load()));
    // The time is derived from the rows at the present frame speed: a row time of 30 and 200 rows
    // store 6000, which a start at the same speed turns back into (15 + 6000) / 30 = 200 rows.
    values.emplace_back(kMicrosecondsValue,
                        static_cast<std::uint32_t>(rowTime()) * static_cast<std::uint32_t>(exposureRows.load()));
    values.emplace_back(kPidCountValue, static_cast<std::uint32_t>(pidCount.load()));
    key.writeDwords(values);
    // Closed before the next open, which for team 0 names the same key.
    key.close();
    platform::RegistryKey first;
    if (first.create(platform::RegistryRoot::CurrentUser, keyPath(model, 0)) != platform::RegistryResult::Ok) return false;
    first.writeDword(kTeamIndexValue, static_cast<std::uint32_t>(currentTeam.load()));
    return true;
}

// The constructor's first step: the current team's index, kept to 0..3.
int storedTeamIndex(const CameraModel& model)
{
    // Read from team 0's key, the place where saveTeam puts the index whichever team it saves.
    platform::RegistryKey key;
    std::uint32_t value = 0;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(model, 0)) != platform::RegistryResult::Ok
        || key.readDword(kTeamIndexValue, value) != platform::RegistryResult::Ok)
        return 0;
    return static_cast<int>(std::min(value, 3u));
}

}  // namespace tqvorere2010
