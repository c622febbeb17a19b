/*
 * Keeps four numbered sets of DWORD values, and the number of the current set, in the registry
 * under HKEY_CURRENT_USER. The constructor builds the four key paths once, and each method that
 * reads or writes opens the key it needs for that one call. The current number lives in memory as
 * team. Reading or writing a set changes it there, and saving it takes a separate call of
 * writeCurrentTeam.
 */
#include "ParameterTeams.h"

#include <platform/Registry.h>

namespace vantri {

namespace {

constexpr uint32_t kNoTeam = 255;
constexpr const char* kTeamKeys[4] = {"setupa", "setupb", "setupc", "setupd"};

}  // namespace

std::string cameraKeyName(const std::string& name)
{
    // For "USB3 Camera(1)@0" the positions are open 11, close 13 and at 14, so the result joins
    // characters 0 to 10 with "@0".
    const size_t at = name.rfind('@');
    const size_t open = name.rfind('(');
    const size_t close = name.rfind(')');
    if (at != std::string::npos && at > 0 && open != std::string::npos && open > 0 && open < at &&
        close != std::string::npos && close + 1 == at && close < open + 6)
        return name.substr(0, open) + name.substr(at);
    return name;
}

ParameterTeams::ParameterTeams(const std::string& keyName)
{
    for (int index = 0; index < 4; ++index)
        keys[index] = "Software\\" + keyName + "\\" + kTeamKeys[index];
}

const std::string& ParameterTeams::keyPath(int number) const
{
    // Numbers outside 1 to 3 share the key of team 0.
    return keys[(number >= 1 && number <= 3) ? number : 0];
}

int ParameterTeams::readTeam(int number, TeamValues& values)
{
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(number)) != platform::RegistryResult::Ok)
        return 0;
    for (auto& [name, value] : values)
        key.readDword(name, value);
    team = static_cast<uint8_t>(number);
    return 1;
}

int ParameterTeams::writeTeam(int number, const TeamValues& values)
{
    // Set before the key is opened, so the team becomes current even when 0 is returned; readTeam
    // switches only after a successful open.
    team = static_cast<uint8_t>(number);
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keyPath(number)) != platform::RegistryResult::Ok)
        return 0;
    for (const auto& [name, value] : values)
        key.writeDword(name, value);
    return 1;
}

int ParameterTeams::readCurrentTeam(uint8_t& out)
{
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keys[0]) != platform::RegistryResult::Ok)
        return 0;
    // Stays 255 when no value is read, which the return below turns into 0.
    uint32_t value = kNoTeam;
    key.readDword(kCurrentTeamValue, value);
    out = static_cast<uint8_t>(value);
    return out == kNoTeam ? 0 : 1;
}

void ParameterTeams::loadCurrentTeam()
{
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keys[0]) != platform::RegistryResult::Ok) {
        team = 0;
        return;
    }
    uint32_t value = 0;
    if (key.readDword(kCurrentTeamValue, value) == platform::RegistryResult::Ok)
        team = static_cast<uint8_t>(value);
}

int ParameterTeams::writeCurrentTeam()
{
    platform::RegistryKey key;
    if (key.create(platform::RegistryRoot::CurrentUser, keys[0]) != platform::RegistryResult::Ok)
        return 0;
    return key.writeDword(kCurrentTeamValue, team) == platform::RegistryResult::Ok ? 1 : 0;
}

}  // namespace vantri
