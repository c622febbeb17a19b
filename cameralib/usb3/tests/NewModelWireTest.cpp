// The new model's parameter records as the driver receives them, stated byte for byte: the
// code each exported call sends, the length of its record and every byte it changes. The
// codes, lengths, offsets and bytes below are written out here on purpose, not taken from
// the header the library and the simulated driver share, so that a wrong shared constant
// shows as a difference. The record of the code under test is zeroed in the driver first,
// so every byte the library writes stands out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>

#include "NewModelFixture.h"

using namespace vantri::testing;

namespace {

// A run of consecutive bytes at an offset of a record. The send table uses it for the bytes
// expected to change, the read table for the bytes the driver is given, so a field's place can be
// compared in both directions.
struct WireBytes {
    size_t offset;
    std::vector<uint8_t> bytes;
};

// One record on a background of one byte value with some bytes changed.
std::vector<uint8_t> wireRecord(size_t size, const std::vector<WireBytes>& changed, uint8_t background = 0)
{
    // Each byte begins as the background, so whatever a table row does not list is expected to
    // arrive just as the driver held it.
    std::vector<uint8_t> record(size, background);
    // Runs are applied in order, so a later one wins where two overlap. The bounds-checked at()
    // throws on an offset past the stated length, which makes a mistyped row fail instead of
    // writing behind the record.
    for (const WireBytes& part : changed)
        for (size_t i = 0; i < part.bytes.size(); ++i)
            record.at(part.offset + i) = part.bytes[i];
    return record;
}

// The bytes where two records differ, and their lengths when those differ.
std::string wireDifferences(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& expected)
{
    std::ostringstream text;
    // Hex stays on for the whole stream, so lengths and offsets are hex too: a length of 72 prints
    // as 0x48. A byte left at 0x5A where zero belongs at offset 3 reads "byte 0x3: 0x5a instead of
    // 0x0; ".
    text << std::hex;
    if (sent.size() != expected.size())
        text << "length 0x" << sent.size() << " instead of 0x" << expected.size() << "; ";
    // Stopping at the shorter length keeps the loop from reading past either record; a missing or
    // extra tail shows in the length message alone. The int casts are needed because a stream
    // prints a uint8_t as a character. Equal records leave the text empty.
    for (size_t i = 0; i < std::min(sent.size(), expected.size()); ++i)
        if (sent[i] != expected[i])
            text << "byte 0x" << i << ": 0x" << int(sent[i]) << " instead of 0x" << int(expected[i]) << "; ";
    return text.str();
}

// A little-endian 32-bit word, to keep the tables short.
std::vector<uint8_t> le32(uint32_t value)
{
    // Shifting puts the low byte first whatever the byte order of the test machine. le32(300) is
    // 2C 01 00 00 while le32(44) is 2C 00 00 00, so the tables can tell a value cut to its low
    // byte from a whole one.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Doubles and floats as their IEEE bytes, little-endian.
const std::vector<uint8_t> kDouble1000 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8F, 0x40};
// 25 is 1.5625 × 2^4, the double 0x4039000000000000, so its sign, exponent and first fraction bits
// sit in the last two bytes. The numbers chosen here have exact binary forms, which is why records
// can be compared without a tolerance.
const std::vector<uint8_t> kDouble25 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0x40};
const std::vector<uint8_t> kDouble20 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x40};
const std::vector<uint8_t> kDouble100 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40};
const std::vector<uint8_t> kDouble6 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x40};
const std::vector<uint8_t> kDouble7 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x40};
// The half microsecond matters: the exposure getter counts in tenths of a microsecond and must
// return 12345, which a conversion that dropped the fraction first would miss.
const std::vector<uint8_t> kDouble1234_5 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x4A, 0x93, 0x40};
const std::vector<uint8_t> kDouble1000000 = {0x00, 0x00, 0x00, 0x00, 0x80, 0x84, 0x2E, 0x41};
const std::vector<uint8_t> kDouble10 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40};
// Not a whole number on purpose of the strobe read below, which expects this delay to come back as
// the int 12; rounding up would give 13.
const std::vector<uint8_t> kDouble12_5 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x40};
const std::vector<uint8_t> kDouble40 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x40};
const std::vector<uint8_t> kDouble3 = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40};
// 2.5 is the float 0x40200000, stored low byte first. Four bytes, not eight, are what the gain and
// black level fields hold.
const std::vector<uint8_t> kFloat2_5 = {0x00, 0x00, 0x20, 0x40};
const std::vector<uint8_t> kFloat2 = {0x00, 0x00, 0x00, 0x40};
const std::vector<uint8_t> kFloat1_5 = {0x00, 0x00, 0xC0, 0x3F};
const std::vector<uint8_t> kFloat0_5 = {0x00, 0x00, 0x00, 0x3F};
const std::vector<uint8_t> kFloat3 = {0x00, 0x00, 0x40, 0x40};
const std::vector<uint8_t> kFloat0_75 = {0x00, 0x00, 0x40, 0x3F};
const std::vector<uint8_t> kFloat1_25 = {0x00, 0x00, 0xA0, 0x3F};

// Base of both parameterised suites and of the pause and buffer tests: each test starts with a
// camera already opened, and puts known bytes into the simulated driver before calling the
// library.
class NewModelWire : public NewModelFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the camera is listed and opened. Whatever that leaves
        // in the driver's journal is not part of a test, so the tests that inspect the journal
        // clear it before their own calls.
        NewModelFixture::SetUp();
        listAndOpen();
    }

    // Fills the driver's record of a code with one byte value, at the length it keeps.
    void fillDriverRecord(int code, uint8_t value)
    {
        // Taking the length from the driver's present record changes its contents but never its
        // size, so a row with a wrong length cannot alter what the driver works with and shows up
        // in the comparison instead.
        camera->setRecord(code, std::vector<uint8_t>(camera->record(code).size(), value));
    }
};

// One setter call and the complete record it must send. The row holds for a record filled with the
// background beforehand, so it describes a read-modify-write: the listed bytes change and the rest
// are carried over.
struct WireSend {
    const char* name;
    // Must return 1 to pass. Arguments are picked to show conversions: an exposure of 10000 is in
    // 100 ns units and becomes 1000.0 microseconds, a trigger exposure of 250 becomes 25.0, and
    // 300 given as saturation, exposure target or trigger count arrives as 300 - 256 = 44.
    std::function<int(Usb3Library&, int)> call;
    int code;
    size_t size;  // 0: sent without a record
    // Must list each byte that ends up different from the background. A byte written with the
    // background's own value cannot be noticed, so a row that expects a zero needs another
    // background.
    std::vector<WireBytes> changed;
    // Zero suits rows that write nonzero bytes. Rows that prove a clearing use 0x5A: with zero,
    // the switch-off row would pass even if the library never touched its byte.
    uint8_t background = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WireSend. A failing case is then shown by its name instead of a dump of the struct's memory.
void PrintTo(const WireSend& c, std::ostream* out)
{
    *out << c.name;
}

using WireLibrary = Usb3Library;

// Several calls renumber or reorder their arguments. Auto exposure state 1 is sent as 2 and mode 2
// as 3; light frequency 1 is sent as 2. Gains of red 1.5, green 2.0 and blue 0.5 are stored blue
// first, at 24, 72 and 120. The strobe call takes width 100 before delay 20, yet the delay lies at
// 120 and the width at 152. The black level row keeps 0x5A at byte 1, so setting the level must
// not touch the switch, which has a row of its own.
const WireSend kWireSends[] = {
    // Exposure and anti-flicker, code 0x200, 72 bytes: the time to apply is a double at 32
    // (microseconds), anti-flicker an int at 48 (1: 50 Hz, 2: 60 Hz).
    {"AntiFlickerAtFiftyHertz", [](WireLibrary& l, int id) { return l.CameraSetAntiFlick(id, 1); }, 0x200, 72,
     {{48, le32(1)}}},
    {"LightFrequencySixtyHertz", [](WireLibrary& l, int id) { return l.CameraSetLightFrequency(id, 1); }, 0x200, 72,
     {{48, le32(2)}}},
    {"ExposureTime", [](WireLibrary& l, int id) { return l.CameraSetExposureTime(id, 10000); }, 0x200, 72,
     {{32, kDouble1000}}},
    {"ExposureTimeForTrigger", [](WireLibrary& l, int id) { return l.CameraSetExpTimeForTrig(id, 250); }, 0x200, 72,
     {{32, kDouble25}}},
    // Analog gain, code 0x201, 48 bytes: a float at 20.
    {"AnalogGain", [](WireLibrary& l, int id) { return l.CameraSetAnalogGain(id, 2.5f); }, 0x201, 48, {{20, kFloat2_5}}},
    {"AnalogGainForTrigger", [](WireLibrary& l, int id) { return l.CameraSetAnalogGainForTrig(id, 3.0f); }, 0x201, 48,
     {{20, kFloat3}}},
    // Black level, code 0x203, 76 bytes: on at 1, byte 3 cleared, green ÷ 256 as a float at 24.
    {"BlackLevel", [](WireLibrary& l, int id) { return l.CameraSetBlackLevel(id, 1, 512, 3, 0); }, 0x203, 76,
     {{3, {0x00}}, {24, kFloat2}}, 0x5A},
    {"BlackLevelState", [](WireLibrary& l, int id) { return l.CameraSetBlackLevelState(id, 1); }, 0x203, 76, {{1, {0x01}}}},
    // Digital gain, code 0x210, 168 bytes: blue, green and red current gains at 24, 72, 120.
    {"DigitalGain", [](WireLibrary& l, int id) { return l.CameraSetGain(id, 1.5f, 2.0f, 0.5f); }, 0x210, 168,
     {{24, kFloat0_5}, {72, kFloat2}, {120, kFloat1_5}}},
    // Codes 0x211 to 0x216, 48 bytes each: on at 1, the value as an int at 20.
    {"Saturation", [](WireLibrary& l, int id) { return l.CameraSetSaturation(id, 300); }, 0x211, 48, {{20, le32(44)}}},
    {"SaturationState", [](WireLibrary& l, int id) { return l.CameraSetSaturationState(id, 1); }, 0x211, 48, {{1, {0x01}}}},
    {"Gamma", [](WireLibrary& l, int id) { return l.CameraSetGamma(id, 90); }, 0x212, 48, {{20, le32(90)}}},
    {"GammaState", [](WireLibrary& l, int id) { return l.CameraSetGammaState(id, 1); }, 0x212, 48, {{1, {0x01}}}},
    {"Contrast", [](WireLibrary& l, int id) { return l.CameraSetContrast(id, 70); }, 0x213, 48, {{20, le32(70)}}},
    {"ContrastState", [](WireLibrary& l, int id) { return l.CameraSetContrastState(id, 1); }, 0x213, 48, {{1, {0x01}}}},
    {"Sharpness", [](WireLibrary& l, int id) { return l.CameraSetSharpness(id, 200); }, 0x214, 48, {{20, le32(200)}}},
    {"SharpnessState", [](WireLibrary& l, int id) { return l.CameraSetSharpnessState(id, 1); }, 0x214, 48, {{1, {0x01}}}},
    {"NoiseReduction", [](WireLibrary& l, int id) { return l.CameraSetNoiseReductionGain(id, 7); }, 0x215, 48,
     {{20, le32(7)}}},
    {"NoiseReductionState", [](WireLibrary& l, int id) { return l.CameraSetNoiseReductionState(id, 1); }, 0x215, 48,
     {{1, {0x01}}}},
    {"NoiseReduction3d", [](WireLibrary& l, int id) { return l.CameraSet3DNoiseReduction(id, 3); }, 0x216, 48,
     {{20, le32(3)}}},
    {"NoiseReduction3dState", [](WireLibrary& l, int id) { return l.CameraSet3DNoiseReductionState(id, 1); }, 0x216, 48,
     {{1, {0x01}}}},
    // Auto exposure, code 0x220, 212 bytes: state at 4 (2 on), mode at 16, target at 40, the
    // window at 164, 168, 172, 176.
    {"AeState", [](WireLibrary& l, int id) { return l.CameraSetAeState(id, 1); }, 0x220, 212, {{4, le32(2)}}},
    {"AeMode", [](WireLibrary& l, int id) { return l.CameraSetAeMode(id, 2); }, 0x220, 212, {{16, le32(3)}}},
    {"AeTarget", [](WireLibrary& l, int id) { return l.CameraSetAeTarget(id, 300); }, 0x220, 212, {{40, le32(44)}}},
    {"AeWindow", [](WireLibrary& l, int id) { return l.CameraSetAEWindow(id, 4, 2, 8, 6); }, 0x220, 212,
     {{164, le32(4)}, {168, le32(2)}, {172, le32(8)}, {176, le32(6)}}},
    // White balance, code 0x221, 124 bytes: state at 4 (1 once, 2 continuous), the window
    // at 84, 88, 92, 96.
    {"AwbState", [](WireLibrary& l, int id) { return l.CameraSetAWBState(id, 1); }, 0x221, 124, {{4, le32(2)}}},
    {"OnceWb", [](WireLibrary& l, int id) { return l.CameraSetOnceWB(id); }, 0x221, 124, {{4, le32(1)}}},
    {"WbWindow", [](WireLibrary& l, int id) { return l.CameraSetWBWindow(id, 4, 2, 8, 6); }, 0x221, 124,
     {{84, le32(4)}, {88, le32(2)}, {92, le32(8)}, {96, le32(6)}}},
    // Mirror 0x230 (8 bytes: horizontal at 1, vertical at 4), inverse 0x231 and monochrome
    // 0x232 (4 bytes: on at 1).
    {"MirrorHorizontal", [](WireLibrary& l, int id) { return l.CameraSetMirror(id, 0, 1); }, 0x230, 8, {{1, {0x01}}}},
    {"MirrorVertical", [](WireLibrary& l, int id) { return l.CameraSetMirror(id, 1, 1); }, 0x230, 8, {{4, {0x01}}}},
    {"Inverse", [](WireLibrary& l, int id) { return l.CameraSetInverse(id, 1); }, 0x231, 4, {{1, {0x01}}}},
    {"Monochrome", [](WireLibrary& l, int id) { return l.CameraSetMonochrome(id, 1); }, 0x232, 4, {{1, {0x01}}}},
    // Dead pixels 0x20 (36 bytes: on at 1, a correction byte at 3), defect information 0x21
    // and the control switch 0x29 (one byte each), the control flag 0x28 (96 bytes, at 1).
    {"DeadPixelCorrection", [](WireLibrary& l, int id) { return l.CameraSetDeadPixelCorrectionState(id, 1); }, 0x20, 36,
     {{1, {0x01}}}},
    {"DeadPixelCorrectionByte",
     [](WireLibrary& l, int id) {
         // Control 74 takes its value through the pointer, not through the int argument, so the
         // lambda needs a variable to point at. The 9 lands at byte 3, and byte 1, the on switch,
         // must stay as it was.
         uint8_t level = 9;
         return l.CameraControl(id, 74, 0, &level);
     },
     0x20, 36, {{3, {0x09}}}},
    {"DefectCorrectionInfo", [](WireLibrary& l, int id) { return l.CameraCreateDefectCorrectionInfo(id); }, 0x21, 1,
     {{0, {0x00}}}, 0x5A},
    {"ControlSwitchOn", [](WireLibrary& l, int id) { return l.CameraControl(id, 66, 0, nullptr); }, 0x29, 1, {{0, {0x01}}}},
    {"ControlSwitchOff", [](WireLibrary& l, int id) { return l.CameraControl(id, 72, 0, nullptr); }, 0x29, 1,
     {{0, {0x00}}}, 0x5A},
    {"ControlFlag", [](WireLibrary& l, int id) { return l.CameraControl(id, 71, 5, nullptr); }, 0x28, 96, {{1, {0x01}}}},
    // Strobe and trigger pulses, code 0x109, 380 bytes: trigger type at 8, strobe style at
    // 16, filter, trigger delay, strobe delay and strobe width as doubles at 56, 88, 120, 152,
    // the trigger count at 172.
    {"TriggerCount", [](WireLibrary& l, int id) { return l.CameraSetTriggerCount(id, 300); }, 0x109, 380,
     {{172, le32(44)}}},
    {"StrobePulse", [](WireLibrary& l, int id) { return l.CameraSetStrobePulse(id, 0, 100, 20); }, 0x109, 380,
     {{16, le32(2)}, {120, kDouble20}, {152, kDouble100}}},
    {"TriggerPulse", [](WireLibrary& l, int id) { return l.CameraSetTriggerPulse(id, 1, 5, 6, 7); }, 0x109, 380,
     {{8, le32(2)}, {56, kDouble7}, {88, kDouble6}}},
    // Restart 0x120, hold 0x121 and the software trigger 0x123 carry no record.
    {"Restart", [](WireLibrary& l, int id) { return l.CameraRestart(id, 3); }, 0x120, 0, {}},
    {"Hold", [](WireLibrary& l, int id) { return l.CameraHold(id, 1); }, 0x121, 0, {}},
    {"SoftwareTrigger", [](WireLibrary& l, int id) { return l.CameraTrigger(id); }, 0x123, 0, {}},
};

// Combines the opened camera of the fixture with one table row per test, so each row runs against
// a freshly set-up driver and cannot be influenced by the row before it.
class NewModelWireSends : public NewModelWire, public ::testing::WithParamInterface<WireSend> {};

// Fills the driver's record, makes the call and compares the one record that arrives with the one
// built from the row. Since the whole record is compared, a stray write outside the listed fields
// fails as surely as a wrong value.
TEST_P(NewModelWireSends, SendTheirCodeWithTheirBytes)
{
    const WireSend& c = GetParam();
    // A size of zero marks a request without a record, so there is nothing to fill; the expected
    // record is then an empty vector and the sent one must be empty as well.
    if (c.size != 0)
        fillDriverRecord(c.code, c.background);
    // Cleared last before the call, so the count below covers this call alone.
    camera->clearJournal();
    ASSERT_EQ(c.call(*library, id), 1);
    const std::vector<outside::usb3::NewModelCall> sends = camera->calls("SetParam", c.code);
    // Exactly one send is required: none would make the index below invalid, and a second would
    // mean that the setter writes its record in several steps.
    ASSERT_EQ(sends.size(), 1u) << "one record of code 0x" << std::hex << c.code;
    const std::vector<uint8_t> expected = wireRecord(c.size, c.changed, c.background);
    // Comparing inside EXPECT_TRUE keeps the failure text to the differing bytes; EXPECT_EQ would
    // print both vectors, up to 380 bytes each.
    EXPECT_TRUE(sends[0].record == expected) << wireDifferences(sends[0].record, expected);
}

// The row's name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Table, NewModelWireSends, ::testing::ValuesIn(kWireSends),
                         [](const ::testing::TestParamInfo<WireSend>& info) { return std::string(info.param.name); });

// Pause is code 0x122 with a one-byte record: 1 pauses; play on a paused camera reads it
// and sends 0; play on a playing camera reads it and sends nothing.
TEST_F(NewModelWire, PauseIsAOneByteFlagOfCode0x122)
{
    // The first play only starts the stream; the journal is cleared after it so that the counts
    // below belong to pause, resume and the repeated play.
    ASSERT_EQ(library->CameraPlay(id), 1);
    camera->clearJournal();
    ASSERT_EQ(library->CameraPause(id), 1);
    ASSERT_EQ(library->CameraPlay(id), 1);
    // The result 2 sets this apart from the 1 of a play that changed something. This call accounts
    // for the second read but for no send.
    EXPECT_EQ(library->CameraPlay(id), 2) << "already playing";
    const std::vector<outside::usb3::NewModelCall> sends = camera->calls("SetParam", 0x122);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].record, std::vector<uint8_t>{0x01});
    EXPECT_EQ(sends[1].record, std::vector<uint8_t>{0x00});
    const std::vector<outside::usb3::NewModelCall> reads = camera->calls("GetParam", 0x122);
    ASSERT_EQ(reads.size(), 2u);
    // The reads show why the two plays differ: the first finds 1 and has to send 0, the second
    // finds the 0 just sent and has nothing to do.
    EXPECT_EQ(reads[0].record, std::vector<uint8_t>{0x01});
    EXPECT_EQ(reads[1].record, std::vector<uint8_t>{0x00});
    EXPECT_EQ(library->CameraStop(id), 1);
}

// Codes whose record is the caller's own buffer or none at all.
TEST_F(NewModelWire, CodesOfCallersBuffersAndOfRecordlessRequests)
{
    // The buffers live outside the lambdas, which capture them by reference, so each call moves
    // data to or from these variables.
    char serial[8] = "SN";
    int moved = 0;
    uint8_t data[4] = {1, 2, 3, 4};
    int connected = 0;
    camera->clearJournal();
    // The order counts, because the codes are later compared as a sequence. User data uses code
    // 0x10 both ways and differs only in the operation, while the serial number has a code per
    // level: 0x31 for level 1 and 0x32 for level 2.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"WriteSN level 1", [&] { return library->CameraWriteSN(id, 1, serial, 8, &moved); }},
        {"ReadSN level 2", [&] { return library->CameraReadSN(id, 2, serial, 8, &moved); }},
        {"WriteUserData", [&] { return library->CameraWriteUserData(id, 0, data, 4); }},
        {"ReadUserData", [&] { return library->CameraReadUserData(id, 0, data, 4); }},
        {"GetConnectionStatus", [&] { return library->CameraGetConnectionStatus(id, &connected); }},
        {"LoadDefaultParameter", [&] { return library->CameraLoadDefaultParameter(id); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), 1) << name;
    std::vector<std::pair<std::string, int>> seen;
    // Keeps each send, but drops reads of the three codes that the refresh makes after loading the
    // defaults. An unexpected read of another code still lands in the list and fails the
    // comparison.
    for (const outside::usb3::NewModelCall& call : camera->journal())
        if (call.operation == "SetParam" || (call.operation == "GetParam" && call.code != 0x100 && call.code != 0x110 &&
                                             call.code != 0x200))
            seen.emplace_back(call.operation, call.code);
    const std::vector<std::pair<std::string, int>> expected = {
        {"SetParam", 0x31}, {"GetParam", 0x32}, {"SetParam", 0x10}, {"GetParam", 0x10}, {"GetParam", 0x6}, {"SetParam", 0x4},
    };
    EXPECT_EQ(seen, expected) << "the refresh after loading the defaults reads 0x110, 0x100 and 0x200";
    EXPECT_TRUE(camera->calls("SetParam", 0x4)[0].record.empty()) << "the defaults carry no record";
}

// The opposite direction of WireSend: bytes are placed in the driver's record and the library's
// getters must turn them into the expected numbers.
struct WireRead {
    const char* name;
    int code;
    std::vector<WireBytes> driverBytes;  // on a zeroed record
    // Returns everything as doubles, so that result codes, ints, bytes and floats fit one table.
    // Rows that call the getter directly mostly put its result code first; rows using readInts
    // give the values alone on success.
    std::function<std::vector<double>(Usb3Library&, int)> read;
    std::vector<double> expected;
};

void PrintTo(const WireRead& c, std::ostream* out)
{
    *out << c.name;
}

// Reads one value of an int getter, or the getter's failure as the value.
template <typename Getter>
std::vector<double> readInts(Getter getter, size_t count)
{
    // The filler -7 is a value no row expects, so a getter that reports success without writing
    // one of its outputs is caught.
    std::vector<int> values(count, -7);
    const int result = getter(values.data());
    // A failure gives a single element, whatever the count. The unsupported white balance row
    // relies on this and expects just {-2}.
    if (result != 1)
        return {static_cast<double>(result)};
    return std::vector<double>(values.begin(), values.end());
}

// Byte 0 acts as a support flag for digital gain and white balance: left at zero, their getters
// give -2. The Gamma row leaves it at zero too and still expects 1. The frame count row stores
// 1000 at 0 and 3 at 12 and expects 1000 - 3 = 997 as its first number.
const WireRead kWireReads[] = {
    {"ExposureTimeIn100Nanoseconds", 0x200, {{0, kDouble1000000}, {8, kDouble10}, {40, kDouble1234_5}},
     [](WireLibrary& l, int id) {
         // The three results come from different doubles than the one the setter writes at 32:
         // current time at 40, maximum at 0, minimum at 8. Each is multiplied by ten, so 1000000
         // microseconds become 10000000.
         uint64_t exposure = 0, maximum = 0, minimum = 0;
         const int result = l.CameraGetExposureTime(id, &exposure, &maximum, &minimum);
         return std::vector<double>{double(result), double(exposure), double(maximum), double(minimum)};
     },
     {1, 12345, 10000000, 100}},
    {"AntiFlicker", 0x200, {{48, le32(2)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetAntiFlick(id, v); }, 1); }, {1}},
    {"AnalogGain", 0x201, {{20, kFloat3}},
     [](WireLibrary& l, int id) {
         float gain = 0;
         const int result = l.CameraGetAnalogGain(id, &gain);
         return std::vector<double>{double(result), gain};
     },
     {1, 3.0}},
    {"BlackLevelTimes256", 0x203, {{1, {0x01}}, {24, kFloat2}},
     [](WireLibrary& l, int id) {
         // One stored level serves all three colours: the float 2.0 at 24, times 256, must come
         // back as 512 for each.
         int red = 0, green = 0, blue = 0, state = 0;
         const int result = l.CameraGetBlackLevel(id, &red, &green, &blue);
         l.CameraGetBlackLevelState(id, &state);
         return std::vector<double>{double(result), double(red), double(green), double(blue), double(state)};
     },
     {1, 512, 512, 512, 1}},
    {"DigitalGainRedGreenBlue", 0x210, {{0, {0x01}}, {24, kFloat0_75}, {72, kFloat1_25}, {120, kFloat1_5}},
     [](WireLibrary& l, int id) {
         // Three different gains reveal a swapped colour: red must come from offset 120, green
         // from 72 and blue from 24.
         float red = 0, green = 0, blue = 0;
         const int result = l.CameraGetGain(id, &red, &green, &blue);
         return std::vector<double>{double(result), red, green, blue};
     },
     {1, 1.5, 1.25, 0.75}},
    {"DigitalGainUnsupported", 0x210, {{24, kFloat0_75}},
     [](WireLibrary& l, int id) {
         float red = 0, green = 0, blue = 0;
         return std::vector<double>{double(l.CameraGetGain(id, &red, &green, &blue))};
     },
     {-2}},
    {"SaturationLowByte", 0x211, {{0, {0x01}}, {1, {0x01}}, {20, le32(0x1FF)}},
     [](WireLibrary& l, int id) {
         // The int 0x1FF does not fit the caller's byte, and its low byte 0xFF is what must
         // arrive.
         unsigned char value = 0;
         int state = 0;
         const int result = l.CameraGetSaturation(id, &value);
         l.CameraGetSaturationState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 255, 1}},
    {"Gamma", 0x212, {{1, {0x01}}, {20, le32(90)}},
     [](WireLibrary& l, int id) {
         unsigned char value = 0;
         int state = 0;
         const int result = l.CameraGetGamma(id, &value);
         l.CameraGetGammaState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 90, 1}},
    {"Contrast", 0x213, {{1, {0x01}}, {20, le32(70)}},
     [](WireLibrary& l, int id) {
         unsigned char value = 0;
         int state = 0;
         const int result = l.CameraGetContrast(id, &value);
         l.CameraGetContrastState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 70, 1}},
    {"Sharpness", 0x214, {{1, {0x01}}, {20, le32(200)}},
     [](WireLibrary& l, int id) {
         unsigned char value = 0;
         int state = 0;
         const int result = l.CameraGetSharpness(id, &value);
         l.CameraGetSharpnessState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 200, 1}},
    {"NoiseReduction", 0x215, {{1, {0x01}}, {20, le32(7)}},
     [](WireLibrary& l, int id) {
         int value = 0, state = 0;
         const int result = l.CameraGetNoiseReductionGain(id, &value);
         l.CameraGetNoiseReductionState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 7, 1}},
    {"NoiseReduction3d", 0x216, {{1, {0x01}}, {20, le32(3)}},
     [](WireLibrary& l, int id) {
         int value = 0, state = 0;
         const int result = l.CameraGet3DNoiseReduction(id, &value);
         l.CameraGet3DNoiseReductionState(id, &state);
         return std::vector<double>{double(result), double(value), double(state)};
     },
     {1, 3, 1}},
    {"AutoExposure", 0x220, {{4, le32(2)}, {16, le32(3)}, {40, le32(0x12C)}},
     [](WireLibrary& l, int id) {
         // Undoes the renumbering of the setters: stored state 2 reads as 1 and stored mode 3 as
         // 2. The target 0x12C, which is 300, is cut to 44.
         int state = 0, mode = 0;
         unsigned char target = 0;
         const int result = l.CameraGetAeState(id, &state);
         l.CameraGetAeMode(id, &mode);
         l.CameraGetAeTarget(id, &target);
         return std::vector<double>{double(result), double(state), double(mode), double(target)};
     },
     {1, 1, 2, 44}},
    {"AeWindow", 0x220, {{164, le32(4)}, {168, le32(2)}, {172, le32(8)}, {176, le32(6)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetAEWindow(id, v, v + 1, v + 2, v + 3); }, 4); },
     {4, 2, 8, 6}},
    {"WhiteBalance", 0x221, {{0, {0x01}}, {4, le32(2)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetAWBState(id, v); }, 1); }, {1}},
    {"WhiteBalanceUnsupported", 0x221, {{4, le32(2)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetAWBState(id, v); }, 1); }, {-2}},
    {"WbWindow", 0x221, {{84, le32(4)}, {88, le32(2)}, {92, le32(8)}, {96, le32(6)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetWBWindow(id, v, v + 1, v + 2, v + 3); }, 4); },
     {4, 2, 8, 6}},
    {"MirrorVertical", 0x230, {{4, {0x01}}},
     [](WireLibrary& l, int id) {
         // Starting at -1 separates a horizontal flag read as 0 from one that was never written.
         int horizontal = -1, vertical = -1;
         l.CameraGetMirror(id, 0, &horizontal);
         l.CameraGetMirror(id, 1, &vertical);
         return std::vector<double>{double(horizontal), double(vertical)};
     },
     {0, 1}},
    {"Inverse", 0x231, {{1, {0x01}}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetInverse(id, v); }, 1); }, {1}},
    {"Monochrome", 0x232, {{1, {0x01}}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetMonochrome(id, v); }, 1); }, {1}},
    {"DeadPixelCorrection", 0x20, {{1, {0x01}}, {3, {0x09}}},
     [](WireLibrary& l, int id) {
         // Control 75 reads back byte 3, the one control 74 writes, while the state getter uses
         // byte 1 of the same record.
         int state = 0;
         uint8_t level = 0;
         const int result = l.CameraGetDeadPixelCorrectionState(id, &state);
         l.CameraControl(id, 75, 0, &level);
         return std::vector<double>{double(result), double(state), double(level)};
     },
     {1, 1, 9}},
    {"ControlFlag", 0x28, {{1, {0x01}}},
     [](WireLibrary& l, int id) {
         uint8_t flag = 0;
         const int result = l.CameraControl(id, 70, 0, &flag);
         return std::vector<double>{double(result), double(flag)};
     },
     {1, 1}},
    {"ConnectionState", 0x6, {{0, {0x01}}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetConnectionStatus(id, v); }, 1); }, {1}},
    {"FrameStatistics", 0x101, {{0, le32(1000)}, {12, le32(3)}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetFrameCount(id, v); }, 3); },
     {997, 1000, 3}},
    {"StrobePulse", 0x109, {{16, le32(1)}, {120, kDouble12_5}, {152, kDouble40}},
     [](WireLibrary& l, int id) { return readInts([&](int* v) { return l.CameraGetStrobePulse(id, v, v + 1, v + 2); }, 3); },
     {1, 40, 12}},
    {"TriggerPulse", 0x109, {{8, le32(3)}, {56, kDouble3}, {88, kDouble10}, {288, kDouble40}},
     [](WireLibrary& l, int id) {
         // The outputs are not in record order: type 3 at 8 reads as 2, then come the doubles at
         // 288, 88 and 56 as 40, 10 and 3.
         return readInts([&](int* v) { return l.CameraGetTriggerPulse(id, v, v + 1, v + 2, v + 3); }, 4);
     },
     {2, 40, 10, 3}},
};

class NewModelWireReads : public NewModelWire, public ::testing::WithParamInterface<WireRead> {};

TEST_P(NewModelWireReads, ReadTheirFieldsFromTheirCode)
{
    const WireRead& c = GetParam();
    // Zeroing first removes the driver's own defaults, so a value can only come from the row's
    // bytes.
    fillDriverRecord(c.code, 0);
    std::vector<uint8_t> record = camera->record(c.code);
    // This copy has no bounds check, so a row's offsets must lie within the length the driver
    // keeps for that code.
    for (const WireBytes& part : c.driverBytes)
        std::copy(part.bytes.begin(), part.bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(part.offset));
    camera->setRecord(c.code, record);
    EXPECT_EQ(c.read(*library, id), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NewModelWireReads, ::testing::ValuesIn(kWireReads),
                         [](const ::testing::TestParamInfo<WireRead>& info) { return std::string(info.param.name); });

// The configuration-text request (code 0x100, 440 bytes) and the slots of a device object,
// where both sides meet by layout rather than by a journaled byte.
TEST(NewModelWireLayout, ConfigurationTextAndDeviceSlotsSitWhereTheDriverLooks)
{
    const std::pair<const char*, size_t> offsets[] = {
        {"config text name", offsetof(HalixConfigText, name)},
        {"config text value", offsetof(HalixConfigText, value)},
        {"config text current", offsetof(HalixConfigText, current)},
        {"config text choices", offsetof(HalixConfigText, choices)},
        {"config text size", sizeof(HalixConfigText)},
    };
    // Same order as the pairs above, with the total size last. The first three steps are 48 bytes
    // apart, and choices takes the remaining 440 - 152 = 288.
    const size_t expectedOffsets[] = {8, 56, 104, 152, 440};
    for (size_t i = 0; i < std::size(offsets); ++i)
        EXPECT_EQ(offsets[i].second, expectedOffsets[i]) << offsets[i].first;

    const std::pair<const char*, size_t> slots[] = {
        {"Open", offsetof(TqcamDeviceOps, open)},
        {"Close", offsetof(TqcamDeviceOps, close)},
        {"LoadParameters", offsetof(TqcamDeviceOps, loadParameters)},
        {"SaveParameters", offsetof(TqcamDeviceOps, saveParameters)},
        {"Start", offsetof(TqcamDeviceOps, start)},
        {"Stop", offsetof(TqcamDeviceOps, stop)},
        {"SetParam", offsetof(TqcamDeviceOps, setParam)},
        {"GetParam", offsetof(TqcamDeviceOps, getParam)},
        {"GetFrame", offsetof(TqcamDeviceOps, getFrame)},
        {"SetFrameCallback", offsetof(TqcamDeviceOps, setFrameCallback)},
    };
    // Slots count from 1 because one pointer's room precedes Open. With 8-byte pointers Open is at
    // 8 and SetFrameCallback, slot 10, at 80; scaling by sizeof(void*) keeps the check valid for
    // 4-byte pointers.
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i].second, (i + 1) * sizeof(void*)) << slots[i].first << " is slot " << i + 1;
}

}  // namespace
