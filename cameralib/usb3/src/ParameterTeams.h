#pragma once

// The registry side of a legacy camera's four parameter teams: per team the capture size
// values under HKEY_CURRENT_USER "Software\<key name>\setupa" to "setupd", and the current
// team as "ParTeam Team" in the key of team 0.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantri {

// The camera's key name: its friendly name without a parenthesised part of at most four
// characters that stands directly before the last "@" ("USB3 Camera(1)@0" gives
// "USB3 Camera@0").
std::string cameraKeyName(const std::string& friendlyName);

// Names and values of the registry values of one team, in order.
using TeamValues = std::vector<std::pair<const char*, uint32_t>>;

class ParameterTeams {
public:
    explicit ParameterTeams(const std::string& keyName);

    // Replaces each value of the table by the registry's when one is read (a DWORD of four
    // bytes) and makes the team current; 0 when the key cannot be opened.
    int readTeam(int team, TeamValues& values);
    // Makes the team current and writes every value; 0 when the key cannot be opened.
    int writeTeam(int team, const TeamValues& values);
    // The saved current team; 1 unless none was saved (255), 0 when the key cannot be opened.
    int readCurrentTeam(uint8_t& team);
    // At open: the saved current team's low byte becomes current (unchanged when none was
    // saved); 0 when the key cannot be opened.
    void loadCurrentTeam();
    // Writes "ParTeam Team" with the current team into the key of team 0.
    int writeCurrentTeam();

    uint8_t currentTeam() const { return team; }
    void setCurrentTeam(uint8_t value) { team = value; }
    const std::string& keyPath(int team) const;

private:
    uint8_t team = 0;
    std::string keys[4];
};

// The six capture-size values of a team.
inline constexpr const char* kTeamCaptureWidth = "SDKCapWidth";
inline constexpr const char* kTeamCaptureHeight = "SDKCapHeight";
inline constexpr const char* kTeamCaptureHorizontalOffset = "SDKCapHOff";
inline constexpr const char* kTeamCaptureVerticalOffset = "SDKCapVOff";
inline constexpr const char* kTeamCaptureRoi = "SDKCapROI";
inline constexpr const char* kTeamCaptureSizeSel = "SDKCapSizeSel";
inline constexpr const char* kCurrentTeamValue = "ParTeam Team";

}  // namespace vantri
