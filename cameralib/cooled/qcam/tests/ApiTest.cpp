// qCamInit over simulated cameras on both USB transports, and the exported setters.

#include <cmath>

#include <gtest/gtest.h>

#include <qCam/CooledProtocol.h>

#include "CooledTestSupport.h"

namespace qcam::testing {
namespace {

namespace e = protocol::eeprom;

TEST(Open, CamerasOfBothUsbTransportsAreIdentifiedInEnumerationOrder)
{
    // Three on qCyUsb, two on qWinUsb, plugged in mixed order.
    PluggedCameras cameras({0x10111, 0x40101, 0x50300, 0x20100, 0xB1600});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 5u);
    std::vector<qCamType> types;
    for (qCamHandle handle : handles) types.push_back(qCamGetCamType(handle));
    // qCyUsb cameras first, then qWinUsb, each in plug order.
    EXPECT_EQ(types, (std::vector<qCamType>{0x40101, 0x50300, 0xB1600, 0x10111, 0x20100}));
    EXPECT_EQ(qCamGetFrameBufferSize(handles[3]), 4523400u);
    EXPECT_EQ(qCamGetBlackLevel(handles[3]), 30);  // base-gain compensation starts on
    EXPECT_EQ(qCamGetDemosaicMode(handles[2]), 20);
    EXPECT_EQ(qCamGetGain(handles[0]), 0);
    EXPECT_EQ(qCamGetExposure(handles[0]), 20.0);
    uint8_t depth = 0;
    uint8_t value[16] = {};
    EXPECT_EQ(qCamGetParam(handles[4], 0x20, &depth), 0);
    EXPECT_EQ(depth, 10);  // mode code
    double factors[2] = {};
    EXPECT_EQ(qCamGetParam(handles[2], 0x80, factors), 0);
    EXPECT_EQ(factors[0], 1.0);
    EXPECT_EQ(factors[1], 1.5);
    EXPECT_EQ(qCamGetParam(handles[0], 0x99, value), 1);
}

TEST(Open, EepromBlocksOverlayTheDefaults)
{
    PluggedCameras cameras({0x50100, 0x10110});
    // Layout 16: base gain at 0x40, fine-tune bytes at 0x50.
    cameras.camera(0).writeEeprom(e::kGainBlock, {25});
    cameras.camera(0).writeEeprom(e::kFineTuneBlock, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Layout 1 (no versioned tag), tagged block: fine-tune bytes 0-3 from bytes 1-4.
    cameras.camera(1).writeEeprom(e::kLayout, {0, 0, 0, 0, 0, 0, 0, 0});
    cameras.camera(1).writeEeprom(e::kGainBlock, {0x69, 0x31, 0x32, 0x33, 0x34, 60});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 2u);
    cameras.camera(0).clearRequests();
    cameras.camera(1).clearRequests();

    // The fine-tune bytes come back as the cameras' own requests send them.
    const uint8_t keep[10] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(qCamSetFinetune(handles[1], keep));  // family 1 resends at once: 0x07 0 0 f0..f3
    const auto family1 = cameras.camera(1).requests();
    ASSERT_EQ(family1.size(), 1u);
    EXPECT_EQ(family1[0].data, (std::vector<uint8_t>{0x07, 0, 0, 0x31, 0x32, 0x33, 0x34}));

    // Family 5 takes the base gain into its gain applier only through the record; its
    // fine-tune bytes 0-4 go out with request 0xD6 at the next capture.
    ASSERT_TRUE(qCamSetRaw(handles[0], 1));
    ASSERT_TRUE(qCamBeginCapture(handles[0], 1));
    Frame frame;
    ASSERT_TRUE(waitForFrame(handles[0], frame));
    qCamStopCapture(handles[0]);
    bool sawFineTune = false;
    for (const auto& request : cameras.camera(0).requests())
        if (request.request == 0xD6) {
            sawFineTune = true;
            EXPECT_EQ(request.data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        }
    EXPECT_TRUE(sawFineTune);
}

TEST(Open, FailedOrUnsignedEepromKeepsTheTypeDefaults)
{
    PluggedCameras cameras({0x90600, 0x50101});
    // 0x90600 is known by its product id alone, so it opens with an unreadable EEPROM.
    cameras.camera(0).failEepromReads(true);
    cameras.camera(1).writeEeprom(e::kSignature, std::vector<uint8_t>(16, 0));
    cameras.camera(1).writeEeprom(e::kFineTuneBlock, {9, 9, 9, 9, 9});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        cameras.camera(i).clearRequests();
        ASSERT_TRUE(qCamSetRaw(handles[i], 1));
        ASSERT_TRUE(qCamBeginCapture(handles[i], 0));
    }
    // The fine-tune bytes go out as the capture starts; its frame does not matter here.
    const std::vector<uint8_t> defaults[2] = {{0x10, 0x1F, 0x02, 0x1E, 0x00}, {0x10, 0x24, 0x00, 0x20, 0x00}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(eventually([&] { return received(cameras.camera(i), 0xD6); }, "the fine-tune request"));
        for (const auto& request : cameras.camera(i).requests()) {
            if (request.request == 0xD6) {
                EXPECT_EQ(request.data, defaults[i]);
            }
        }
    }
}

TEST(Open, ASecondInitRefillsTheTableAndUninitLeavesNoCamera)
{
    PluggedCameras cameras({0x40100, 0x10110});
    const auto first = cameras.open();
    ASSERT_EQ(first.size(), 2u);
    cameras.camera(0).unplug();
    const auto second = cameras.open();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[0]);  // the table fills from its first entry
    EXPECT_EQ(qCamGetCamType(second[0]), 0x10110u);
    qCamUninit();
    EXPECT_EQ(qCamGetCamType(second[0]), 0u);
    EXPECT_FALSE(qCamSetGain(second[0], 10));
}

TEST(Setters, RangesAndNullHandles)
{
    PluggedCameras cameras({0x20100, 0x40100});
    const auto handles = cameras.open();
    ASSERT_EQ(handles.size(), 2u);
    qCamHandle family4 = handles[0], family2 = handles[1];
    EXPECT_FALSE(qCamSetGain(family4, 101));
    EXPECT_EQ(qCamGetGain(nullptr), 255);
    EXPECT_EQ(qCamGetCamType(nullptr), 0u);
    EXPECT_FALSE(qCamSetBinning(family2, 2, 1));
    EXPECT_TRUE(qCamSetBinning(family2, 2, 2));
    uint32_t size[2] = {};
    EXPECT_FALSE(qCamSetDepth(family2, 16));  // the codes are 10 and 20
    EXPECT_FALSE(qCamSetDepth(family2, 10));  // family 2 has no 8-bit frames
    EXPECT_FALSE(qCamSetExposure(family4, -1.0));
    EXPECT_FALSE(qCamSetExposure(family4, std::nan("")));
    EXPECT_FALSE(qCamSetWhiteBalanceParams(family4, 0.05, 1.0));
    double red = 0, blue = 0;
    qCamGetWhiteBalanceParams(family4, &red, &blue);
    EXPECT_EQ(red, 1.0);
    EXPECT_EQ(blue, 1.5);
    EXPECT_FALSE(qCamSetSaturation(family4, std::nan("")));
    EXPECT_FALSE(qCamSetContrast(family4, 1.5));
    EXPECT_FALSE(qCamSetSharpness(family4, 3.5));
    EXPECT_FALSE(qCamSetAeCompensation(family4, 3));
    EXPECT_FALSE(qCamSetTriggerMode(family4, 15));
    EXPECT_FALSE(qCamSetLineNoiseRmv(family4, 1));  // 0x40110 only
    EXPECT_TRUE(qCamSetHighGainBoost(family4, 1));
    EXPECT_FALSE(qCamSetHighGainBoost(family2, 1));
    // Sizes beyond the frame buffers or the sensor are refused.
    EXPECT_FALSE(qCamSetResolution(family4, 4000, 3000));
    EXPECT_FALSE(qCamSetResolution(family4, 1300, 960));
    EXPECT_TRUE(qCamSetResolution(family4, 640, 480));
    EXPECT_FALSE(qCamSetLiveFrameSize(family4, 4000, 3000));
    EXPECT_EQ(qCamSetParam(family4, 0x60, size), 0);
    EXPECT_FALSE(qCamSetResolution(nullptr, 640, 480));
}

TEST(Setters, GenericParametersRoundTrip)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    ASSERT_NE(handle, nullptr);
    uint8_t flip[2] = {0, 1};
    EXPECT_EQ(qCamSetParam(handle, 0xC0, flip), 0);
    uint8_t back[2] = {9, 9};
    EXPECT_EQ(qCamGetParam(handle, 0xC0, back), 0);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 1);
    uint8_t mode = 10;
    EXPECT_EQ(qCamSetParam(handle, 0x20, &mode), 0);  // already set
    double exposure = 33.5;
    EXPECT_EQ(qCamSetParam(handle, 0x40, &exposure), 0);
    EXPECT_EQ(qCamGetExposure(handle), 33.5);
    uint8_t gain = 120;
    EXPECT_EQ(qCamSetParam(handle, 0x50, &gain), 1);  // refused by qCamSetGain
    int32_t compensation = -2;
    EXPECT_EQ(qCamSetParam(handle, 0x31, &compensation), 0);
    int32_t read = 0;
    EXPECT_EQ(qCamGetParam(handle, 0x31, &read), 0);
    EXPECT_EQ(read, -2);
    EXPECT_EQ(qCamSetParam(handle, 0x32, nullptr), 0);
    uint8_t averaging = 1;
    EXPECT_EQ(qCamSetParam(handle, 0xE0, &averaging), 0);
    averaging = 0;
    EXPECT_EQ(qCamGetParam(handle, 0xE0, &averaging), 0);
    EXPECT_EQ(averaging, 1);
    EXPECT_EQ(qCamSetParam(handle, 0x12, &averaging), 1);
    EXPECT_EQ(qCamSetParam(nullptr, 0x10, &averaging), 1);
}

TEST(DeviceAccess, CommunicationTestAndEepromLimits)
{
    PluggedCameras cameras({0x40100});
    qCamHandle handle = cameras.open().at(0);
    EXPECT_TRUE(qCamCommunicationTest(handle));
    cameras.camera(0).answerAliveZero(true);
    EXPECT_FALSE(qCamCommunicationTest(handle));  // the transfer succeeds, byte 0 is 0
    uint8_t block[256] = {};
    EXPECT_TRUE(qCamEepromRead(handle, e::kIdentity, block, 2));
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(block[1], 1);
    // 256 bytes would travel as a length byte of 0.
    EXPECT_FALSE(qCamEepromRead(handle, 0, block, 256));
    uint8_t data[2] = {0x12, 0x34};
    EXPECT_TRUE(qCamEepromWrite(handle, 0xE0, data, 2));
    EXPECT_EQ(cameras.camera(0).eepromByte(0xE1), 0x34);
    EXPECT_FALSE(qCamGigESendUncheckedRequest(handle, 0, 0x8886, data, 2));
    EXPECT_TRUE(qCamReset(handle));
}

}  // namespace
}  // namespace qcam::testing
