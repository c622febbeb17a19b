// The requests each family's appliers send, as the simulated cameras receive them,
// against the bytes written out here.

#include <gtest/gtest.h>

#include "SentRequests.h"
#include "UsbAppliers.h"

namespace qcam::testing {
namespace {

// The whole list is compared, so a missing, extra or reordered request fails, not just a wrong
// byte. The 0x06 0x02 command shows that base-gain compensation is on, yet gain 50 still gives 511
// (0x1FF), so the base gain adds nothing here.
TEST_F(AppliersTest, Family1SettingBlockExposureGainAndFineTune)
{
    Camera& camera = open(0x10000);
    camera.outputWidth = 640;
    camera.outputHeight = 480;
    camera.continuous = true;
    camera.exposure = 10.0;
    camera.gain = 50;
    for (std::uint8_t i = 0; i < 4; ++i) camera.fineTune[i] = static_cast<std::uint8_t>(0xA0 + i);
    applyFamily1Settings(camera);
    applyFamily1Exposure(camera);
    applyFamily1Gain(camera);
    applyFamily1FineTune(camera);
    Bytes block(64, 0);
    block[7] = 0x04, block[8] = 0x38;   // raw width 1080
    block[17] = 0x01, block[18] = 0x80; // head 768 / 2
    block[33] = 3, block[42] = 1;
    // The raw size is 1080 x 480 plus the head of 768, which makes 519168.
    block[58] = 4;                      // live at 8 bits: (519168 >> 17) + 1
    block[60] = 2;                      // 640 x 480
    EXPECT_EQ(sent(), (std::vector<Sent>{
                          vendor(0xB5, block),
                          command({0x05, 0x01, 0x37}),  // start row cut(480 - 8.84 / 0.0522 + 0.5) = 311
                          command({0x04, 0x00, 0x00, 0x00}),
                          command({0x02, 0x01, 0xFF}),  // 50 x 1023 / 100
                          command({0x03, 0x20, 0x20, 0x20, 0x20}),
                          command({0x06, 0x02}),
                          command({0x07, 0x00, 0x00, 0xA0, 0xA1, 0xA2, 0xA3}),
                      }));
}

// The two exposures lie on either side of the point where the start row is used up. Below it the
// row must stop at 0, since -12 would go out as the bytes 0xFF 0xF4. Above it the row stays 0 and
// the time beyond 480 rows x 0.0522 = 25.056 ms moves into the milliseconds. Nothing is sent: the
// calculation is called directly.
TEST_F(AppliersTest, Family1StartRowStaysOnTheSensorJustBelowTheThreshold)
{
    Camera& camera = open(0x10000);
    camera.outputWidth = 640;
    camera.outputHeight = 480;
    camera.continuous = true;
    camera.speed = 10;
    camera.exposure = 26.9;  // 480 - 25.74 / 0.0522 + 0.5 would be -12
    EXPECT_EQ(family1Exposure(camera).startRow, 0);
    camera.exposure = 27.0;
    const Family1Exposure longer = family1Exposure(camera);
    EXPECT_EQ(longer.startRow, 0);
    EXPECT_EQ(longer.milliseconds, 2u);  // cut(27 - 25.056 + 0.5)
}

// The exposure of 100.2 goes out as 100 whole milliseconds (0x64). The tail of 80 is sent as it
// is, because only type 0x20800 halves it and adds 16. Bytes not written here must be 0, among
// them the 8-bit flag at byte 42.
TEST_F(AppliersTest, Family2SettingBlock)
{
    Camera& camera = open(0x20100);
    camera.exposure = 100.2;
    camera.gain = 50;
    applyFamily2Settings(camera);
    Bytes block(64, 0);
    block[0] = 31;  // 50 x 63 / 100
    block[1] = 130;
    block[2] = 0x00, block[3] = 0x00, block[4] = 0x64;
    block[5] = 1, block[6] = 1;
    block[7] = 0x05, block[8] = 0x9C, block[9] = 0x04, block[10] = 0x1A;  // 1436 x 1050
    block[17] = 0x00, block[18] = 80;                                       // tail
    block[32] = 1, block[33] = 1, block[46] = 30, block[58] = 0xA0;
    EXPECT_EQ(sent(), std::vector<Sent>{vendor(0xB5, block)});
}

TEST_F(AppliersTest, Type30100ProgramsItsRegisters)
{
    Camera& camera = open(0x30100);
    camera.exposure = 100.0;
    camera.gain = 75;
    applyExposure30100(camera);
    applyGain30100(camera);
    // Each register write travels as a 19-byte packet, with the register in byte 1 and its value
    // in byte 2. The gain value 2304 (0x900) therefore needs two packets, low byte first.
    const auto write = [](std::uint8_t reg, std::uint8_t value) {
        Bytes packet(19, 0);
        packet[1] = reg;
        packet[2] = value;
        return vendor(0xB8, packet);
    };
    EXPECT_EQ(sent(), (std::vector<Sent>{write(6, 2), write(7, 0), write(8, 0x13), write(9, 0x02),  // fine 531
                                         write(0x1C, 0x00), write(0x1D, 0x09), write(0x1E, 0x3F)}));  // 2304
}

TEST_F(AppliersTest, Family4WindowTrafficAndGainReachTheSensorRegisters)
{
    Camera& camera = open(0x40100);
    camera.gain = 0;
    applyWindowFamily4(camera);
    applyTrafficFamily4(camera);
    applyGainFamily4(camera);
    EXPECT_EQ(reg(0x3002), 4u);
    EXPECT_EQ(reg(0x3004), 4u);
    // The ends are inclusive: 4 + 960 - 1 = 963 here and 4 + 1280 - 1 = 1283 in the next register.
    EXPECT_EQ(reg(0x3006), 963u);
    EXPECT_EQ(reg(0x3008), 1283u);
    EXPECT_EQ(reg(0x300A), 990u);
    EXPECT_EQ(reg(0x301A), 0x10DCu);
    EXPECT_EQ(reg(0x300C), 1650u);  // 15 x (210 - 100)
    EXPECT_EQ(reg(0x30B0), 0x5300u);
    EXPECT_EQ(reg(0x3EE4), 0xD208u);
    for (std::uint16_t digital : {0x305A, 0x305C, 0x3056, 0x3058}) EXPECT_EQ(reg(digital), 33u);
    // The checks above look at values only. This one fixes the form of the first request: the
    // value high byte first as data, and the register number beside it.
    EXPECT_EQ(sent().front(), vendor(0xBB, {0x00, 0x04}, 0x3002));
}

// Traffic 40 takes 15 x 40 = 600 off a base that depends on the type, so 0x40110 expects 919 and
// 0x40300 expects 921.
TEST_F(AppliersTest, Family4TrafficRegisterByType)
{
    struct Case {
        std::uint32_t type;
        std::uint16_t reg;
        std::uint32_t value;  // at traffic 40
    };
    for (const Case& c : {Case{0x40110, 5, 1519 - 600}, Case{0x40300, 5, 1521 - 600}, Case{0x40500, 5, 900}}) {
        Camera& camera = open(c.type);
        camera.traffic = 40;
        applyTrafficFamily4(camera);
        EXPECT_EQ(reg(c.reg), c.value) << std::hex << c.type;
    }
    // Type 0x40501 must send nothing, although its neighbour 0x40500 writes register 5. The empty
    // list also relies on sent() holding nothing from the cameras opened in the loop.
    Camera& mono = open(0x40501);
    mono.traffic = 40;
    applyTrafficFamily4(mono);
    EXPECT_TRUE(sent().empty());
}

TEST_F(AppliersTest, Family4GainCodes)
{
    Camera& lineNoise = open(0x40110);
    lineNoise.gain = 100;
    applyGainFamily4(lineNoise);
    EXPECT_EQ(reg(0x35), 0x58u);

    Camera& mono = open(0x40501);
    mono.binY = 2;
    // The digital part becomes 2 x 2 + 8 = 12, so both registers expect 49 x 64 + 32 = 3168.
    mono.gain = 40;  // value 32, digital (40 - 36) / 2 = 2, doubled + 8 at 2 x 2
    applyGainFamily4(mono);
    EXPECT_EQ(reg(0x2B), (1u + 4 * 12) * 64 + 32);
    EXPECT_EQ(reg(0x2E), (1u + 4 * 12) * 64 + 32);
    EXPECT_EQ(reg(0x3E), 0x87u);
}

TEST_F(AppliersTest, Family5SendsOneRequestPerChangedSettingBetweenCancelAndStart)
{
    Camera& camera = open(0x50100);
    // Any flag left set would add its own request to the list, so all seven are cleared before the
    // two under test are raised.
    for (Flag* flag : {&camera.binningChanged, &camera.depthChanged, &camera.speedChanged, &camera.trafficChanged,
                       &camera.exposureChanged, &camera.gainChanged, &camera.fineTuneChanged})
        *flag = false;
    camera.exposure = 2500.0;
    camera.exposureChanged = true;
    camera.gainChanged = true;
    camera.continuous = true;
    applyFamily5Settings(camera);
    // Long flag, 22 hundreds, remainder 8069, overhead flag, start line 0.
    const Bytes exposure{0x01, 0, 0, 0, 22, 0x00, 0x00, 0x1F, 0x85, 0x01, 0, 0, 0};
    // The exposure and gain requests must lie between the 0xFF command and the 0xB3 start. Their
    // flags must be down afterwards, or the next call would send both again.
    EXPECT_EQ(sent(), (std::vector<Sent>{command({0xFF}), vendor(0xD4, exposure), vendor(0xD5, {0x00, 0x0A}),
                                         vendor(0xB3, {0x00})}));
    EXPECT_FALSE(camera.exposureChanged);
    EXPECT_FALSE(camera.gainChanged);
}

TEST_F(AppliersTest, SecondRoadFamiliesExposureAndGain)
{
    Camera& sarn = open(0x31200);
    sarn.exposure = 12.5;
    sarn.gain = 50;
    applyExposureSecondRoad(sarn);
    applyGainSecondRoad(sarn);
    // The gain value 1400 is 0x578, sent as two requests with the low byte 0x78 first.
    EXPECT_EQ(sent(), (std::vector<Sent>{vendor(0xD4, {0, 0, 0, 0, 0, 0, 0x29, 0x40}),
                                         vendor(0xD3, {0x78}, 9), vendor(0xD3, {0x05}, 10)}));  // 1400

    Camera& familyA = open(0xA0600);
    familyA.exposure = 12.5;  // the float 0x41480000
    familyA.gain = 10;
    applyExposureSecondRoad(familyA);
    applyGainSecondRoad(familyA);
    // The float goes out one byte per request, highest byte first, each preceded by its position
    // from 1 to 4. Here request 0xD3 carries exposure bytes, while on the other two cameras of
    // this test it carries gain.
    EXPECT_EQ(sent(), (std::vector<Sent>{vendor(0xD3, {1, 0x41}), vendor(0xD3, {2, 0x48}), vendor(0xD3, {3, 0}),
                                         vendor(0xD3, {4, 0}), vendor(0xD3, {0x00, 0x03}),
                                         vendor(0xD2, {0x00, 0x05, 0x00, 0x00, 0x00, 170})}));

    Camera& familyB = open(0xB1600);
    familyB.gain = 30;
    applyGainSecondRoad(familyB);
    EXPECT_EQ(sent(), (std::vector<Sent>{vendor(0xD3, {0x00, 0xFA}, 0x52), vendor(0xD3, {0x00, 0x40}, 0x42)}));
}

// A family 1 camera must refuse the write with false and put nothing on the bus, so the empty list
// matters as much as the result.
TEST_F(AppliersTest, SensorRegisterWritesOnlyWhereTheFamilyHasThem)
{
    Camera& camera = open(0x10100);
    EXPECT_FALSE(sensorRegisterWrite(camera, 5, 1));
    EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace qcam::testing
