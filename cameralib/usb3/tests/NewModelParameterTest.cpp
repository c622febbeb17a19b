// New-model parameters through the exported functions, against the simulated driver's
// journal: each setter sends back the record it read with only its own fields changed
// (the driver's sentinel bytes survive), each getter maps the driver's fields, and the
// entries this model has no function for answer their codes.

#include <gtest/gtest.h>

#include <functional>

#include "NewModelFixture.h"

using namespace vantri::testing;
using namespace outside::usb3;
namespace tq = tqcam;

namespace {

// A patch for a driver record: `bytes` are laid over the record from `offset` on. The copies that
// apply it have no bounds check of their own, so offset plus byte count must stay within the
// record of the code in question.
struct Field {
    size_t offset;
    std::vector<uint8_t> bytes;
};

// The explicit template argument decides how many bytes the patch covers, so it has to match the
// width of the driver's field. field<int32_t>(4, 2) covers offsets 4 to 7, while field<uint8_t>(1,
// 1) covers the single byte at offset 1 and leaves its neighbours to be compared with what was
// read.
template <typename T>
Field field(size_t offset, T value)
{
    // bytesOf copies the value's memory as it is, so the patch has the byte order of the machine
    // running the test.
    return Field{offset, bytesOf(value)};
}

// One row of the setter table. `call` runs one exported function and hands back its result, `code`
// picks the journal entries and the record to look at, and `fields` are the changes the sent
// record must show against the record read. `driverFields` are laid on top of those to get the
// record the driver holds afterwards.
struct SetterCase {
    const char* name;
    std::function<int(Usb3Library&, int)> call;
    int code;
    std::vector<Field> fields;
    std::vector<Field> driverFields = {};  // what the driver changes on its side
};

// GoogleTest finds this overload through the namespace of SetterCase, so it must stay in the same
// one. Without it a failing row would be printed as raw bytes rather than by its name.
void PrintTo(const SetterCase& c, std::ostream* out)
{
    *out << c.name;
}

using L = Usb3Library;

// Several rows hold a value the library converts. A target of 300 is cut to a byte before it fills
// the 32-bit field: 300 - 256 = 44. An exposure of 10000 is sent as 1000.0 and 250 as 25.0, a
// factor of ten. Mode 2 is the driver's 3, and a strobe pulse of (0, 100, 20) puts 20.0 at offset
// 120 and 100.0 at offset 152. Each name also becomes part of a test name, so it must be unique
// and made of letters and digits.
const SetterCase kSetters[] = {
    {"AeStateOn", [](L& l, int id) { return l.CameraSetAeState(id, 5); }, tq::kAutoExposure, {field<int32_t>(4, 2)}},
    {"AeStateOff", [](L& l, int id) { return l.CameraSetAeState(id, 0); }, tq::kAutoExposure, {field<int32_t>(4, 0)}},
    {"AeModeTwo", [](L& l, int id) { return l.CameraSetAeMode(id, 2); }, tq::kAutoExposure, {field<int32_t>(16, 3)}},
    {"AeModeZero", [](L& l, int id) { return l.CameraSetAeMode(id, 0); }, tq::kAutoExposure, {field<int32_t>(16, 0)}},
    {"AeTargetIsAByte", [](L& l, int id) { return l.CameraSetAeTarget(id, 300); }, tq::kAutoExposure, {field<int32_t>(40, 44)}},
    {"AwbOn", [](L& l, int id) { return l.CameraSetAWBState(id, 1); }, tq::kWhiteBalance, {field<int32_t>(4, 2)}},
    // The camera balances at once and turns its white balance off again.
    {"OnceWb", [](L& l, int id) { return l.CameraSetOnceWB(id); }, tq::kWhiteBalance, {field<int32_t>(4, 1)},
     {field<int32_t>(4, 0)}},
    {"NoiseReductionState", [](L& l, int id) { return l.CameraSetNoiseReductionState(id, 9); }, tq::kNoiseReduction,
     {field<uint8_t>(1, 1)}},
    {"NoiseReductionGain", [](L& l, int id) { return l.CameraSetNoiseReductionGain(id, 7); }, tq::kNoiseReduction,
     {field<int32_t>(20, 7)}},
    {"NoiseReductionAlias", [](L& l, int id) { return l.CameraSetNoiseReduction(id, 6); }, tq::kNoiseReduction,
     {field<int32_t>(20, 6)}},
    {"NoiseReduction3dState", [](L& l, int id) { return l.CameraSet3DNoiseReductionState(id, 1); }, tq::kNoiseReduction3d,
     {field<uint8_t>(1, 1)}},
    {"NoiseReduction3d", [](L& l, int id) { return l.CameraSet3DNoiseReduction(id, 3); }, tq::kNoiseReduction3d,
     {field<int32_t>(20, 3)}},
    {"SharpnessState", [](L& l, int id) { return l.CameraSetSharpnessState(id, 1); }, tq::kSharpness, {field<uint8_t>(1, 1)}},
    {"SharpnessIsAByte", [](L& l, int id) { return l.CameraSetSharpness(id, 300); }, tq::kSharpness, {field<int32_t>(20, 44)}},
    {"EdgeGainIsSharpness", [](L& l, int id) { return l.CameraSetEdgeGain(id, 200); }, tq::kSharpness,
     {field<int32_t>(20, 200)}},
    {"EdgeEnhanceIsSharpnessState", [](L& l, int id) { return l.CameraSetEdgeEnhance(id, 1); }, tq::kSharpness,
     {field<uint8_t>(1, 1)}},
    {"Saturation", [](L& l, int id) { return l.CameraSetSaturation(id, 300); }, tq::kSaturation, {field<int32_t>(20, 44)}},
    {"SaturationState", [](L& l, int id) { return l.CameraSetSaturationState(id, 0); }, tq::kSaturation, {field<uint8_t>(1, 0)}},
    {"ColorEnhancementIsSaturationState", [](L& l, int id) { return l.CameraSetColorEnhancement(id, 0); }, tq::kSaturation,
     {field<uint8_t>(1, 0)}},
    {"Gamma", [](L& l, int id) { return l.CameraSetGamma(id, 90); }, tq::kGamma, {field<int32_t>(20, 90)}},
    {"GammaState", [](L& l, int id) { return l.CameraSetGammaState(id, 0); }, tq::kGamma, {field<uint8_t>(1, 0)}},
    {"Contrast", [](L& l, int id) { return l.CameraSetContrast(id, 70); }, tq::kContrast, {field<int32_t>(20, 70)}},
    {"ContrastState", [](L& l, int id) { return l.CameraSetContrastState(id, 0); }, tq::kContrast, {field<uint8_t>(1, 0)}},
    {"ExposureInMicroseconds", [](L& l, int id) { return l.CameraSetExposureTime(id, 10000); }, tq::kExposure,
     {field<double>(32, 1000.0)}, {field<double>(40, 1000.0)}},
    {"ExposureForTrigger", [](L& l, int id) { return l.CameraSetExpTimeForTrig(id, 250); }, tq::kExposure,
     {field<double>(32, 25.0)}, {field<double>(40, 25.0)}},
    {"AnalogGain", [](L& l, int id) { return l.CameraSetAnalogGain(id, 2.5f); }, tq::kAnalogGain, {field<float>(20, 2.5f)}},
    {"AnalogGainForTrigger", [](L& l, int id) { return l.CameraSetAnalogGainForTrig(id, 3.0f); }, tq::kAnalogGain,
     {field<float>(20, 3.0f)}},
    {"DigitalGain", [](L& l, int id) { return l.CameraSetGain(id, 1.5f, 2.0f, 0.5f); }, tq::kDigitalGain,
     {field<float>(120, 1.5f), field<float>(72, 2.0f), field<float>(24, 0.5f)}},
    {"MirrorHorizontal", [](L& l, int id) { return l.CameraSetMirror(id, 0, 3); }, tq::kMirror, {field<uint8_t>(1, 1)}},
    {"MirrorVertical", [](L& l, int id) { return l.CameraSetMirror(id, 1, 1); }, tq::kMirror, {field<uint8_t>(4, 1)}},
    {"Inverse", [](L& l, int id) { return l.CameraSetInverse(id, 1); }, tq::kInverse, {field<uint8_t>(1, 1)}},
    {"Monochrome", [](L& l, int id) { return l.CameraSetMonochrome(id, 1); }, tq::kMonochrome, {field<uint8_t>(1, 1)}},
    {"BlackLevelFromGreen", [](L& l, int id) { return l.CameraSetBlackLevel(id, 1, 512, 3, 0); }, tq::kBlackLevel,
     {field<uint8_t>(3, 0), field<float>(24, 2.0f)}},
    {"BlackLevelState", [](L& l, int id) { return l.CameraSetBlackLevelState(id, 1); }, tq::kBlackLevel, {field<uint8_t>(1, 1)}},
    {"DeadPixelCorrection", [](L& l, int id) { return l.CameraSetDeadPixelCorrectionState(id, 1); }, tq::kDeadPixel,
     {field<uint8_t>(1, 1)}},
    {"TriggerCountIsAByte", [](L& l, int id) { return l.CameraSetTriggerCount(id, 300); }, tq::kPulses,
     {field<int32_t>(172, 44)}},
    {"StrobePulse", [](L& l, int id) { return l.CameraSetStrobePulse(id, 0, 100, 20); }, tq::kPulses,
     {field<int32_t>(16, 2), field<double>(120, 20.0), field<double>(152, 100.0)}},
    {"TriggerPulse", [](L& l, int id) { return l.CameraSetTriggerPulse(id, 1, 5, 6, 7); }, tq::kPulses,
     {field<int32_t>(8, 2), field<double>(88, 6.0), field<double>(56, 7.0)}},
    {"LightFrequencySixtyTurnsAntiFlickerOn", [](L& l, int id) { return l.CameraSetLightFrequency(id, 1); }, tq::kExposure,
     {field<int32_t>(48, 2)}},
    {"AntiFlickerOnAtFiftyHertz", [](L& l, int id) { return l.CameraSetAntiFlick(id, 1); }, tq::kExposure,
     {field<int32_t>(48, 1)}},
    {"ControlFlag", [](L& l, int id) { return l.CameraControl(id, 71, 5, nullptr); }, tq::kControlFlag, {field<uint8_t>(1, 1)}},
    {"ControlDeadPixelLevel",
     [](L& l, int id) {
         // This control takes its level through the pointer, not through the value argument, which
         // is 0 here. The 9 must turn up at offset 3 of the record.
         uint8_t level = 9;
         return l.CameraControl(id, 74, 0, &level);
     },
     tq::kDeadPixel, {field<uint8_t>(3, 9)}},
};

// The fixture brings the simulated camera and the library, WithParamInterface brings GetParam().
// Both bases are needed for TEST_P, and each table row gets a fixture object of its own, so no row
// sees the records another one changed.
class NewModelSetters : public NewModelFixture, public ::testing::WithParamInterface<SetterCase> {
protected:
    // Hides no work of the base: the base version has to run first, because it plugs the camera
    // and creates the library that listing and opening use.
    void SetUp() override
    {
        NewModelFixture::SetUp();
        // A failed ASSERT inside listAndOpen leaves just that function, but GoogleTest skips the
        // test body after a fatal failure in SetUp, so the body can rely on a valid `id`.
        listAndOpen();
    }
};

// The expected record is not written out in the table. It is built from the record the setter
// itself read, with the row's fields laid over it, so a setter that builds a record from scratch
// or touches one extra byte fails.
TEST_P(NewModelSetters, SendTheRecordTheyReadWithOnlyTheirFieldsChanged)
{
    const SetterCase& c = GetParam();
    // Must come after opening and right before the call, so that the count of sends below covers
    // this setter alone.
    camera->clearJournal();
    ASSERT_EQ(c.call(*library, id), 1);
    const auto reads = camera->calls("GetParam", c.code);
    const auto sends = camera->calls("SetParam", c.code);
    // Fatal, because sends[0] is used below. It also rules out a setter that sends its record in
    // two steps.
    ASSERT_EQ(sends.size(), 1u);
    // reads.back() on an empty list would be undefined, so a setter that sends without reading has
    // to stop here.
    ASSERT_FALSE(reads.empty());
    // With several reads of the same code the last one counts as the base for the change.
    std::vector<uint8_t> expected = reads.back().record;
    // Checks that the journal holds the full record of this code before the patches are copied in
    // at fixed offsets.
    ASSERT_EQ(expected.size(), tq::recordSize(c.code));
    for (const Field& f : c.fields)
        std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(f.offset));
    // Compares the whole record, not just the patched fields; this is what proves the remaining
    // bytes were passed through untouched.
    EXPECT_EQ(sends[0].record, expected);
    // Laid over after the sent record was compared, since these bytes differ between the two. For
    // OnceWb the record sent has 1 at offset 4 and the one kept has 0; for an exposure of 10000
    // the 1000.0 at offset 40 appears in the kept record alone.
    for (const Field& f : c.driverFields)
        std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(f.offset));
    EXPECT_EQ(camera->record(c.code), expected) << "the driver keeps it";
}

// The name generator makes each row appear under its own name, such as
// Table/NewModelSetters.SendTheRecordTheyReadWithOnlyTheirFieldsChanged/OnceWb, instead of a
// running number. A single row can then be picked with a filter, and reordering the table does not
// rename tests.
INSTANTIATE_TEST_SUITE_P(Table, NewModelSetters, ::testing::ValuesIn(kSetters),
                         [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

using NewModelParameters = NewModelFixture;

// Works the other way round from the setter table: values are planted in the driver's records and
// must come out converted. The planted numbers are chosen so that a getter returning the raw field
// would fail where a conversion is due.
TEST_F(NewModelParameters, GettersMapTheDriversFields)
{
    listAndOpen();
    // The driver's mode 3 is mode 2 for the caller, the reverse of the AeModeTwo row in the setter
    // table.
    patchRecord(tq::kAutoExposure, 16, bytesOf<int32_t>(3));
    // Does not fit the byte that the getter hands out: 300 - 256 = 44 is expected.
    patchRecord(tq::kAutoExposure, 40, bytesOf<int32_t>(300));
    // The first number of the statistics is the total and the one at offset 12 is subtracted from
    // it: 1000 and 3 give the counts 997, 1000 and 3, in that order.
    patchRecord(tq::kFrameStatistics, 0, bytesOf<int32_t>(1000));
    patchRecord(tq::kFrameStatistics, 12, bytesOf<int32_t>(3));
    // One bit more than a byte holds, so the getter must return the low eight bits, 0xFF.
    patchRecord(tq::kSharpness, 20, bytesOf<int32_t>(0x1FF));
    patchRecord(tq::kSharpness, 1, {1});
    patchRecord(tq::kNoiseReduction, 20, bytesOf<int32_t>(7));
    // Exposures are handed out as whole numbers ten times the driver's value, so 1234.5 must read
    // as 12345. The digit after the point shows that the scaling comes before the conversion to an
    // integer.
    patchRecord(tq::kExposure, 40, bytesOf(1234.5));
    patchRecord(tq::kMirror, 4, {1});
    patchRecord(tq::kWhiteBalance, 4, bytesOf<int32_t>(2));

    // Starts at a value that none of the getters below should return, so a getter that answers 1
    // without writing is noticed.
    int value = -1;
    EXPECT_EQ(library->CameraGetAeMode(id, &value), 1);
    EXPECT_EQ(value, 2);
    unsigned char byte = 0;
    EXPECT_EQ(library->CameraGetAeTarget(id, &byte), 1);
    EXPECT_EQ(byte, 44);
    int counts[3] = {};
    // The getter writes three numbers, so the caller must provide room for three.
    EXPECT_EQ(library->CameraGetFrameCount(id, counts), 1);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{997, 1000, 3}));
    EXPECT_EQ(library->CameraGetEdgeGain(id, &byte), 1);
    EXPECT_EQ(byte, 0xFF);
    EXPECT_EQ(library->CameraGetEdgeEnhance(id, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(library->CameraGetNoiseReduction(id, &value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(library->CameraGetNoiseReductionGain(id, &value), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(library->CameraGetMirror(id, 1, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(library->CameraGetAeState(id, &value), 1);
    EXPECT_EQ(value, 1) << "the driver's state 2";
    EXPECT_EQ(library->CameraGetAWBState(id, &value), 1);
    EXPECT_EQ(value, 1);
    uint64_t exposure = 0, maximum = 0, minimum = 0;
    EXPECT_EQ(library->CameraGetExpTimeForTrig(id, &exposure, &maximum, &minimum), 1);
    EXPECT_EQ(exposure, 12345u);
    EXPECT_EQ(maximum, 10000000u);
    EXPECT_EQ(minimum, 100u);
    float gain = 0;
    EXPECT_EQ(library->CameraGetAnalogGainForTrig(id, &gain), 1);
    EXPECT_EQ(gain, 1.0f);
    float red = 0, green = 0, blue = 0;
    EXPECT_EQ(library->CameraGetGain(id, &red, &green, &blue), 1);
    EXPECT_EQ(green, 1.0f);

    // Clearing the first byte of the record takes the function away from the camera. This comes
    // last because the getter of the same record had to succeed above. The getter must then answer
    // -2 and leave the caller's variable alone, hence the reset to -1.
    patchRecord(tq::kWhiteBalance, 0, {0});
    value = -1;
    EXPECT_EQ(library->CameraGetAWBState(id, &value), -2) << "no white balance on this camera";
    EXPECT_EQ(value, -1);
}

// Getters of one flag byte or one level each: the driver's field is read at its offset,
// for two values, so that a wrong offset (sentinel bytes) cannot pass.
TEST_F(NewModelParameters, FlagAndLevelGettersReadTheirField)
{
    listAndOpen();
    L& l = *library;
    // Some getters write an unsigned char and others an int. This wraps the first kind so that
    // both fit the one function type of the table; the result code is passed on unchanged.
    auto byteGetter = [](auto get) {
        return [get](L& library, int id, int* value) {
            unsigned char byte = 0;
            // `get` is a pointer to a member function, and the parentheses are needed because a
            // call binds more tightly than the .* operator.
            const int result = (library.*get)(id, &byte);
            *value = byte;
            return result;
        };
    };
    // `code` and `offset` say where the value is planted, and `get` is the exported function that
    // must find it there.
    const struct {
        const char* name;
        int code;
        size_t offset;
        bool word;  // a 32-bit level, else a flag byte
        std::function<int(L&, int, int*)> get;
    } cases[] = {
        {"Gamma", tq::kGamma, 20, true, byteGetter(&L::CameraGetGamma)},
        {"GammaState", tq::kGamma, 1, false, [](L& l, int id, int* v) { return l.CameraGetGammaState(id, v); }},
        {"Contrast", tq::kContrast, 20, true, byteGetter(&L::CameraGetContrast)},
        {"ContrastState", tq::kContrast, 1, false, [](L& l, int id, int* v) { return l.CameraGetContrastState(id, v); }},
        {"Saturation", tq::kSaturation, 20, true, byteGetter(&L::CameraGetSaturation)},
        {"Inverse", tq::kInverse, 1, false, [](L& l, int id, int* v) { return l.CameraGetInverse(id, v); }},
        {"Monochrome", tq::kMonochrome, 1, false, [](L& l, int id, int* v) { return l.CameraGetMonochrome(id, v); }},
        {"BlackLevelState", tq::kBlackLevel, 1, false, [](L& l, int id, int* v) { return l.CameraGetBlackLevelState(id, v); }},
        {"DeadPixelCorrectionState", tq::kDeadPixel, 1, false,
         [](L& l, int id, int* v) { return l.CameraGetDeadPixelCorrectionState(id, v); }},
        {"NoiseReductionState", tq::kNoiseReduction, 1, false,
         [](L& l, int id, int* v) { return l.CameraGetNoiseReductionState(id, v); }},
        {"3DNoiseReduction", tq::kNoiseReduction3d, 20, true, [](L& l, int id, int* v) { return l.CameraGet3DNoiseReduction(id, v); }},
    };
    for (const auto& c : cases) {
        // Levels use 0x12 and 0x37, which fit in a byte, so the getters that hand out a byte are
        // not cut here. Flags use both of their states, so a getter with a fixed answer fails one
        // of the two rounds.
        for (int value : c.word ? std::vector<int>{0x12, 0x37} : std::vector<int>{0, 1}) {
            // The patch is as wide as the field: four bytes for a level, one for a flag. Writing
            // four bytes for a flag would overwrite its neighbours and could hide a getter that
            // reads beside it.
            patchRecord(c.code, c.offset, c.word ? bytesOf<int32_t>(value) : std::vector<uint8_t>{static_cast<uint8_t>(value)});
            // No planted value is -1, so an output left unwritten cannot pass for a correct one.
            int read = -1;
            EXPECT_EQ(c.get(l, id, &read), 1) << c.name;
            EXPECT_EQ(read, value) << c.name;
        }
    }

    // Values the library keeps itself.
    int kept = -1;
    // No record is patched for these two pairs. The check is a plain round trip, with different
    // numbers so that one setting cannot stand in for the other.
    ASSERT_EQ(l.CameraSetImageTimeout(id, 250), 1);
    EXPECT_EQ(l.CameraGetImageTimeout(id, &kept), 1);
    EXPECT_EQ(kept, 250);
    ASSERT_EQ(l.CameraSetRecordFileSize(id, 7), 1);
    EXPECT_EQ(l.CameraGetRecordFileSize(id, &kept), 1);
    EXPECT_EQ(kept, 7);
}

// The pointer check has to come before the driver is asked. Each entry passes an open camera's ID
// and otherwise plausible arguments, such as a length of 4 for the user data, so that the null
// pointer is the reason for the -4.
TEST_F(NewModelParameters, GettersRefuseNullPointersBeforeAnything)
{
    listAndOpen();
    // Opening the camera talks to the driver too; without this the empty journal expected at the
    // end would say nothing about the calls below.
    camera->clearJournal();
    using Getter = std::function<int()>;
    L& l = *library;
    // The lambdas hold references to `l` and to the fixture, and run before this test returns.
    // Controls 1 and 227 are listed because they write through their pointer; a null pointer is
    // not refused for each control, as control 66 accepts one.
    const std::pair<const char*, Getter> getters[] = {
        {"AeState", [&] { return l.CameraGetAeState(id, nullptr); }},
        {"AeMode", [&] { return l.CameraGetAeMode(id, nullptr); }},
        {"AeTarget", [&] { return l.CameraGetAeTarget(id, nullptr); }},
        {"AWBState", [&] { return l.CameraGetAWBState(id, nullptr); }},
        {"Sharpness", [&] { return l.CameraGetSharpness(id, nullptr); }},
        {"SharpnessState", [&] { return l.CameraGetSharpnessState(id, nullptr); }},
        {"NoiseReduction", [&] { return l.CameraGetNoiseReduction(id, nullptr); }},
        {"NoiseReductionState", [&] { return l.CameraGet3DNoiseReductionState(id, nullptr); }},
        {"FrameCount", [&] { return l.CameraGetFrameCount(id, nullptr); }},
        {"Interpolation", [&] { return l.CameraGetInterpolationType(id, nullptr); }},
        {"AnalogGain", [&] { return l.CameraGetAnalogGain(id, nullptr); }},
        {"AntiFlick", [&] { return l.CameraGetAntiFlick(id, nullptr); }},
        {"LightFrequency", [&] { return l.CameraGetLightFrequency(id, nullptr); }},
        {"SaturationState", [&] { return l.CameraGetSaturationState(id, nullptr); }},
        {"Rotation", [&] { return l.CameraGetRotation(id, nullptr); }},
        {"TimeStampUnit", [&] { return l.CameraGetTimeStampUnit(id, nullptr); }},
        {"TransPackLen", [&] { return l.CameraGetTransPackLen(id, nullptr); }},
        {"UserGPIOOut", [&] { return l.CameraGetUserGPIOOut(id, nullptr); }},
        {"ConnectionStatus", [&] { return l.CameraGetConnectionStatus(id, nullptr); }},
        {"Control1", [&] { return l.CameraControl(id, 1, 0, nullptr); }},
        {"Control227", [&] { return l.CameraControl(id, 227, 0, nullptr); }},
        {"ReadUserData", [&] { return l.CameraReadUserData(id, 0, nullptr, 4); }},
        {"WriteUserData", [&] { return l.CameraWriteUserData(id, 0, nullptr, 4); }},
    };
    // EXPECT rather than ASSERT, so one wrong answer does not hide the others; the name tells
    // which entry it was.
    for (const auto& [name, getter] : getters)
        EXPECT_EQ(getter(), -4) << name;
    EXPECT_TRUE(camera->journal().empty()) << "nothing reaches the driver";
}

// Pairs each refusal with a look at the journal, because a correct error code alone would not show
// that the driver's state was left as it was.
TEST_F(NewModelParameters, RefusalsSendNothing)
{
    listAndOpen();
    camera->clearJournal();
    // The mode is judged after the record has been read, so one read is expected in the journal
    // and no send. Moving the check to the front would change the count below.
    EXPECT_EQ(library->CameraSetAeMode(id, 3), -4);
    EXPECT_EQ(camera->calls("GetParam", tq::kAutoExposure).size(), 1u) << "read first";
    uint8_t data[8] = {};
    // The buffer is valid here, so the lengths 0 and -1 are what is refused.
    EXPECT_EQ(library->CameraWriteUserData(id, 0, data, 0), -4);
    EXPECT_EQ(library->CameraReadUserData(id, 0, data, -1), -4);
    // The choice setters tell two kinds of bad index apart: one past the end of the list gives -5,
    // a negative one gives -4.
    EXPECT_EQ(library->CameraSetFrameSpeed(id, 3), -5) << "beyond the three speeds";
    EXPECT_EQ(library->CameraSetInterpolationType(id, -1), -4);
    EXPECT_EQ(library->CameraSetBayertoRGBType(id, 2), -5);
    // The first argument picks one of the pulses, and 2 is refused with -4 before a pulse record
    // is sent.
    EXPECT_EQ(library->CameraSetStrobePulse(id, 2, 1, 1), -4);
    EXPECT_TRUE(camera->calls("SetParam", tq::kAutoExposure).empty());
    EXPECT_TRUE(camera->calls("SetParam", tq::kUserData).empty());
    // The speed and interpolation choices travel as configuration text, so their refusals show up
    // under this code and not under a parameter of their own.
    EXPECT_TRUE(camera->calls("SetParam", tq::kConfigText).empty());
    EXPECT_TRUE(camera->calls("SetParam", tq::kPulses).empty());
}

// These settings are indexes for the caller and named choices in the driver's configuration. Each
// pair sets index 1 and must read it back through the getter.
TEST_F(NewModelParameters, ChoicesOfConfigurationTexts)
{
    listAndOpen();
    const struct {
        const char* text;
        std::function<int(int)> set;
        std::function<int(int*)> get;
    } cases[] = {
        {"PixelRate", [&](int i) { return library->CameraSetFrameSpeed(id, i); },
         [&](int* i) { return library->CameraGetFrameSpeed(id, i); }},
        {"Color", [&](int i) { return library->CameraSetRgbMatrixSel(id, i); },
         [&](int* i) { return library->CameraGetRgbMatrixSel(id, i); }},
        {"Trigger", [&](int i) { return library->CameraSetTriggerMode(id, i); },
         [&](int* i) { return library->CameraGetTriggerMode(id, i); }},
        {"Interpolation", [&](int i) { return library->CameraSetInterpolationType(id, i); },
         [&](int* i) { return library->CameraGetBayertoRGBType(id, i); }},
        {"AE", [&](int i) { return library->CameraSetAeScheme(id, i); },
         [&](int* i) { return library->CameraGetAeScheme(id, i); }},
        {"ReadOut", [&](int i) { return library->CameraSetResolutionModeSelForTrig(id, i); },
         [&](int* i) { return library->CameraGetResolutionModeSelForTrig(id, i); }},
    };
    // The interpolation row sets through CameraSetInterpolationType and reads through
    // CameraGetBayertoRGBType, so it also shows that both names work on one and the same choice.
    for (const auto& c : cases) {
        ASSERT_EQ(c.set(1), 1) << c.text;
        // Neither a valid index nor the expected one, so the getter has to write it.
        int index = -1;
        EXPECT_EQ(c.get(&index), 1) << c.text;
        EXPECT_EQ(index, 1) << c.text;
    }
    // Looks at the driver's side as well: a setter and getter that merely agreed with each other
    // would pass the loop above. Index 1 must have become the text of the second choice.
    EXPECT_EQ(camera->configValue("Interpolation"), "Edge");
    EXPECT_EQ(camera->configValue("PixelRate"), "High");
}

// The driver has one field for both settings: 1 stands for on at 50 Hz and 2 for on at 60 Hz. The
// frequency must therefore survive a switch off and on, which this test follows step by step.
TEST_F(NewModelParameters, LightFrequencyReadsBackWhatWasAskedForAndAntiFlickerKeepsIt)
{
    listAndOpen();
    ASSERT_EQ(library->CameraSetLightFrequency(id, 1), 1);
    int frequency = -1;
    ASSERT_EQ(library->CameraGetLightFrequency(id, &frequency), 1);
    EXPECT_EQ(frequency, 1);
    // Off and then on again, without naming the frequency in between. The second call must write
    // 2, not the 1 that the setter table expects when no frequency was chosen before.
    ASSERT_EQ(library->CameraSetAntiFlick(id, 0), 1);
    ASSERT_EQ(library->CameraSetAntiFlick(id, 1), 1);
    EXPECT_EQ(valueAt<int32_t>(camera->record(tq::kExposure), tq::exposure::kAntiFlicker), 2) << "still 60 Hz";
    // Choosing a frequency rewrites the field at once, from 2 to 1, with no further call to
    // CameraSetAntiFlick.
    ASSERT_EQ(library->CameraSetLightFrequency(id, 0), 1);
    EXPECT_EQ(valueAt<int32_t>(camera->record(tq::kExposure), tq::exposure::kAntiFlicker), 1);
    // Both 1 and 2 count as on for the caller, so going back to 50 Hz must not read as off.
    int on = -1;
    ASSERT_EQ(library->CameraGetAntiFlick(id, &on), 1);
    EXPECT_EQ(on, 1);
}

// A media type is a number for the caller and a source name in the driver's configuration. The
// loop checks both directions, number to name and name back to number, for instance 20 to RAW12
// and back to 20.
TEST_F(NewModelParameters, MediaTypesReadBackAsTheTypesThatWereSet)
{
    listAndOpen();
    const struct {
        int set;
        const char* source;
        int get;
    } cases[] = {
        {HALIX_BAYER_RG8, "RAW8", HALIX_BAYER_RG8},
        {20, "RAW12", 20},
        {33, "RAW16", 33},
        {HALIX_RGB24, "BGR24", HALIX_RGB24},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(library->CameraSetMediaType(id, c.set), 1) << c.source;
        EXPECT_EQ(camera->configValue("Source"), c.source);
        // No type in the table is -7, so a getter that answers 1 without writing fails.
        int type = -7;
        EXPECT_EQ(library->CameraGetMediaType(id, &type), 1) << c.source;
        EXPECT_EQ(type, c.get) << c.source;
    }
    EXPECT_EQ(library->CameraSetMediaType(id, 5), -4) << "RAW10 is not among the camera's choices";
}

// The same exported calls must produce two different records: one 16-bit mask when the interface's
// minor version is 10, and one entry per pin when it is 11.
TEST_F(NewModelParameters, GpioTakesTheFormOfTheDriversInterfaceVersion)
{
    for (int minor : {10, 11}) {
        SCOPED_TRACE(minor);
        // The fixture's SetUp has already plugged a camera and built a library, so each round
        // starts over. The library goes first, while its camera is still plugged, and a new one is
        // built after the new camera is in place.
        library.reset();
        outside::usb3::unplugAllNewCameras();
        // Has to be set before the camera is plugged, since the simulated driver is made from this
        // configuration.
        config.interfaceVersion[1] = minor;
        camera = plugNewCamera("Sim", config);
        library = std::make_unique<Usb3Library>(drivers);
        // IDs belong to the library that gave them out, and the model is fixed by listing, so both
        // steps are repeated for the new library.
        listAndOpen();
        // With the mask form the input levels are planted as 0x000A, pins 1 and 3. The other form
        // uses the record the simulated driver starts with.
        if (minor == 10)
            patchRecord(tq::kGpioIn, 4, bytesOf<uint16_t>(0x000A));
        // Separates the write below from earlier traffic, so that the check for no read before the
        // write holds for this one call.
        camera->clearJournal();
        ASSERT_EQ(library->CameraSetUserGPIOOut(id, 0b0101), 1);
        const std::vector<uint8_t> sent = lastSent(tq::kGpioOut);
        int in = -1;
        ASSERT_EQ(library->CameraGetUserGPIOIn(id, &in), 1);
        int inEx = -1;
        // Both input getters must give the same mask, whichever form the driver uses.
        ASSERT_EQ(library->CameraGetUserGPIOInEx(id, &inEx), 1);
        EXPECT_EQ(inEx, in);
        // In the mask form the record is written without reading it first, unlike the setters of
        // the table, and the mask goes in as it is at offset 4.
        if (minor == 10) {
            EXPECT_EQ(valueAt<uint16_t>(sent, 4), 0b0101);
            EXPECT_TRUE(camera->calls("GetParam", tq::kGpioOut).empty()) << "nothing read before the write";
            EXPECT_EQ(in, 0x000A);
        } else {
            // Fatal, because the loop indexes the sent bytes directly, up to 3 * 40 + 17 = 137.
            ASSERT_EQ(sent.size(), tq::recordSize(tq::kGpioOut));
            // Each pin has an entry of 40 bytes, with its number counted from 1 at offset 4 and
            // its level at offset 17. For pin 2 that is the number 3 at 84 and the level at 97,
            // and (0b0101 >> 2) & 1 gives 1.
            for (int pin = 0; pin < 4; ++pin) {
                EXPECT_EQ(valueAt<int32_t>(sent, pin * 40 + 4), 1 + pin) << pin;
                EXPECT_EQ(sent[static_cast<size_t>(pin) * 40 + 17], (0b0101 >> pin) & 1) << pin;
            }
            EXPECT_EQ(in, 0b0101) << "pins 0 and 2 high, pin 3 absent";
        }
        // Just the result code is checked for reading the outputs back, not the mask.
        int out = -1;
        ASSERT_EQ(library->CameraGetUserGPIOOut(id, &out), 1);
    }
}

// CameraControl is one entry for many functions, chosen by number, and the meaning of its pointer
// changes with that number: four ints for versions, characters for texts, a byte for flags, 16
// bytes for a record.
TEST_F(NewModelParameters, ControlsReadVersionsAndProductText)
{
    listAndOpen();
    int words[4] = {-1, -1, -1, -1};
    // Refills the words before each call. Otherwise numbers left by the previous version could
    // pass for the answer of the next.
    auto version = [&](int control, int value) {
        std::fill(words, words + 4, -1);
        EXPECT_EQ(library->CameraControl(id, control, value, words), 1) << control << " " << value;
        return std::vector<int>(words, words + 4);
    };
    EXPECT_EQ(version(1, 0), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(version(2, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(version(2, 2), (std::vector<int>{5, 6, 7, 8}));
    // A selector without a version still succeeds and must overwrite the four words with zeros,
    // not leave them at -1.
    EXPECT_EQ(version(2, 3), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(version(3, 0), (std::vector<int>{2, 3, 4, 5}));

    // The caller's buffer holds 32 characters including the final zero, so a text may have 31 at
    // most.
    char product[32] = {};
    EXPECT_EQ(library->CameraControl(id, 28, 0, product), 1);
    EXPECT_STREQ(product, "Dravo A");
    char parameterFile[32] = {};
    EXPECT_EQ(library->CameraControl(id, 16, 0, parameterFile), 1);
    EXPECT_STREQ(parameterFile, "Sim0");
    // The two flag controls share this variable on purpose: it starts at 7 and must become 0, then
    // starts at 0 and must become 7. Each call therefore has to write.
    uint8_t flag = 7;
    EXPECT_EQ(library->CameraControl(id, 70, 0, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(library->CameraControl(id, 75, 0, &flag), 1);
    EXPECT_EQ(flag, 7);
    // This control needs no pointer. It shows in the journal as a record of a single byte with the
    // value 1.
    EXPECT_EQ(library->CameraControl(id, 66, 0, nullptr), 1);
    EXPECT_EQ(lastSent(tq::kControlSwitch), std::vector<uint8_t>{1});
    // Control 226 stores these 16 bytes and 227 reads them back. The uneven start 1, 2, 3 makes a
    // shifted or shortened copy visible.
    uint8_t record[16] = {1, 2, 3};
    EXPECT_EQ(library->CameraControl(id, 226, 0, record), 1);
    uint8_t back[16] = {};
    EXPECT_EQ(library->CameraControl(id, 227, 0, back), 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(record, record + 16));
    // A control number without a function answers -2, like the other entries this model does not
    // offer.
    EXPECT_EQ(library->CameraControl(id, 99, 0, nullptr), -2);

    // A product text of 32 characters does not fit.
    library.reset();
    // The product text is part of the configuration a camera is plugged with, so a new camera and
    // a new library are needed to change it.
    outside::usb3::unplugAllNewCameras();
    // The text between the tag and the semicolon is 32 characters long and would need 33 bytes
    // with its final zero.
    config.product = "[PROD]" + std::string(32, 'x') + ";";
    camera = plugNewCamera("Sim", config);
    library = std::make_unique<Usb3Library>(drivers);
    listAndOpen();
    // Refused with 0, not with a negative code. The same control answered 1 for the short text
    // above.
    EXPECT_EQ(library->CameraControl(id, 28, 0, product), 0);
}

// Both kinds of data are written and read back through the library, so the checks depend on the
// simulated driver keeping what it was sent.
TEST_F(NewModelParameters, SerialNumbersAndUserData)
{
    listAndOpen();
    const std::string serial(40, 'S');
    int transferred = 0;
    // The function takes a non-const pointer even for writing, hence the cast. The 40 characters
    // are 8 more than are stored.
    ASSERT_EQ(library->CameraWriteSN(id, 1, const_cast<char*>(serial.data()), 40, &transferred), 1);
    EXPECT_EQ(transferred, 32) << "writes are cut to 32 bytes";
    char back[64] = {};
    // Asks for 64 bytes, more than were written, and compares the first 32.
    ASSERT_EQ(library->CameraReadSN(id, 1, back, 64, &transferred), 1);
    EXPECT_EQ(std::string(back, 32), std::string(32, 'S'));
    // Index 3 is refused with -4 although the buffer and the length are the same as in the call
    // that worked.
    EXPECT_EQ(library->CameraReadSN(id, 3, back, 64, &transferred), -4);

    // Four different values at an offset other than 0, so that swapped bytes or an ignored offset
    // can show.
    uint8_t data[4] = {9, 8, 7, 6};
    ASSERT_EQ(library->CameraWriteUserData(id, 10, data, 4), 1);
    uint8_t read[4] = {};
    ASSERT_EQ(library->CameraReadUserData(id, 10, read, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(data, data + 4));
}

// The two window calls use different coordinates. The white balance window is given on the sensor
// and converted to the image, while the exposure window is given in the image and must follow its
// mirroring.
TEST_F(NewModelParameters, WindowsAndSizesInSensorAndImageCoordinates)
{
    listAndOpen();
    ASSERT_EQ(library->CameraSetImageSizeSel(id, 1, 0), 1);  // 32x24 at (16, 12)
    // The image starts at (16, 12) on the sensor, so the record must hold 20 - 16 = 4 and 14 - 12
    // = 2. The image size has to be chosen first, because this origin comes from it.
    ASSERT_EQ(library->CameraSetWBWindow(id, 20, 14, 8, 6), 1);
    const std::vector<uint8_t> wb = camera->record(tq::kWhiteBalance);
    EXPECT_EQ(valueAt<int32_t>(wb, 84), 4);
    EXPECT_EQ(valueAt<int32_t>(wb, 88), 2);
    int x = 0, y = 0, width = 0, height = 0;
    // The getter adds the origin again, so the caller gets back the sensor coordinates that were
    // set.
    ASSERT_EQ(library->CameraGetWBWindow(id, &x, &y, &width, &height), 1);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({20, 14, 8, 6}));

    // Direction 0 mirrors left and right. It is switched on after the white balance checks, so
    // those are made on an unmirrored image.
    ASSERT_EQ(library->CameraSetMirror(id, 0, 1), 1);
    ASSERT_EQ(library->CameraSetAEWindowEx(id, 2, 3, 10, 5), 1);
    const std::vector<uint8_t> ae = camera->record(tq::kAutoExposure);
    // In an image 32 wide, a window at 2 with width 10 lies 32 - 2 - 10 = 20 from the other edge.
    // The vertical position stays 3, because that direction is not mirrored.
    EXPECT_EQ(valueAt<int32_t>(ae, 164), 32 - 2 - 10) << "mirrored";
    EXPECT_EQ(valueAt<int32_t>(ae, 168), 3);
}

// Fixes the exact code of each unsupported entry, since a client can tell from it whether the
// camera or the function is missing. The entries fall into two groups: those that look up the
// camera first and those that do not.
TEST_F(NewModelParameters, EntriesWithoutFunctionAnswerTheirCodes)
{
    listAndOpen();
    L& l = *library;
    int value = 0;
    float f = 0;
    // One camera is open in this library, so another number has no camera behind it.
    const int missing = id + 5;
    using Call = std::function<int(int)>;
    // Answered after the camera was found: -2, or -1100 for an ID without camera.
    const std::pair<const char*, Call> afterFind[] = {
        {"GigeJoinMulticas", [&](int i) { return l.CameraGigeJoinMulticas(i, &value); }},
        {"GigeLeaveMulticas", [&](int i) { return l.CameraGigeLeaveMulticas(i, &value); }},
        {"GetGigeFrameDestIP", [&](int i) { return l.CameraGetGigeFrameDestIP(i, &value); }},
        {"SetGigeFrameDestIP", [&](int i) { return l.CameraSetGigeFrameDestIP(i, &value); }},
        {"GetGigeFrameDestPort", [&](int i) { return l.CameraGetGigeFrameDestPort(i, &value); }},
        {"SetGigeFrameDestPort", [&](int i) { return l.CameraSetGigeFrameDestPort(i, 1); }},
        {"GetGigeAccessMode", [&](int i) { return l.CameraGetGigeAccessMode(i, &value); }},
        {"SetGigeAccessMode", [&](int i) { return l.CameraSetGigeAccessMode(i, 1); }},
        {"GetColorCorrection", [&](int i) { return l.CameraGetColorCorrection(i, &f, &f, &f); }},
        {"SetColorCorrection", [&](int i) { return l.CameraSetColorCorrection(i, 1, 1, 1); }},
        {"GetStrobeOutStateEx", [&](int i) { return l.CameraGetStrobeOutStateEx(i, &value); }},
        {"GetUserGPIOModeEx", [&](int i) { return l.CameraGetUserGPIOModeEx(i, &value); }},
        {"SetUserGPIOModeEx", [&](int i) { return l.CameraSetUserGPIOModeEx(i, 1); }},
        {"GetUserGPIODirEx", [&](int i) { return l.CameraGetUserGPIODirEx(i, &value); }},
        {"SetUserGPIODirEx", [&](int i) { return l.CameraSetUserGPIODirEx(i, 1); }},
        {"ApplyColorMatrix", [&](int i) { return l.CameraApplyColorMatrix(i, &f); }},
        {"ShowSettingPage", [&](int i) { return l.CameraShowSettingPage(i, nullptr, 0); }},
        {"GetPropertyPageInfo", [&](int i) { return l.CameraGetPropertyPageInfo(i, &value, 0); }},
        {"GetExposureSelForTrig", [&](int i) { return l.CameraGetExposureSelForTrig(i, &value); }},
        {"SetExposureSelForTrig", [&](int i) { return l.CameraSetExposureSelForTrig(i, 1); }},
        {"BlackLevelOnce", [&](int i) { return l.CameraBlackLevelOnce(i); }},
        {"GetRotation", [&](int i) { return l.CameraGetRotation(i, &value); }},
        {"SetRotation", [&](int i) { return l.CameraSetRotation(i, 1); }},
        {"GetTimeStampUnit", [&](int i) { return l.CameraGetTimeStampUnit(i, &value); }},
        {"SetTimeStampUnit", [&](int i) { return l.CameraSetTimeStampUnit(i, 1); }},
        {"GetTransPackLen", [&](int i) { return l.CameraGetTransPackLen(i, &value); }},
        {"SetTransPackLen", [&](int i) { return l.CameraSetTransPackLen(i, 1); }},
        {"SetSnapMode", [&](int i) { return l.CameraSetSnapMode(i, 1); }},
        {"GetRgbMapping", [&](int i) { return l.CameraGetRgbMapping(i, &value); }},
        {"SetRgbMapping", [&](int i) { return l.CameraSetRgbMapping(i, 1); }},
        {"GetRgbMappingLut", [&](int i) { return l.CameraGetRgbMappingLut(i, &value, &value, &value); }},
        {"SetRgbMappingLut", [&](int i) { return l.CameraSetRgbMappingLut(i, &value, &value, &value); }},
        {"GetRecordEncoder", [&](int i) { return l.CameraGetRecordEncoder(i, &value); }},
        {"SetRecordEncoder", [&](int i) { return l.CameraSetRecordEncoder(i, 1); }},
        {"GetRecordAVIQuality", [&](int i) { return l.CameraGetRecordAVIQuality(i, &value); }},
        {"SetRecordAVIQuality", [&](int i) { return l.CameraSetRecordAVIQuality(i, 1); }},
        {"Reinit", [&](int i) { return l.CameraReinit(i); }},
    };
    camera->clearJournal();
    // Each call is made with both IDs. The -1100 shows that the lookup comes before the refusal;
    // an entry that refused at once would answer -2 twice.
    for (const auto& [name, call] : afterFind) {
        EXPECT_EQ(call(id), -2) << name;
        EXPECT_EQ(call(missing), -1100) << name;
    }
    EXPECT_TRUE(camera->journal().empty()) << "nothing reaches the driver";
    // These two succeed on an open camera, so they stand apart from the table, but they look up
    // the ID in the same way. They follow the journal check, which makes no statement about them.
    for (auto call : {&L::CameraPowerDown, &L::CameraPowerUp}) {
        EXPECT_EQ(((l).*call)(id), 1);
        EXPECT_EQ(((l).*call)(missing), -1100);
    }

    // Answered at once, camera or not.
    unsigned char raw[4] = {};
    // Zeroed so that the calls taking a frame header get defined contents.
    HalixFrameInfo info{};
    int status = 0;
    // The answer must be the same for both IDs, which shows that these entries do not look for the
    // camera.
    for (int i : {id, missing}) {
        EXPECT_EQ(l.CameraISP2(i, raw, &info, raw), -2);
        EXPECT_EQ(l.CameraUnpackRawData(i, raw, raw, &info), -2);
        EXPECT_EQ(l.CameraSetStrobeOutStateEx(i, 1), -2);
        EXPECT_EQ(l.CameraInit_test(receiveFrame, "Dravo-A@0", nullptr, &value, i), -2);
        EXPECT_EQ(l.CameraInitEx_test("Dravo-A@0", &value, i), -2);
        EXPECT_EQ(l.CameraInit2_test(nullptr, "Dravo-A@0", nullptr, &status, &value, i), -2);
        // Returns a pointer instead of a code, so null is its way of answering.
        EXPECT_EQ(l.CameraSetCallbackFunc(i, nullptr, &status), nullptr);
    }
    // The same entry with three sets of arguments: a null name or a null ID pointer gives -4, and
    // -2 is left for arguments that pass. The pointer check thus comes before the refusal.
    EXPECT_EQ(l.CameraInit2(nullptr, "Dravo-A@0", nullptr, &status, &value), -2);
    EXPECT_EQ(l.CameraInit2(nullptr, nullptr, nullptr, &status, &value), -4);
    EXPECT_EQ(l.CameraInit2(nullptr, "Dravo-A@0", nullptr, &status, nullptr), -4);
    HalixVersion version{};
    EXPECT_EQ(l.Halix2_CameraGetSDKVersion(&version), -2);
}

}  // namespace
