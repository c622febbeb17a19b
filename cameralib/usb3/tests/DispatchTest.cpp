// The exported Camera* functions: the device list fixes the driver model once, every entry
// then reaches the twin of that model, and the aliases follow the mode.

#include <gtest/gtest.h>

#include <functional>

#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/NewModelCamera.h>

#include "NewModelFixture.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

constexpr const char* kLegacyName = "USB3 Camera@0";
constexpr const char* kNewName = "Dravo-A@0";

// Lists cameras through the exported function and keeps the records for the checks. The member
// library is constructed before SetUp sets the work path, so nothing in its construction may count
// on that value.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override { setHalix2Value("WorkPath", freshFolder("work-dispatch")); }

    // The count goes in as the room and comes back as the number of records. Clamping it to
    // 0..room keeps the copy inside the vector even if the library answers a wrong count: room 4
    // and count 1 keep one record, a count of 9 would keep four.
    int list(int room)
    {
        std::vector<HalixDeviceInfo> records(static_cast<size_t>(room));
        count = room;
        const int result = library.CameraGetDevList(records.data(), &count);
        listed.assign(records.begin(), records.begin() + std::max(std::min(count, room), 0));
        return result;
    }

    // A member, so each test starts with its own library object and a mode that no earlier test
    // has fixed.
    Usb3Library library{{"Sim.tqcam", "Sim.tqcam.dll"}};
    std::vector<HalixDeviceInfo> listed;
    int count = 0;
};

TEST_F(Dispatch, TheNewModelWinsWhenBothModelsSeeCameras)
{
    plugLegacyCamera("Sim", testCamera(kLegacyName));
    plugNewCamera("Sim", testNewCamera(kNewName));
    ASSERT_EQ(list(4), 1);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(listed[0].friendlyName, kNewName);
    // The second call takes the path of an already fixed mode, which must ask the new model alone.
    ASSERT_EQ(list(4), 1);
    ASSERT_EQ(count, 1) << "legacy cameras are not listed again";
    int id = 0;
    // The legacy camera is still plugged in, but the name is looked up in the model in use, which
    // never listed it.
    EXPECT_EQ(library.CameraInitEx(kLegacyName, &id), -1100);
    ASSERT_EQ(library.CameraInitEx(kNewName, &id), 1);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(library.CameraPlay(id), 1);
    // A twin called by its prefixed name does not follow the mode, so the same ID that just played
    // is unknown here.
    EXPECT_EQ(library.Halix1_CameraPlay(id), -3) << "the legacy family has no such camera";
    EXPECT_EQ(library.CameraUnInit(id), 1);
}

TEST_F(Dispatch, TheLegacyModelServesWhenNoNewModelCameraIsSeen)
{
    plugLegacyCamera("Sim", testCamera(kLegacyName));
    plugLegacyCamera("Sim", testCamera("USB3 Camera@1"));
    // Two cameras are plugged in but there is room for one, so the count is cut to 1 while the
    // call still succeeds. This first list fixes the mode as legacy.
    ASSERT_EQ(list(1), 1);
    ASSERT_EQ(count, 1) << "within the room";
    EXPECT_STREQ(listed[0].friendlyName, kLegacyName);

    // Plugged in after the mode was fixed. The count of 2 below is therefore the two legacy
    // cameras, not one of each kind.
    plugNewCamera("Sim", testNewCamera(kNewName));
    ASSERT_EQ(list(4), 1);
    ASSERT_EQ(count, 2) << "new-model cameras are not listed once the mode is legacy";
    int id = 0;
    ASSERT_EQ(library.CameraInitEx(kLegacyName, &id), 1);
    EXPECT_LT(library.CameraInitEx(kNewName, &id), 0) << "the legacy model has no such camera";
}

TEST_F(Dispatch, WithoutCamerasBothModelsAreAskedAgainAndTheLegacyModelAnswersMeanwhile)
{
    // An empty list must not fix the mode, or the camera plugged in later in this test would never
    // be found.
    ASSERT_EQ(list(4), -1100);
    EXPECT_EQ(count, 0);
    // The result code tells the models apart: for ID 1 the legacy model answers -3 here, and the
    // new model answers -1100 once it has listed its camera.
    EXPECT_EQ(library.CameraPlay(1), -3) << "as the legacy model answers an unknown ID";
    HalixVersion version{};
    ASSERT_EQ(library.CameraGetSDKVersion(&version), 1);
    EXPECT_EQ(version.major, 2);
    EXPECT_EQ(version.revision, 663);

    plugNewCamera("Sim", testNewCamera(kNewName));
    ASSERT_EQ(list(4), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(library.CameraPlay(1), -1100) << "now the new model: listed, not open";
    // Cleared so that the build number checked below must come from this second call.
    version = HalixVersion{};
    ASSERT_EQ(library.CameraGetSDKVersion(&version), 1) << "the library's version in either mode";
    EXPECT_EQ(version.build, 99);
}

// The refused calls are checked as "not 1", which leaves the exact code open. The list at the end
// shows that they have not upset the library: the new-model camera is still found.
TEST_F(Dispatch, NullArgumentsOfTheDeviceListAreRefused)
{
    plugNewCamera("Sim", testNewCamera(kNewName));
    HalixDeviceInfo record{};
    int room = 1;
    EXPECT_NE(library.CameraGetDevList(nullptr, &room), 1);
    EXPECT_NE(library.CameraGetDevList(&record, nullptr), 1);
    ASSERT_EQ(list(1), 1);
}

// An alias and the operation it must reach, checked by reading back through the twin's
// own exported getter.
struct AliasCase {
    // Becomes part of the test name, so it must be unique in the table and hold letters and digits
    // only, as GoogleTest demands.
    const char* name;
    std::function<int(Usb3Library&, int)> set;
    // Writes an int whatever the type of the exported getter, so that one test body can compare
    // all rows.
    std::function<int(Usb3Library&, int, int*)> get;
    int expected;
    bool legacyAlias = false;  // also an alias in the legacy family (else a body of its own there)
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const AliasCase& c, std::ostream* out)
{
    *out << c.name;
}

using L = Usb3Library;

// Each row writes through one name and reads through another, so the value comes back only if both
// reach the same setting. The first row sets the edge gain to 77 and must read 77 as the
// sharpness.
const AliasCase kAliases[] = {
    {"EdgeGainIsSharpness", [](L& l, int id) { return l.CameraSetEdgeGain(id, 77); },
     [](L& l, int id, int* v) {
         // The getter writes a single byte. Handing it the int directly would leave the other
         // bytes at their starting value.
         unsigned char b = 0;
         const int r = l.CameraGetSharpness(id, &b);
         *v = b;
         return r;
     },
     77, true},
    {"EdgeGainReadsSharpness", [](L& l, int id) { return l.CameraSetSharpness(id, 66); },
     [](L& l, int id, int* v) {
         unsigned char b = 0;
         const int r = l.CameraGetEdgeGain(id, &b);
         *v = b;
         return r;
     },
     66, true},
    {"EdgeEnhanceIsSharpnessState", [](L& l, int id) { return l.CameraSetEdgeEnhance(id, 1); },
     [](L& l, int id, int* v) { return l.CameraGetSharpnessState(id, v); }, 1, true},
    {"ColorEnhancementIsSaturationState", [](L& l, int id) { return l.CameraSetColorEnhancement(id, 0); },
     [](L& l, int id, int* v) { return l.CameraGetSaturationState(id, v); }, 0, true},
    {"ColorEnhancementReadsSaturationState", [](L& l, int id) { return l.CameraSetSaturationState(id, 0); },
     [](L& l, int id, int* v) { return l.CameraGetColorEnhancement(id, v); }, 0, true},
    {"BayerToRgbIsInterpolation", [](L& l, int id) { return l.CameraSetBayertoRGBType(id, 1); },
     [](L& l, int id, int* v) { return l.CameraGetInterpolationType(id, v); }, 1, true},
    {"NoiseReductionIsItsGain", [](L& l, int id) { return l.CameraSetNoiseReduction(id, 4); },
     [](L& l, int id, int* v) { return l.CameraGetNoiseReductionGain(id, v); }, 4},
    {"AnalogGainForTrigger", [](L& l, int id) { return l.CameraSetAnalogGainForTrig(id, 2.0f); },
     [](L& l, int id, int* v) {
         // Scaled by ten to compare as an int: a gain of 2.0 gives 20.
         float gain = 0;
         const int r = l.CameraGetAnalogGain(id, &gain);
         *v = static_cast<int>(gain * 10);
         return r;
     },
     20},
    {"ExposureForTrigger", [](L& l, int id) { return l.CameraSetExpTimeForTrig(id, 20000); },
     [](L& l, int id, int* v) {
         // The exposure is 64 bits wide, and 20000 fits the int. The two null pointers show that
         // the limits may be left out.
         uint64_t exposure = 0;
         const int r = l.CameraGetExposureTime(id, &exposure, nullptr, nullptr);
         *v = static_cast<int>(exposure);
         return r;
     },
     20000},
    {"ExposureSetter", [](L& l, int id) { return l.CameraSetExposureTime(id, 30000); },
     [](L& l, int id, int* v) {
         uint64_t exposure = 0;
         const int r = l.CameraGetExpTimeForTrig(id, &exposure, nullptr, nullptr);
         *v = static_cast<int>(exposure);
         return r;
     },
     30000},
    {"ImageSizeSelForTrigger", [](L& l, int id) { return l.CameraSetImageSizeSelForTrig(id, 1); },
     [](L& l, int id, int* v) { return l.CameraGetImageSizeSel(id, v, 0); }, 1},
    {"ImageSizeForTriggerIsThePreviewSize", [](L& l, int id) { return l.CameraSetImageSizeSel(id, 1, 0); },
     [](L& l, int id, int* v) { return l.CameraGetImageSizeForTrig(id, nullptr, nullptr, nullptr, v, nullptr); }, 32},
    {"UserGpioInEx", [](L&, int) { return 1; },
     [](L& l, int id, int* v) {
         // There is nothing to set here, so the two getters are compared with each other. The
         // different starting values -1 and -2 make the comparison fail if neither getter writes
         // anything.
         int plain = -1;
         const int r = l.CameraGetUserGPIOIn(id, &plain);
         if (r != 1)
             return r;
         int ex = -2;
         const int rEx = l.CameraGetUserGPIOInEx(id, &ex);
         *v = ex == plain ? 1 : 0;
         return rEx;
     },
     1},
};

// Every alias with a new-model camera; the legacy family's aliases with a legacy camera.
std::vector<std::pair<AliasCase, bool>> aliasCases()
{
    // The 13 rows give 19 cases: one each with a new-model camera and six more with a legacy
    // camera.
    std::vector<std::pair<AliasCase, bool>> cases;
    for (const AliasCase& alias : kAliases) {
        cases.emplace_back(alias, true);
        if (alias.legacyAlias)
            cases.emplace_back(alias, false);
    }
    return cases;
}

// Dispatch already derives from Test, so the parameter is added through WithParamInterface.
// TestWithParam would bring in a second Test base.
class DispatchAliases : public Dispatch, public ::testing::WithParamInterface<std::pair<AliasCase, bool>> {};

TEST_P(DispatchAliases, ReachTheOperationOfTheModelInUse)
{
    const auto& [alias, newModel] = GetParam();
    const std::string name = newModel ? kNewName : kLegacyName;
    // Just one kind of camera is plugged in, because the first successful list settles the mode by
    // what it sees.
    if (newModel)
        plugNewCamera("Sim", testNewCamera(kNewName));
    else
        plugLegacyCamera("Sim", testCamera(kLegacyName));
    ASSERT_EQ(list(4), 1);
    int id = 0;
    ASSERT_EQ(library.CameraInitEx(name.c_str(), &id), 1);
    ASSERT_EQ(alias.set(library, id), 1);
    // A start value that no row expects, so a getter that reports success without writing is
    // caught.
    int value = -100;
    ASSERT_EQ(alias.get(library, id, &value), 1);
    EXPECT_EQ(value, alias.expected);
}

// The suffix keeps the two cases of one row apart, as in "EdgeGainIsSharpnessNew" and
// "EdgeGainIsSharpnessLegacy".
INSTANTIATE_TEST_SUITE_P(Table, DispatchAliases, ::testing::ValuesIn(aliasCases()), [](const auto& info) {
    return std::string(info.param.first.name) + (info.param.second ? "New" : "Legacy");
});

TEST_F(Dispatch, TheExposureSetterGoesToTheModelsInternalSetter)
{
    plugLegacyCamera("Sim", testCamera(kLegacyName));
    ASSERT_EQ(list(4), 1);
    int id = 0;
    ASSERT_EQ(library.CameraInitEx(kLegacyName, &id), 1);
    ASSERT_EQ(library.CameraSetAeState(id, 1), 1);
    ASSERT_EQ(library.CameraSetAeMode(id, 0), 1);
    EXPECT_EQ(library.CameraSetExposureTime(id, 20000), -2) << "the legacy model refuses it under automatic exposure";
    // Only the state changes between the refused and the accepted call; the mode stays at 0. The
    // refusal therefore hangs on the state.
    ASSERT_EQ(library.CameraSetAeState(id, 0), 1);
    ASSERT_EQ(library.CameraSetExposureTime(id, 20000), 1);
    uint64_t exposure = 0, maximum = 0, minimum = 0;
    ASSERT_EQ(library.CameraGetExposureTime(id, &exposure, &maximum, &minimum), 1);
    EXPECT_EQ(exposure, 20000u);
    EXPECT_EQ(library.CameraSetExposureTime(id + 1, 20000), -3);
}

TEST_F(Dispatch, EdgeAliasesOfTheLegacyFamilyFollowTheModeToo)
{
    auto camera = plugNewCamera("Sim", testNewCamera(kNewName));
    ASSERT_EQ(list(4), 1);
    int id = 0;
    ASSERT_EQ(library.CameraInitEx(kNewName, &id), 1);
    // Called by its legacy name with a new-model camera open, and read back through the Halix2_
    // getter to prove which family got the value.
    ASSERT_EQ(library.Halix1_CameraSetEdgeGain(id, 91), 1);
    unsigned char sharpness = 0;
    ASSERT_EQ(library.Halix2_CameraGetSharpness(id, &sharpness), 1);
    EXPECT_EQ(sharpness, 91);
    ASSERT_EQ(library.Halix1_CameraSetEdgeEnhance(id, 1), 1);
    int state = 0;
    ASSERT_EQ(library.Halix1_CameraGetEdgeEnhance(id, &state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(library.Halix1_CameraSetColorEnhancement(id, 1), -3) << "not an alias by mode";
}

TEST_F(Dispatch, TwinsCalledDirectlyBeforeAnyListServeTheirOwnModel)
{
    auto camera = plugNewCamera("Sim", testNewCamera(kNewName));
    HalixDeviceInfo records[2]{};
    int room = 2;
    // Listing through the twin finds the camera without touching the mode, which is why CameraPlay
    // below still lands in the legacy family and answers -3.
    ASSERT_EQ(library.Halix2_CameraGetDevList(records, &room), 1);
    int id = 0;
    ASSERT_EQ(library.Halix2_CameraInit(receiveFrame, kNewName, nullptr, &id), 1);
    EXPECT_EQ(library.CameraPlay(id), -3) << "the mode is still the legacy one";
    ASSERT_EQ(library.Halix2_CameraSetSharpness(id, 12), 1);
    unsigned char value = 0;
    EXPECT_EQ(library.Halix2_CameraGetEdgeGain(id, &value), -3) << "an alias by mode goes to the legacy family";

    FrameWaiter frames;
    // Set before the stream starts, so no early frame is missed. The lambda holds a reference to
    // the local counter, so the stream must have ended before the test returns; the UnInit below
    // sees to that.
    setFrameReceiver(id, [&](int, unsigned char*, HalixFrameInfo*) { frames.add(); });
    ASSERT_EQ(library.Halix2_CameraPlay(id), 1);
    ASSERT_TRUE(frames.waitFor(3));
    EXPECT_EQ(library.Halix2_CameraUnInit(id), 1) << "stops its own stream, whatever the mode";
    // Stopping is not enough: closing must also release the driver's device.
    EXPECT_FALSE(camera->deviceExists());
}

}  // namespace
