/*
 * Checks how sets of capture values, called teams, are kept per camera in the current user's
 * registry. A camera's name is first reduced to a key name, which ParameterTeams turns into one
 * key per team; the number of the current team is stored under the key of team zero. The tests
 * write through one side and read through the other, either a second ParameterTeams or the
 * registry directly.
 */
#include <gtest/gtest.h>

#include <platform/Registry.h>

#include "ParameterTeams.h"

using namespace vantri;

namespace {

TEST(CameraKeyName, DropsAShortParenthesisedPartBeforeTheLastAt)
{
    struct Case {
        const char* name;
        const char* key;
    };
    // Up to four characters in the parentheses are dropped, five are kept. The part must touch the
    // last @ and have something before it, so "(1)@0" stays whole.
    for (const Case& c : {Case{"USB3 Camera(1)@0", "USB3 Camera@0"}, Case{"USB3 Camera(ABCD)@0", "USB3 Camera@0"},
                          Case{"USB3 Camera(ABCDE)@0", "USB3 Camera(ABCDE)@0"}, Case{"USB3 Camera(1) @0", "USB3 Camera(1) @0"},
                          Case{"(1)@0", "(1)@0"}, Case{"Camera(1)", "Camera(1)"}, Case{"A(1)@0(2)@1", "A(1)@0@1"}})
        EXPECT_EQ(cameraKeyName(c.name), c.key) << c.name;
}

// The order is fixed because the tests pick values by index: 0 is the width, 3 the vertical
// offset, base + 3.
TeamValues sixValues(uint32_t base)
{
    return {{kTeamCaptureWidth, base}, {kTeamCaptureHeight, base + 1}, {kTeamCaptureHorizontalOffset, base + 2},
            {kTeamCaptureVerticalOffset, base + 3}, {kTeamCaptureRoi, 1}, {kTeamCaptureSizeSel, 2}};
}

TEST(ParameterTeams, SavedTeamGoesToItsKeyAndBecomesCurrent)
{
    ParameterTeams teams(cameraKeyName("Teams Camera(1)@0"));
    ASSERT_EQ(teams.writeTeam(2, sixValues(100)), 1);
    ASSERT_EQ(teams.writeCurrentTeam(), 1);

    platform::RegistryKey key;
    ASSERT_EQ(key.open(platform::RegistryRoot::CurrentUser, "Software\\Teams Camera@0\\setupc"), platform::RegistryResult::Ok);
    uint32_t width = 0;
    EXPECT_EQ(key.readDword("SDKCapWidth", width), platform::RegistryResult::Ok);
    EXPECT_EQ(width, 100u);
    // Team 2 was written to setupc, but its number goes to setupa.
    ASSERT_EQ(key.open(platform::RegistryRoot::CurrentUser, "Software\\Teams Camera@0\\setupa"), platform::RegistryResult::Ok);
    uint32_t current = 0;
    EXPECT_EQ(key.readDword("ParTeam Team", current), platform::RegistryResult::Ok);
    EXPECT_EQ(current, 2u);

    ParameterTeams reader("Teams Camera@0");
    uint8_t team = 0;
    EXPECT_EQ(reader.readCurrentTeam(team), 1);
    EXPECT_EQ(team, 2);
    // Different from what was saved, so 100 and 103 can only come from the registry.
    TeamValues values = sixValues(0);
    ASSERT_EQ(reader.readTeam(2, values), 1);
    EXPECT_EQ(values[0].second, 100u);
    EXPECT_EQ(values[3].second, 103u);
}

TEST(ParameterTeams, OtherTeamNumbersUseTeamZeroAndOddValuesAreIgnored)
{
    ParameterTeams teams("Odd Camera");
    EXPECT_EQ(teams.keyPath(7), teams.keyPath(0));
    platform::RegistryKey key;
    ASSERT_EQ(key.create(platform::RegistryRoot::CurrentUser, teams.keyPath(0)), platform::RegistryResult::Ok);
    const uint16_t shortValue = 9;
    key.setValue("SDKCapWidth", platform::kRegistryDword, &shortValue, sizeof shortValue);
    key.writeString("SDKCapHeight", "12");
    key.writeDword("SDKCapHOff", 5);

    TeamValues values = sixValues(50);
    ASSERT_EQ(teams.readTeam(7, values), 1);
    // The number is remembered as given, although team zero's key was read.
    EXPECT_EQ(teams.currentTeam(), 7);
    EXPECT_EQ(values[0].second, 50u) << "a DWORD of two bytes is not read";
    EXPECT_EQ(values[1].second, 51u) << "a string is not read";
    EXPECT_EQ(values[2].second, 5u);

    uint8_t team = 3;
    EXPECT_EQ(teams.readCurrentTeam(team), 0) << "no team saved";
    key.writeDword("ParTeam Team", 0x1FF);
    EXPECT_EQ(teams.readCurrentTeam(team), 0) << "low byte 255: no team";
}

}  // namespace
