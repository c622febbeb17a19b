/*
 * Checks how settings survive in the registry, where they are kept in numbered teams. One test
 * saves teams through the library and lets a separate process read them back; others write
 * registry values by hand before CameraInit, or look at what the library stored. The last suite
 * starts with nothing saved and checks the defaults of three builds. Since CameraInit loads the
 * settings, whatever a test wants loaded has to be in the registry before that call.
 */
#include "CameraFixture.h"

#include <platform/Registry.h>

#include <array>
#include <cstdio>
#include <memory>

namespace tqvorere::testing {
namespace {

// Runs the team reader on a build in a child process and returns its one line.
std::string readInFreshProcess(const Build& build)
{
    // The command goes through a shell; the quotes keep a path with spaces together as one
    // argument.
    const std::string command = std::string(TQVORERE_TEAM_READER) + " '" + build.path + "' " + build.firmware->deviceWord;
    // pclose waits for the child to end. If popen fails, the pointer is null, the deleter is not
    // run and the function returns an empty string, which fails the caller's comparison.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string line;
    std::array<char, 512> chunk{};
    // fgets delivers at most 511 characters at a time, so longer output is joined from several
    // chunks.
    while (pipe && fgets(chunk.data(), chunk.size(), pipe.get()))
        line += chunk.data();
    return line;
}

class ParameterTeams : public CameraTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParameterTeams, SavedTeamIsLoadedByAFreshProcess)
{
    const Build& build = buildNamed(GetParam());
    {
        // The inner block ends the library object's life before the child starts, so the child can
        // learn the values only from what was saved.
        auto camera = plug(build, 0);
        CameraLibrary library(build.path);
        ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
        // 9 is not a team number, so a getter that writes nothing would be noticed.
        unsigned char team = 9;
        library.CameraGetCurrentParameterTeam(&team);
        EXPECT_EQ(team, 0) << "a fresh registry starts at team 0";
        library.CameraSetAeState(0);
        // 77 differs from the default target of each build run here (120 or 80), so finding it
        // later shows that the saved value was loaded.
        library.CameraSetAeTarget(77);
        library.CameraSetGamma(90);
        library.CameraSetContrast(40);
        library.CameraSetSaturation(99);
        library.CameraSetFrameSpeed(2);
        library.CameraSetGain(70, 60, 90);
        library.CameraSetMirror(0, 1);
        library.CameraSetAnalogGain(33);
        ASSERT_EQ(library.CameraSaveParameter(2), 1);
        library.CameraSetGamma(120);  // not saved into team 2 ...
        library.CameraSaveParameter(1);  // ... but into team 1, which becomes current
        // Reading a team also makes it the current one, which decides where CameraUnInit saves and
        // which team the child starts with.
        ASSERT_EQ(library.CameraReadParameter(2), 1);
        EXPECT_EQ(library.CameraUnInit(), 1);  // saves team 2 again, with gamma back at 90
    }
    auto camera = plug(build, 0);
    EXPECT_EQ(readInFreshProcess(build),
              "team=2 ae=0 target=77 gamma=90 contrast=40 saturation=99 speed=2 gains=70,60,90 hflip=1 gain=33\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, ParameterTeams, ::testing::Values("Ferrio", "Lumbo", "Ostivo"));

TEST_F(ParameterTeams, ValuesOutOfRangeAreClampedAndWrongTypesIgnored)
{
    const Build& build = buildNamed("Ferrio");
    platform::RegistryKey key;
    ASSERT_EQ(key.create(platform::RegistryRoot::CurrentUser, "Software\\Korrin\\Quarvel\\dshow"), platform::RegistryResult::Ok);
    // Each value tests one rule: 10 is raised to the lower limit 40, 300 is cut to the upper limit
    // 250, and a string is ignored even though its text is a number.
    key.writeDword("AETarget", 10);
    key.writeDword("Gamma", 300);
    key.writeString("Contrast", "55");
    // A zero gain is the edge case for the processing step, which must still return 1 at the end
    // of this test.
    key.writeDword("r", 0);
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    unsigned char target = 0, gamma = 0, contrast = 0;
    library.CameraGetAeTarget(&target);
    library.CameraGetGamma(&gamma);
    library.CameraGetContrast(&contrast);
    EXPECT_EQ(target, 40);
    EXPECT_EQ(gamma, 250);
    EXPECT_EQ(contrast, 30) << "a string value keeps the default";
    std::vector<uint8_t> raw(640 * 480), rgb(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
    EXPECT_EQ(library.CameraImageProcess(raw.data(), rgb.data()), 1) << "a zero red gain is processed";
    library.CameraUnInit();
}

TEST_F(ParameterTeams, TeamNumbersOutsideZeroToThreeUseTeamZero)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    ASSERT_EQ(library.CameraSaveParameter(7), 1);
    unsigned char team = 9;
    library.CameraGetCurrentParameterTeam(&team);
    EXPECT_EQ(team, 0);
    platform::RegistryKey key;
    key.create(platform::RegistryRoot::CurrentUser, "Software\\Korrin\\Quarvel\\dshow");
    uint32_t stored = 9;
    // The getter alone would not show what was written. The stored number must be 0 too, so 7
    // never reaches the registry.
    ASSERT_EQ(key.readDword("ParaTeam", stored), platform::RegistryResult::Ok);
    EXPECT_EQ(stored, 0u);
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere::testing

namespace tqvorere::testing {
namespace {

// One row per build: the values its getters must report right after CameraInit, before a frame has
// been taken.
struct DefaultsCase {
    const char* build;
    int aeTarget, whiteBalanceRequest, saturation;
};

class BuildDefaults : public CameraTest, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(BuildDefaults, FreshRegistryGivesTheModelsDefaults)
{
    const DefaultsCase& c = GetParam();
    const Build& build = buildNamed(c.build);
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    unsigned char target = 0, saturation = 0;
    // -1 is neither of the two expected answers, 0 and 1, so an untouched variable fails the
    // check.
    int request = -1;
    library.CameraGetAeTarget(&target);
    library.CameraGetAWBState(&request);
    library.CameraGetSaturation(&saturation);
    EXPECT_EQ(target, c.aeTarget);
    EXPECT_EQ(request, c.whiteBalanceRequest);
    EXPECT_EQ(saturation, c.saturation);
    std::vector<uint8_t> rgb(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(rgb.data(), 1), 1);
    library.CameraGetAWBState(&request);
    // Only Lumbo starts with a request of 1, so it is the build where this shows a change; the
    // others must simply stay at 0.
    EXPECT_EQ(request, 0) << "the first processed colour frame consumes the request";
    library.CameraUnInit();
}

// The last argument names each case after its build instead of by index; such names must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Builds, BuildDefaults,
                         ::testing::Values(DefaultsCase{"Ferrio", 120, 0, 120}, DefaultsCase{"Lumbo", 80, 1, 120},
                                           DefaultsCase{"Ostivo", 80, 0, 100}),
                         [](const auto& info) { return std::string(info.param.build); });

}  // namespace
}  // namespace tqvorere::testing
