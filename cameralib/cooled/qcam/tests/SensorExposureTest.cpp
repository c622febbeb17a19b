// The exposure programs of families 4 and 5 and of type 0x30100 as a simulated camera
// receives them, against the bytes written out here from each sensor's readout timing.

#include <gtest/gtest.h>

#include "Family4Exposure.h"
#include "SentRequests.h"
#include "UsbAppliers.h"

namespace qcam::testing {
namespace {

// Family 4: the shutter rows (vendor request 0xBB, the register in the index), then the
// long part (vendor request 0xC1). c = 48, 24 or 12 MHz at speed 10, 20 or 30; u the USB
// traffic. The comments give the row time r (us), the longest short exposure Tmax (ms)
// and the rows or the long part before the cut.
struct Family4Case {
    qCamType type;
    std::uint8_t speed;
    std::uint8_t traffic;
    std::uint32_t width;
    std::uint8_t binning;
    bool lineNoiseRemoval;
    double exposure;
    std::uint16_t shutterRegister;
    Bytes rows;
    Bytes longPart;
};

const Family4Case kFamily4Cases[] = {
    // r = line length / c: 15 x (210 - u) at width 1280, else 2888 - 15u; Tmax = 65 r.
    {0x40100, 10, 100, 1280, 1, false, 5.0, 0x3012, {0x00, 0x91}, {0, 0, 0, 0}},           // r 34.375: 145.45
    {0x40100, 10, 100, 1280, 1, false, 0.01, 0x3012, {0x00, 0x01}, {0, 0, 0, 0}},          // 0.29, at least 1
    {0x40100, 10, 100, 1280, 1, false, 2500.0, 0x3012, {0xFD, 0xE8}, {0, 0, 0x01, 0x09}},  // Tmax 2234.375: 265.63
    {0x40101, 30, 50, 640, 1, false, 200.0, 0x3012, {0x04, 0x62}, {0, 0, 0, 0}},           // r 178.17: 1122.54
    {0x40101, 20, 100, 800, 1, false, 3000.0, 0x3012, {0xCA, 0xA1}, {0, 0, 0, 0}},         // r 57.83: 51873.2
    // r = (width - 1 + 1519 - 15u + 226) / c; rows = (1000 t + 180 / c) / r.
    {0x40110, 10, 100, 1280, 1, false, 5.0, 9, {0x00, 0x9D}, {0, 0, 0, 0}},              // r 31.75: 157.6
    {0x40110, 10, 100, 1280, 1, false, 1500.0, 9, {0x3A, 0x98}, {0, 0, 0x03, 0xFF}},     // Tmax 476.25: 1023.75
    {0x40110, 20, 0, 1280, 1, true, 30.0, 9, {0x00, 0xEB}, {0, 0, 0, 0}},                // 1312 columns, r 127.33: 235.66
    {0x40110, 30, 100, 640, 1, false, 0.001, 9, {0x00, 0x01}, {0, 0, 0, 0}},             // r 73.67: 0.22
    // r = (1521 - 15u + width + s + h) / c, (h, s) = (331, 38), (673, 22), (999, 14) at 1x1,
    // 2x2, 3x3; rows = (1000 t + h / c - 132 / c) / r.
    {0x40300, 10, 100, 2048, 1, false, 30.0, 9, {0x02, 0x4E}, {0, 0, 0, 0}},             // r 50.79: 590.73
    {0x40300, 10, 100, 2048, 1, false, 1000.0, 9, {0x3A, 0x98}, {0, 0, 0, 0xEE}},        // Tmax 761.87: 238.13
    {0x40300, 20, 60, 1024, 2, false, 100.0, 9, {0x04, 0x01}, {0, 0, 0, 0}},             // r 97.5: 1025.87
    {0x40300, 30, 100, 640, 3, false, 1500.0, 9, {0x2A, 0x01}, {0, 0, 0, 0}},            // r 139.5: 10753.21
    {0x40300, 30, 100, 640, 3, false, 0.01, 9, {0x00, 0x01}, {0, 0, 0, 0}},              // 0.59
    // r = 2L / c, L = max(346b + 140, width / 2 + max(H, 15 x (100 - u)) + 1), H = 450, 776,
    // 1458 at 1x1, 2x2, 4x4; rows = (1000 t + 2 x (208b + 5) / c) / r.
    {0x40500, 10, 100, 2560, 1, false, 200.0, 9, {0x0A, 0xD5}, {0, 0, 0, 0}},            // r 72.125: 2773.09
    {0x40500, 10, 100, 2560, 1, false, 1500.0, 9, {0x3A, 0x98}, {0, 0, 0x01, 0xA2}},     // Tmax 1081.87: 418.13
    {0x40500, 20, 40, 1280, 2, false, 50.0, 9, {0x01, 0x85}, {0, 0, 0, 0}},              // L 1541, r 128.42: 389.63
    {0x40500, 30, 100, 640, 4, false, 0.01, 9, {0x00, 0x01}, {0, 0, 0, 0}},              // 0.5
    {0x40500, 30, 100, 640, 4, false, 300.0, 9, {0x03, 0xF4}, {0, 0, 0, 0}},             // L 1779, r 296.5: 1012.27
    {0x40501, 10, 100, 1280, 2, false, 10.0, 9, {0x00, 0xA9}, {0, 0, 0, 0}},             // r 59.04: 169.67
    {0x40501, 10, 60, 2560, 1, false, 10.0, 9, {0x00, 0x7F}, {0, 0, 0, 0}},              // L 1881, r 78.375: 127.7
};

class Family4ExposureProgram : public AppliersTest {};

TEST_F(Family4ExposureProgram, ShutterRowsThenLongPartOfEveryReadout)
{
    for (const Family4Case& c : kFamily4Cases) {
        Camera& camera = reopen(c.type);
        camera.speed = c.speed;
        camera.traffic = c.traffic;
        camera.outputWidth = c.width;
        camera.binY = c.binning;
        camera.lineNoiseRemoval = c.lineNoiseRemoval;
        camera.exposure = c.exposure;
        applyExposureFamily4(camera);
        EXPECT_EQ(sent(), (std::vector<Sent>{vendor(0xBB, c.rows, c.shutterRegister), vendor(0xC1, c.longPart)}))
            << std::hex << c.type << std::dec << ", speed " << int(c.speed) << ", traffic " << int(c.traffic) << ", width "
            << c.width << ", binning " << int(c.binning) << ": " << c.exposure << " ms";
    }
}

// The 2592 x 1944 sensor of the GigE type 0x80500 takes rows alone, 16 bits of them:
// cut((1000 t + 2 x (208b + 5) x 0.01) / (0.02 L)), L = max(346b + 140, width / 2 + H).
TEST(GigE80500Exposure, RowsAloneAndSixteenBitsOfThem)
{
    struct Case {
        std::uint32_t width;
        int binning;
        double exposure;
        std::uint32_t rows;
    };
    for (const Case& c : {Case{2560, 1, 100.0, 2890},    // L 1730: 100004.26 / 34.6 = 2890.3
                          Case{1280, 2, 50.0, 1765},     // L 1416: 50008.42 / 28.32 = 1765.8
                          Case{2560, 1, 3000.0, 65535}}) {
        const Family4Exposure exposure = family4ExposureCommands({0x80500, 10, 0, c.width, c.binning}, c.exposure);
        EXPECT_EQ(exposure.rows, c.rows) << c.width << " wide at " << c.binning << "x" << c.binning << ": "
                                         << c.exposure << " ms";
        EXPECT_EQ(exposure.longMilliseconds, 0u);
    }
}

// Family 5 and 0x90600: the 13-byte block of vendor request 0xD4. k = 4 for 0x50100,
// 0x50101 and 0x90600 and at speed 30, else 2; line time lt = ((100 - u) x 0.0006664 +
// base) x k; n lines; frame F = n lt. The comments give lt, n, F, the margin m1 + k c
// that earns the overhead flag, then the lines j of a short exposure and the fine units
// (k x 0.0025 ms) before the cut.
struct Family5Case {
    qCamType type;
    std::uint8_t speed;
    std::uint8_t traffic;
    std::uint8_t binning;
    double exposure;
    Bytes block;
};

const Family5Case kFamily5Cases[] = {
    // lt 0.13844, n 1050, F 145.362, m1 + o 46.252.
    {0x50100, 10, 100, 1, 5.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x03, 0xF6}},       // j 36, 1.62
    {0x50100, 10, 100, 1, 180.0, {0, 0, 0, 0, 0, 0, 0, 0x0D, 0x87, 0, 0, 0, 0}},        // 3463.8
    {0x50100, 10, 100, 1, 260.0, {0, 0, 0, 0, 0, 0, 0, 0x1A, 0xB6, 1, 0, 0, 0}},        // 6838.6
    {0x50100, 10, 100, 1, 2500.0, {1, 0, 0, 0, 22, 0, 0, 0x1F, 0x85, 1, 0, 0, 0}},      // 8069.8
    // Two rows a line: lt 0.19624, n 262, F 51.41 at 2x2; lt 0.1575, n 525, F 82.69 at 1x1.
    {0x50101, 10, 100, 2, 20.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0xA1}},         // j 101, 17.98
    {0x50101, 10, 100, 1, 1999.9, {0, 0, 0, 0, 18, 0, 0, 0x1A, 0x3A, 1, 0, 0, 0}},      // 6714.85
    // lt 0.156592 (k 2) or 0.313184 (k 4), n 1476.
    {0x50300, 10, 60, 1, 200.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0, 0, 0, 0xC7}},         // j 1277, 6.4
    {0x50300, 30, 60, 1, 1.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0, 0, 0x05, 0xC1}},        // j 3, 6.04
    // lt 0.13672, n 2224 at 1x1; 0.31186, n 741 (k 4) at 3x3; 0.2989, n 556 at 4x4, u 0;
    // 0.14625, n 1112 at 2x2.
    {0x50600, 10, 100, 1, 50.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0, 0, 0x07, 0x43}},      // j 365, 19.44
    {0x50600, 30, 100, 3, 3000.0, {1, 0, 0, 0, 26, 0, 0, 0x01, 0xD2, 1, 0, 0, 0}},      // 466.77
    {0x50600, 10, 0, 4, 100.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0, 0, 0xDE}},          // j 334, 33.48
    {0x50600, 10, 100, 2, 0.003, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x58}},        // j 0, 0.6
    // lt 0.31656, n 2728 at u 0; lt 0.21234, n 682 at 4x4.
    {0x50900, 20, 0, 1, 500.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x1E, 0, 0, 0x04, 0x7D}},       // j 1579, 30.35
    {0x50900, 10, 100, 4, 2000.0, {1, 0, 0, 0, 17, 0, 0, 0x23, 0xF6, 1, 0, 0, 0}},      // 9206.02
    // Long from 600 ms, m1 = 400 lt: lt 0.27938, n 1112, F 310.67, m1 + o 151.25 at 1x1;
    // lt 0.3178, n 556, F 176.7, m1 + o 166.62 at 2x2.
    {0x90600, 10, 100, 1, 700.0, {1, 0, 0, 0, 2, 0, 0, 0x0E, 0xDF, 1, 0, 0, 0}},        // 3807.74
    {0x90600, 10, 100, 1, 599.9, {0, 0, 0, 0, 1, 0, 0, 0x0E, 0xD5, 1, 0, 0, 0}},        // 3797.74
    {0x90600, 10, 100, 2, 300.0, {0, 0, 0, 0, 1, 0, 0, 0x09, 0x1A, 0, 0, 0, 0}},        // 2330.32
};

class Family5ExposureBlock : public AppliersTest {};

TEST_F(Family5ExposureBlock, EveryReadout)
{
    for (const Family5Case& c : kFamily5Cases) {
        Camera& camera = reopen(c.type);
        for (Flag* flag : {&camera.binningChanged, &camera.depthChanged, &camera.speedChanged, &camera.trafficChanged,
                           &camera.gainChanged, &camera.fineTuneChanged})
            *flag = false;
        camera.speed = c.speed;
        camera.traffic = c.traffic;
        camera.binY = c.binning;
        camera.exposure = c.exposure;
        camera.exposureChanged = true;
        applyFamily5Settings(camera);
        EXPECT_EQ(sent(), (std::vector<Sent>{command({0xFF}), vendor(0xD4, c.block), vendor(0xB3, {0x00})}))
            << std::hex << c.type << std::dec << ", speed " << int(c.speed) << ", traffic " << int(c.traffic)
            << ", binning " << int(c.binning) << ": " << c.exposure << " ms";
    }
}

// Type 0x30100: registers 6 and 7 take the coarse count, 8 and 9 the fine count, low byte
// first, each in a 19-byte 0xB8 packet. At 1280 x 1024 coarse = cut(t / 40), fine =
// cut(1063 - (t - 40 coarse) x 1063 / 40); at the other sizes coarse = cut(88 t / 1000),
// fine = cut(511 - (t - (1000 coarse div 88)) x 511 x 88 / 1000), at least 0.
struct Type30100Case {
    FrameSize size;
    double exposure;
    std::uint8_t registers[4];
};

class Type30100ExposureRegisters : public AppliersTest {};

TEST_F(Type30100ExposureRegisters, CoarseAndFineCounts)
{
    const Type30100Case cases[] = {
        {{1280, 1024}, 100.0, {0x02, 0x00, 0x13, 0x02}},   // 2, 531.5
        {{1280, 1024}, 15.0, {0x00, 0x00, 0x98, 0x02}},    // 0, 664.38
        {{1280, 1024}, 80.0, {0x02, 0x00, 0x27, 0x04}},    // 2, 1063
        {{1280, 1024}, 2600.7, {0x41, 0x00, 0x14, 0x04}},  // 65, 1044.4
        {{640, 480}, 5.0, {0x00, 0x00, 0x1E, 0x01}},       // 0, 286.16
        {{640, 480}, 100.0, {0x08, 0x00, 0x3D, 0x00}},     // 8, 511 - 10 x 44.968 = 61.32
        {{640, 480}, 22.5, {0x01, 0x00, 0x00, 0x00}},      // 1, 511 - 11.5 x 44.968 = -6.13
        {{640, 480}, 3000.0, {0x08, 0x01, 0xFF, 0x01}},    // 264, 511
        {{640, 480}, 0.3, {0x00, 0x00, 0xF1, 0x01}},       // 0, 497.51
    };
    const auto write = [](std::uint8_t reg, std::uint8_t value) {
        Bytes packet(19, 0);
        packet[1] = reg;
        packet[2] = value;
        return vendor(0xB8, packet);
    };
    for (const Type30100Case& c : cases) {
        Camera& camera = reopen(0x30100);
        camera.outputWidth = c.size.width;
        camera.outputHeight = c.size.height;
        camera.exposure = c.exposure;
        applyExposure30100(camera);
        EXPECT_EQ(sent(), (std::vector<Sent>{write(6, c.registers[0]), write(7, c.registers[1]),
                                             write(8, c.registers[2]), write(9, c.registers[3])}))
            << c.size.width << " x " << c.size.height << ": " << c.exposure << " ms";
    }
}

}  // namespace
}  // namespace qcam::testing
