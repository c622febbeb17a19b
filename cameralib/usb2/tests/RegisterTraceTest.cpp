/*
 * Checks which register writes reach the simulated sensor, in what order and with what values.
 * Helper functions build the expected list for each sensor family from start-up, mode and speed
 * parts; initTrace joins them for a build and adds the exposure write. The tests then compare this
 * list with the trace that the camera recorded during CameraInit or a setter. Other tests look up
 * single registers or the message boxes for a region of interest, an unknown index and a wrong
 * chip identity. As writes are compared one by one, repeated writes in the lists are meant to be
 * there and must not be merged.
 */
#include "CameraFixture.h"

#include <algorithm>

namespace tqvorere::testing {
namespace {

namespace fw = outside::usb2;
using Trace = std::vector<fw::RegisterWrite>;

void append(Trace& trace, const Trace& more)
{
    trace.insert(trace.end(), more.begin(), more.end());
}

// 14 MP start-up before the mode: reset, PLL, fixed set and the sequencer program.
Trace quarvelStart()
{
    Trace t = {{0x0103, 1},      {0x301A, 0x0010}, {0x0300, 6},      {0x0302, 1},      {0x0304, 7},
               {0x0306, 128},    {0x0308, 12},     {0x030A, 1},      {0x3016, 0x0111}, {0x3064, 0x0805},
               {0x0112, 0x0C0C}, {0x31AE, 0x0301}, {0x3154, 0x2C00}, {0x3156, 0x4A80}, {0x30D4, 0xB400},
               {0x3ED2, 0xAF60}, {0x3ED4, 0xAA84}, {0x3EE4, 0x630D}, {0x3EE8, 0x0046}, {0x3D00, 0x0439}};
    // The sequencer program, one word to each register from 0x3D02 on.
    const uint16_t sequencer[] = {
        0x47FF, 0x618D, 0xFFFF, 0x8173, 0x8798, 0xFD8A, 0xBED8, 0xD724, 0x6476, 0x59C4,
        0x3C07, 0x608D, 0x9C9C, 0x333B, 0xA5EE, 0x91DA, 0x8767, 0x9CE4, 0xDC14, 0xE0BD,
        0x566B, 0xA38D, 0xEEF9, 0x2C7F, 0x80F2, 0x135C, 0x3795, 0xBF83, 0x6780, 0x154D,
        0x66D7, 0xE8C2, 0xAF51, 0x24B7, 0x0D26, 0xAD4C, 0xD5D9, 0xDCC6, 0x19E3, 0x11CC,
        0x7C42, 0x1E01, 0xD2E3, 0x7C03, 0xEAF0, 0x0BC5, 0xC3F8, 0xAC4B, 0x4CFF, 0x61C7,
        0x2668, 0xCF15, 0x23C2, 0xA195, 0x4073, 0x266A, 0x7245, 0x9814, 0x3CD1, 0xCB6D,
        0x20CB, 0xBB02, 0xFA30, 0x07D6, 0x1850, 0xDE75, 0x52BA, 0xC777, 0x9607, 0xC259,
        0x5B8C, 0xA1BA, 0x36DC, 0xF7F5, 0x1C3E, 0xFB20, 0x3AF2, 0x9F65, 0x3E60, 0xBEC2,
        0x8125, 0x7D20, 0x34FA, 0x2FD3, 0xBA88, 0xE773, 0x5C0B, 0x531B, 0x55E6, 0x0C03,
        0x900B, 0x707C, 0xA344, 0x0D4E, 0xBD68, 0x2C70, 0xAF5D, 0x7829, 0xE80B, 0xB988,
        0x5724, 0x9142, 0x2AD2, 0xA1ED, 0x1344, 0xFA9E, 0x2F17, 0xA8E2, 0xFBA2, 0x311C,
        0x9C27, 0x443F, 0x82D9, 0x61EF, 0xFECA, 0x2DF7, 0x69BB, 0x1827, 0xA8C1, 0x8D92,
        0x6AD6, 0x4227, 0x0842, 0x39B2, 0x1DEB, 0x0F2F, 0xF77D, 0x9190, 0x9378, 0x24D3,
        0x841A, 0x6E7F, 0x282E, 0xAC81, 0xAEB7, 0xAD67, 0x107A, 0xB8FE, 0xA26D, 0xD04A,
        0x1C00, 0x83E8, 0xE44B, 0x37C2, 0x311A, 0x0334, 0xFAD9, 0x7481, 0x005D, 0x56B0,
        0x0D95, 0x30CE, 0x7013, 0x8D82,
    };
    // The registers are 16 bits wide with byte addresses, so the address moves by 2 a word. The
    // 154 words fill 0x3D02 to 0x3E34.
    uint16_t address = 0x3D02;
    for (uint16_t word : sequencer) {
        t.push_back({address, word});
        address += 2;
    }
    // Zeros follow directly after the program: 0x3D02 + 2 * 154 = 0x3E36. If a word is added or
    // removed above, the two ranges no longer meet. The end address is included, which makes 75
    // writes.
    for (address = 0x3E36; address <= 0x3ECA; address += 2)
        t.push_back({address, 0});
    t.push_back({0x301E, 0x00A8});
    return t;
}

// The end coordinates are inclusive, so a window from 360 to 999 is 640 columns. initTrace fills
// the fields by position and most have the same type, so two swapped numbers would compile without
// a warning.
struct QuarvelWindow {
    uint16_t xStart, xEnd, yStart, yEnd, readMode, width, height, lineLength, frameLength;
};

// The frame length goes to 0x3012 as well as to 0x0340. 0x3012 is the exposure in rows, so this is
// only a first value, which the last write of the initialisation replaces. 0x301A is written first
// and last, with values that differ only in bit 0x0004.
Trace quarvelMode(const QuarvelWindow& w)
{
    return {{0x301A, 0x10C8}, {0x0400, 0},        {0x306E, 0x9080},   {0x3176, 0},        {0x0344, w.xStart},
            {0x0348, w.xEnd}, {0x0346, w.yStart}, {0x034A, w.yEnd},   {0x3178, 0},        {0x3040, w.readMode},
            {0x3016, 0x0111}, {0x0400, 0},        {0x0404, 16},       {0x034C, w.width},  {0x034E, w.height},
            {0x30D4, 0xB400}, {0x0342, w.lineLength}, {0x0340, w.frameLength}, {0x3012, w.frameLength},
            {0x3010, 0x01C0}, {0x3014, 0x0654}, {0x3018, 0},        {0x317C, 0xA00A},   {0x3EE8, 0x0047},
            {0x3EDC, 0x52CF}, {0x3EDE, 0x2363}, {0x3EE0, 0xDB94},   {0x3EE2, 0xD963},   {0x3EE4, 0x630D},
            {0x3EE6, 0x4544}, {0x3ED8, 0xE0E0}, {0x301A, 0x10CC}};
}

// Rewrites the 0x0300 to 0x030A registers from the start-up list, now with 11 and 132 in 0x0304
// and 0x0306 instead of 7 and 128. 0x0100 is cleared before these writes and set again after them.
Trace quarvelSpeedZero()
{
    return {{0x0100, 0},       {0x0300, 6},      {0x0302, 1},      {0x0308, 12},     {0x030A, 1},     {0x0304, 11},
            {0x0306, 132},     {0x3016, 0x0111}, {0x3064, 0x0805}, {0x0112, 0x0C0C}, {0x0100, 0x0100}};
}

// Here 0x0104 is written before 0x0100 is cleared; pellitSpeedZero has these two the other way
// round. The comparison is strict about order, so the lists cannot share a common beginning.
Trace dennorSpeedZero()
{
    return {{0x0104, 1}, {0x0100, 0}, {0x0304, 2}, {0x0306, 40}, {0x0300, 5}, {0x0302, 1},
            {0x0308, 10}, {0x030A, 2}, {0x301A, 0x90D8}, {0x0104, 0}, {0x0100, 0x0100}};
}

Trace pellitSpeedZero()
{
    return {{0x0100, 0}, {0x0104, 0x0100}, {0x0300, 4}, {0x0302, 1}, {0x0308, 8}, {0x030A, 1},
            {0x0304, 5}, {0x0306, 62}, {0x301A, 0x90D8}, {0x0104, 0}, {0x0100, 0x0100}};
}

// The sensor family of the 9 MP camera: reset, analog set-up as read-modify-write on the
// registers' power-up values, start.
Trace pellitStart(const fw::SimulatedCamera& camera)
{
    // Bits are cleared first and set afterwards. With 0x3F3F and 0x0E0E, a register holding 0xFFFF
    // would become 0xCECE. The value is read from the camera when the list is built, so this must
    // run before the library has written to these registers.
    auto rmw = [&camera](uint16_t address, uint16_t clear, uint16_t set) {
        return fw::RegisterWrite{address, static_cast<uint16_t>((camera.registerValue(address) & ~clear) | set)};
    };
    // 0x3170 is written twice. The second value builds on this first result and not on a new read,
    // because the camera still holds its power-up value while the list is being built.
    const uint16_t reg3170 = static_cast<uint16_t>(camera.registerValue(0x3170) & ~0x0400);
    return {{0x0100, 0},
            {0x0103, 0x0100},
            {0x0104, 0x0100},
            {0x0104, 1},
            rmw(0x3040, 0, 0x0200),
            rmw(0x3174, 0x3F3F, 0x0E0E),
            rmw(0x3176, 0x3F3F, 0x0E0E),
            rmw(0x3178, 0x3F3F, 0x0E0E),
            rmw(0x30D4, 0x2000, 0),
            rmw(0x308E, 0, 0xC040),
            {0x3170, reg3170},
            {0x3170, static_cast<uint16_t>((reg3170 & ~0x003F) | 15)},
            {0x301A, 0x00D0},
            {0x301E, 0x000F},
            {0x301A, 0x00D8}};
}

// Scale factor 16 leaves the size alone. Ostivo reads 3194 columns for its 640 output pixels,
// about five each, where Quesso reads 2554, about four; the factor 20 / 16 = 1.25 makes up the
// difference.
struct PellitWindow {
    uint16_t xStart, xEnd, yStart, yEnd, readMode, scaleMode, scaleFactor, width, height, lineLength, frameLength;
};

// The whole window is written between setting and clearing 0x0104. Line and frame length go to
// 0x300C and 0x300A here, not to 0x0342 and 0x0340 as in the other families.
Trace pellitMode(const PellitWindow& w)
{
    return {{0x0104, 0x0100}, {0x0344, w.xStart}, {0x0348, w.xEnd}, {0x0346, w.yStart}, {0x034A, w.yEnd},
            {0x3040, w.readMode}, {0x0400, w.scaleMode}, {0x0404, w.scaleFactor}, {0x034C, w.width},
            {0x034E, w.height}, {0x300C, w.lineLength}, {0x300A, w.frameLength}, {0x0104, 0}};
}

// What CameraInit at the 640 x 480 index writes, per build (fresh registry: 50000 us
// exposure, gain 20; the 10 MP build 262766 us, the 9 MP build 50000000 us).
Trace initTrace(const std::string& build, const fw::SimulatedCamera& camera)
{
    // A build name that matches no branch leaves the list empty, which the size check in the test
    // then reports.
    Trace t;
    if (build == "Ferrio") {
        t = quarvelStart();
        append(t, quarvelMode({912, 3465, 672, 2585, 455, 640, 480, 5200, 626}));
        append(t, quarvelSpeedZero());
        // Exposure is given in rows and the division drops the fraction: 50000 / 216 = 231.5
        // becomes 231. The row time itself fits the line length, 5200 / 24 = 216.
        t.push_back({0x3012, 231});  // 50000 us / 216 us per row
    } else if (build == "Tarvo") {
        t = quarvelStart();
        append(t, quarvelMode({392, 1669, 296, 1253, 195, 640, 480, 1470, 626}));
        append(t, quarvelSpeedZero());
        t.push_back({0x3012, 819});  // 50000 us / 61 us per row
    } else if (build == "Lumbo") {
        t = {{0x0100, 0}, {0x0103, 0x0100}, {0x0104, 0x0100},
             {0x0104, 0x0100}, {0x0344, 664}, {0x0348, 3221}, {0x0346, 422}, {0x034A, 2339}, {0x3040, 0x07C7},
             {0x0400, 0}, {0x0404, 16}, {0x034C, 640}, {0x034E, 480}, {0x0340, 664}, {0x0342, 3000},
             {0x0202, 16}, {0x3014, 1970}, {0x3010, 308}, {0x3018, 0}, {0x30D4, 0x1080}, {0x306E, 0x9080},
             {0x3E00, 0x0010}, {0x0104, 0}};
        // The speed list appears twice because this build's initialisation writes it twice.
        append(t, dennorSpeedZero());
        append(t, dennorSpeedZero());
        t.push_back({0x3012, 2102});  // 262766 us / 125 us per row
    } else if (build == "Ostivo") {
        t = pellitStart(camera);
        append(t, pellitMode({144, 3337, 96, 2489, 967, 2, 20, 640, 480, 2048, 696}));
        append(t, pellitSpeedZero());
        // The limit is 3999 rows, the same one that the Setters test reaches by asking for 5000
        // rows.
        t.push_back({0x3012, 3999});  // 50000000 us clamped to the longest exposure
    } else if (build == "Quesso") {
        t = pellitStart(camera);
        append(t, pellitMode({32, 2585, 66, 1979, 967, 0, 16, 640, 480, 1600, 520}));
        append(t, pellitSpeedZero());
        t.push_back({0x3012, 581});  // 50000 us / 86 us per row
    }
    return t;
}

class RegisterTrace : public CameraTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RegisterTrace, InitialisationWritesTheSensorProgramOfTheBuild)
{
    const Build& build = buildNamed(GetParam());
    auto camera = plug(build, 0);
    // Must come before CameraInit: for Ostivo and Quesso the list is computed from the registers'
    // power-up values, which the initialisation overwrites.
    const Trace expected = initTrace(build.name, *camera);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    const Trace got = camera->registerTrace();
    // Equal sizes are required first, so that the loop can index both lists with i.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].address, expected[i].address) << "write " << i;
        ASSERT_EQ(got[i].value, expected[i].value) << "write " << i << " to 0x" << std::hex << got[i].address;
    }
    // Gain 20: 20 + 0x1020 on the 9 and 5 MP sensors, 20 + 0x1040 on the others.
    const std::string name = build.name;
    // The gain write is not in the expected list, so it is checked through the camera's own gain
    // code.
    EXPECT_EQ(camera->analogGainCode(), name == "Ostivo" || name == "Quesso" ? 0x1034 : 0x1054);
    EXPECT_TRUE(camera->isStreaming());
    library.CameraUnInit();
}

INSTANTIATE_TEST_SUITE_P(Builds, RegisterTrace, ::testing::Values("Ferrio", "Lumbo", "Ostivo", "Quesso", "Tarvo"));

// Both requests are chosen high, so most builds show their upper limit. Lumbo and Quesso take the
// gain of 300 unchanged, and there the code is a fixed base plus 300.
struct SetterCase {
    const char* build;
    int exposureRows;    // after CameraSetExposureTime(5000)
    int analogGain;      // after CameraSetAnalogGain(300)
    uint16_t gainCode;
};

class Setters : public CameraTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(Setters, ExposureGainAndSpeedReachTheSensor)
{
    const SetterCase& c = GetParam();
    const Build& build = buildNamed(c.build);
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);

    // With the start-up writes removed, the next comparison shows that the setter makes exactly
    // one write. It takes rows, not microseconds.
    camera->clearRegisterTrace();
    EXPECT_EQ(library.CameraSetExposureTime(5000), 1);
    EXPECT_EQ(camera->registerTrace(), (Trace{{0x3012, static_cast<uint16_t>(c.exposureRows)}}));
    int rows = 0;
    library.CameraGetExposureTime(&rows);
    EXPECT_EQ(rows, c.exposureRows);

    EXPECT_EQ(library.CameraSetAnalogGain(300), 1);
    uint16_t gain = 0;
    library.CameraGetAnalogGain(&gain);
    EXPECT_EQ(gain, c.analogGain);
    EXPECT_EQ(camera->analogGainCode(), c.gainCode);

    camera->clearRegisterTrace();
    // 7 is no valid speed and falls back to 0. The call still returns 1 and writes the full list
    // for speed 0.
    EXPECT_EQ(library.CameraSetFrameSpeed(7), 1);
    unsigned char speed = 9;
    library.CameraGetFrameSpeed(&speed);
    EXPECT_EQ(speed, 0);
    const std::string name = c.build;
    // Five builds share three sensor families; Ferrio and Tarvo fall through to the last one.
    const Trace speedZero = name == "Lumbo"                         ? dennorSpeedZero()
                            : (name == "Ostivo" || name == "Quesso") ? pellitSpeedZero()
                                                                     : quarvelSpeedZero();
    EXPECT_EQ(camera->registerTrace(), speedZero);
    library.CameraUnInit();
}

INSTANTIATE_TEST_SUITE_P(Builds, Setters,
                         ::testing::Values(SetterCase{"Ferrio", 3999, 256, 0x1C7F}, SetterCase{"Lumbo", 904, 300, 0x1CC0 + 300},
                                           SetterCase{"Ostivo", 3999, 192, 0x11FF},
                                           SetterCase{"Quesso", 3999, 300, 0x2000 + 300},
                                           SetterCase{"Tarvo", 3999, 256, 0x1C7F}),
                         [](const auto& info) { return std::string(info.param.build); });

TEST_F(RegisterTrace, RegionOfInterestIsMadeEvenAndCentredVertically)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    // The region is set before CameraInit, which picks it up through the build's ROI index.
    EXPECT_EQ(library.CameraSetROI(361, 271, 640, 480), 1);
    ASSERT_EQ(library.CameraInit(nullptr, build.roiIndex, window.handle(), 1, window.handle()), 1);
    const Trace trace = camera->registerTrace();
    // Gives the first write to a register, or -1 if there was none; -1 cannot be mistaken for a
    // 16-bit register value.
    const auto find = [&trace](uint16_t address) {
        const auto it = std::find_if(trace.begin(), trace.end(), [&](const auto& w) { return w.address == address; });
        return it == trace.end() ? -1 : static_cast<int>(it->value);
    };
    EXPECT_EQ(find(0x0344), 360);
    // The end is inclusive: 360 + 640 - 1 = 999.
    EXPECT_EQ(find(0x0348), 999);
    // The sensor gets rows 1400 to 1879, which are 480 rows. The requested y of 271 does not
    // appear here; only CameraGetROI reports it, rounded down to 270.
    EXPECT_EQ(find(0x0346), 1400);
    EXPECT_EQ(find(0x034A), 1879);
    EXPECT_EQ(find(0x0342), 2 * 640 + 94);
    uint16_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(library.CameraGetROI(&x, &y, &w, &h), 1);
    EXPECT_EQ(x, 360);
    EXPECT_EQ(y, 270);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    library.CameraUnInit();
}

TEST_F(RegisterTrace, RegionOffTheSensorFailsInitialisationInsteadOfDividingByZero)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    // The start column is beyond the sensor and the width is 0, so no usable window is left.
    library.CameraSetROI(60000, 0, 0, 480);
    EXPECT_EQ(library.CameraInit(nullptr, build.roiIndex, window.handle(), 1, window.handle()), -1);
    // Comparing the whole list also makes sure that no second message box appeared.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Init Camera failed!"});
}

TEST_F(RegisterTrace, UnknownIndexIsTheFullFrameWithItsRowTime)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, 9, window.handle(), 1, window.handle()), 1);
    int width = 0, height = 0, rowTime = 0;
    library.CameraGetImageSize(&width, &height);
    EXPECT_EQ(width, 4384);
    EXPECT_EQ(height, 3288);
    library.CameraGetRowTime(&rowTime);
    // The row time follows from the line length checked below: 8862 / 24 = 369 us.
    EXPECT_EQ(rowTime, 369);
    EXPECT_EQ(camera->registerValue(0x0344), 144);
    EXPECT_EQ(camera->registerValue(0x0342), 8862);
    library.CameraSetLightFrquency(1);
    unsigned char frequency = 0;
    library.CameraGetLightFrquency(&frequency);
    EXPECT_EQ(frequency, 1);
    library.CameraUnInit();
}

TEST_F(RegisterTrace, WrongChipIdentityFailsWithBothMessagesAndLeavesTheHostRunning)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    // Has to be changed before CameraInit, which reads the identity and gives up on a value it
    // does not know.
    camera->setRegisterValue(0x3000, 0x1234);
    CameraLibrary library(build.path);
    EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), -1);
    const auto boxes = messages.messages();
    // The count must hold before the boxes are indexed. The first shows the identity that was
    // read, in hex, and the second the general failure.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "0x:1234");
    EXPECT_EQ(boxes[1].text, "Init Camera failed!");
    EXPECT_EQ(boxes[1].title, "Error");
    EXPECT_EQ(boxes[1].flags, platform::kMessageBoxIconError);
    // Reaching this line shows that the failed start did not end the process; the library still
    // answers calls, and playing is refused with 0.
    EXPECT_EQ(library.CameraPlay(), 0);
}

}  // namespace
}  // namespace tqvorere::testing
