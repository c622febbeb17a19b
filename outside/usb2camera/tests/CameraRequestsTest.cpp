/*
 * Drives simulated cameras through the driver interface, as a host would, and checks the result
 * from both sides: the reply the client gets and the state the camera object reports. Most tests
 * run once per model, with masks, request codes and EEPROM words taken from the model's
 * description, so a new model is covered by joining kModels. The separate tests at the end cover
 * the gain codes of each sensor and what a camera forgets when it is plugged in again. A camera
 * has to be plugged before a client can open it.
 */
#include <outside/usb2/SimulatedCamera.h>

#include <gtest/gtest.h>

#include "DriverClient.h"

namespace outside::usb2 {
namespace {

using testing::DriverClient;
using testing::Reply;
using namespace platform::usb;

// Two cameras of one model are plugged at indexes 0 and 3, so a test can tell whether a request
// reached the camera it was addressed to. The model is declared before the cameras because their
// initialisers read it.
class CameraRequests : public ::testing::TestWithParam<const ModelFirmware*> {
protected:
    void SetUp() override
    {
        first.plug();
        fourth.plug();
    }

    const ModelFirmware& model = *GetParam();
    SimulatedCamera first{model, 0};
    SimulatedCamera fourth{model, 3};
};

TEST_P(CameraRequests, CamerasAtIndexesZeroAndThreeAreTheOnlyOnesThatOpen)
{
    std::vector<int> present;
    for (int index = 0; index < 8; ++index) {
        // Each handle is closed again at once, and an index without a camera gives the invalid
        // handle instead of failing the test.
        const DeviceHandle handle = openDevice(testing::deviceName(model, index).c_str());
        if (handle == kInvalidDeviceHandle) continue;
        present.push_back(index);
        closeDevice(handle);
    }
    EXPECT_EQ(present, (std::vector<int>{0, 3}));
}

TEST_P(CameraRequests, RegisterWritesAreDemaskedIntoTheRegisterFileAndTraced)
{
    DriverClient client(model, 3);
    ASSERT_TRUE(client.isOpen());
    ASSERT_TRUE(client.writeRegister(0x0344, 0x0090));
    ASSERT_TRUE(client.writeRegister(0x034C, 1280));
    EXPECT_EQ(fourth.registerValue(0x0344), 0x0090);
    EXPECT_EQ(fourth.registerValue(0x034C), 1280);
    // The trace is compared whole, so the order counts, and opening the client must not have
    // written any register of its own.
    EXPECT_EQ(fourth.registerTrace(), (std::vector<RegisterWrite>{{0x0344, 0x0090}, {0x034C, 1280}}));
    EXPECT_TRUE(first.registerTrace().empty()) << "the request reached the camera at index 0";
}

TEST_P(CameraRequests, RegisterReadsAnswerTheUnmaskedValueWhereTheModelHasThem)
{
    DriverClient client(model, 0);
    if (model.registerRead == kNoRequest) {
        // Sent as a raw request, since such a model has no read code of its own to use. The
        // address is masked as for a real read, so the refusal is not due to a bad address.
        EXPECT_FALSE(client.request(1, 7, 0, kRegisterChipId ^ model.addressMask, 3).ok)
            << "a model without register reads must refuse them";
        return;
    }
    EXPECT_EQ(client.readRegister(kRegisterChipId), model.chipId);
    ASSERT_TRUE(client.writeRegister(0x3012, 0x0ABC));
    EXPECT_EQ(client.readRegister(0x3012), 0x0ABC);
}

TEST_P(CameraRequests, ChipIdentityIsReadOnlyAndASoftwareResetRestoresResetValues)
{
    DriverClient client(model, 0);
    // The write is acknowledged although it changes nothing, so only the register value checked
    // below can show that it was ignored.
    ASSERT_TRUE(client.writeRegister(kRegisterChipId, 0x1234));
    ASSERT_TRUE(client.writeRegister(0x034C, 640));
    ASSERT_TRUE(client.writeRegister(0x0103, 1));
    EXPECT_EQ(first.registerValue(kRegisterChipId), model.chipId);
    EXPECT_EQ(first.registerValue(0x034C), model.fullWidth);

    // Setting the value on the camera object goes past the read-only rule, and the reset must then
    // leave the new identity alone.
    first.setRegisterValue(kRegisterChipId, 0x1234);
    ASSERT_TRUE(client.writeRegister(0x0103, 1));
    EXPECT_EQ(first.registerValue(kRegisterChipId), 0x1234) << "a camera given another sensor keeps it";
}

TEST_P(CameraRequests, AnalogGainGpioAndSensorStartUseTheModelsRequestCodes)
{
    DriverClient client(model, 0);
    EXPECT_TRUE(client.request(0, model.analogGain, gainCode(model, 100), 1, 0).ok);
    EXPECT_EQ(first.analogGainCode(), gainCode(model, 100));

    // One request code serves all three GPIO actions: the index selects write, read or configure,
    // and the value carries the pins. The read passes 0 as its value and must still return the
    // 0x5A written before.
    const Reply written = client.request(1, model.gpio, 0x5A, kGpioIndexWrite, 1);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(first.gpioState(), 0x5A);
    const Reply read = client.request(1, model.gpio, 0, kGpioIndexRead, 1);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.bytes, std::vector<std::uint8_t>{0x5A});
    EXPECT_TRUE(client.request(1, model.gpio, 0x0F, kGpioIndexConfigure, 1).ok);
    EXPECT_EQ(first.gpioConfiguration(), 0x0F);

    // Not every model has this request; those without it are marked kNoRequest and skip the check.
    if (model.sensorStart != kNoRequest) {
        EXPECT_TRUE(client.request(0, model.sensorStart, 0, 0, 0).ok);
        EXPECT_TRUE(first.sensorStarted());
    }
}

TEST_P(CameraRequests, EepromWritesAreHonouredOnlyBetweenWriteEnableAndWriteProtect)
{
    DriverClient client(model, 0);
    // Kept as the reference for the protected write, whose acknowledgement looks the same as that
    // of a write that took effect.
    const std::uint16_t before = *client.readEeprom(kEepromSerialAddress);

    ASSERT_TRUE(client.writeEeprom(kEepromSerialAddress, 0x4142)) << "protected writes are acknowledged";
    EXPECT_EQ(client.readEeprom(kEepromSerialAddress), before) << "a protected write changed the EEPROM";

    // Writes to the protection address are taken even while the EEPROM is protected, or it could
    // never be opened.
    ASSERT_TRUE(client.writeEeprom(kEepromProtectionAddress, 0x1234));
    EXPECT_FALSE(first.eepromWritable()) << "only the write-enable word opens the EEPROM";
    ASSERT_TRUE(client.writeEeprom(kEepromProtectionAddress, model.eepromWriteEnable));
    EXPECT_TRUE(first.eepromWritable());
    ASSERT_TRUE(client.writeEeprom(kEepromSerialAddress, 0x4142));
    EXPECT_EQ(client.readEeprom(kEepromSerialAddress), 0x4142);

    ASSERT_TRUE(client.writeEeprom(kEepromProtectionAddress, model.eepromWriteProtect));
    EXPECT_FALSE(first.eepromWritable());
    ASSERT_TRUE(client.writeEeprom(kEepromSerialAddress, 0x0000));
    EXPECT_EQ(first.eepromWord(kEepromSerialAddress), 0x4142);

    // The lock outranks the enable word: both writes below are acknowledged, yet the stored word
    // stays 0x4142.
    first.lockEeprom(true);
    ASSERT_TRUE(client.writeEeprom(kEepromProtectionAddress, model.eepromWriteEnable));
    ASSERT_TRUE(client.writeEeprom(kEepromSerialAddress, 0x0000)) << "a locked EEPROM still acknowledges";
    EXPECT_EQ(client.readEeprom(kEepromSerialAddress), 0x4142) << "a locked EEPROM was written";
}

TEST_P(CameraRequests, FactoryEepromHoldsSerialLotDateTagAndEmptyDeadPixelTables)
{
    DriverClient client(model, 3);
    std::string serial;
    // Addresses count bytes and each read returns a 16-bit word, so the step is 2. Four words give
    // eight characters, the high byte first.
    for (std::uint16_t address = kEepromSerialAddress; address < kEepromSerialAddress + 8; address += 2) {
        const std::uint16_t word = *client.readEeprom(address);
        serial += static_cast<char>(word >> 8);
        serial += static_cast<char>(word & 0xFF);
    }
    EXPECT_EQ(serial.substr(0, 4), "SIM-");
    const std::uint16_t date = *client.readEeprom(kEepromLotDateAddress);
    // The date is packed as (year - 2009) * 512 + month * 32 + day. The word 1710 gives 1710 / 512
    // = 3, (1710 / 32) % 16 = 5 and 1710 % 32 = 14.
    EXPECT_EQ(date / 512 + 2009, 2012);
    EXPECT_EQ((date / 32) % 16, 5);
    EXPECT_EQ(date % 32, 14);
    EXPECT_EQ(client.readEeprom(kEepromManufacturerTagAddress),
              model.manufacturerTag[0] << 8 | model.manufacturerTag[1]);
    EXPECT_EQ(client.readEeprom(kEepromDeadPixelMarkerAddress), kEepromDeadPixelMarker);
    // Table entries are one word, two bytes apart, so 4 * 2 reaches the fifth entry of each table.
    EXPECT_EQ(client.readEeprom(kEepromDeadPixelTagAddress + 4 * 2), 0x0202);
    EXPECT_EQ(client.readEeprom(kEepromDeadPixelCountAddress + 4 * 2), 0);

    fourth.eraseEeprom();
    EXPECT_EQ(client.readEeprom(kEepromLotDateAddress), kEepromErasedWord);
}

TEST_P(CameraRequests, MalformedOrUnknownRequestsAreRefused)
{
    DriverClient client(model, 0);
    // All but the last case are a valid EEPROM read, {1, 2, 0, 0, ...}, with one field changed.
    // The first two break the form of the record and end as InvalidParameter; the others are well
    // formed but refused, which ends as GenFailure. The last two rely on no model using 0x42 as a
    // request or 0x77 as its stream value.
    const struct {
        const char* name;
        VendorRequestRecord record;
        IoError error;
    } cases[] = {
        {"directionOutOfRange", {2, 2, 0, 0, kRequestEepromRead, 0, 0, 0}, IoError::InvalidParameter},
        {"reservedBitsSet", {1, 2, 0, 1, kRequestEepromRead, 0, 0, 0}, IoError::InvalidParameter},
        {"standardRequestType", {1, 0, 0, 0, kRequestEepromRead, 0, 0, 0}, IoError::GenFailure},
        {"interfaceRecipient", {1, 2, 1, 0, kRequestEepromRead, 0, 0, 0}, IoError::GenFailure},
        {"wrongDirection", {0, 2, 0, 0, kRequestEepromRead, 0, 0, 0}, IoError::GenFailure},
        {"unknownRequest", {1, 2, 0, 0, 0x42, 0, 0, 0}, IoError::GenFailure},
        {"streamOnWithWrongValue", {0, 2, 0, 0, model.streamRequest, 0, 0x77, model.streamIndex}, IoError::GenFailure},
    };
    for (const auto& c : cases) {
        std::uint8_t reply[3] = {};
        std::uint32_t returned = 0;
        EXPECT_FALSE(deviceIoControl(client.deviceHandle(), kIoctlVendorRequest, &c.record, sizeof c.record, reply,
                                     sizeof reply, &returned))
            << c.name;
        EXPECT_EQ(lastError(), c.error) << c.name;
    }
    EXPECT_TRUE(first.registerTrace().empty());
}

TEST_P(CameraRequests, InjectedFailuresAndBadStatusEndAsTheLibrarySeesThem)
{
    DriverClient client(model, 0);
    // Two kinds of failure, each scripted for one request. Here the driver call itself fails; with
    // a bad status the call succeeds and only the reply byte tells. Neither may change a register,
    // and the write after them must work again.
    first.failRequests(1);
    EXPECT_FALSE(client.writeRegister(0x3012, 50)) << "the driver call must fail";
    EXPECT_EQ(lastError(), IoError::GenFailure);
    EXPECT_TRUE(first.registerTrace().empty());

    first.answerBadStatus(1);
    // Masked by hand and sent raw, so that the success of the call and the status byte can be
    // checked apart.
    const Reply bad = client.request(1, model.registerWrite, 50 ^ model.valueMask, 0x3012 ^ model.addressMask, 1);
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.bytes, std::vector<std::uint8_t>{kStatusFailed});
    EXPECT_NE(first.registerValue(0x3012), 50) << "a request answered with a bad status did something";

    EXPECT_TRUE(client.writeRegister(0x3012, 50));
    EXPECT_EQ(first.registerValue(0x3012), 50);
}

// The device word becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Models, CameraRequests, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param->deviceWord); });

// The gain each model's sensor reads from analog-gain codes: both ends of every run of codes,
// the top gain's code, and codes that no gain of the model writes.
TEST(SensorGain, EachModelReadsTheGainsOfItsCodes)
{
    constexpr int kUnreadable = SimulatedCamera::kUnreadableGain;
    struct Code {
        std::uint16_t code;
        int gain;
    };
    struct ModelCodes {
        const ModelFirmware* model;
        std::vector<Code> codes;
    };
    // Within a run the gain rises by one per code: 0x1C40 reads 192 and 0x1C7E reads 192 + 62 =
    // 254. The last code breaks the step, as 0x1C7F reads 256 and not 255.
    const std::vector<Code> codes14Mp = {
        {0x1040, 0},   {0x107F, 63},  {0x1440, 64},  {0x147F, 127}, {0x1840, 128},
        {0x187F, 191}, {0x1C40, 192}, {0x1C7E, 254}, {0x1C7F, 256}, {0x103F, kUnreadable},
        {0x1080, kUnreadable}, {0x143F, kUnreadable}, {0x1480, kUnreadable}, {0x1C80, kUnreadable},
        {0x0000, kUnreadable}};
    // The 5 MP sensor reads the 9 MP sensor's codes below gain 192; its own top code is above.
    std::vector<Code> codes9Mp = {{0x1020, 0},  {0x103F, 31},  {0x10A0, 32},  {0x10FF, 127}, {0x11C0, 128},
                                  {0x11FE, 190}, {0x1040, kUnreadable}, {0x1100, kUnreadable}, {0x1200, kUnreadable}};
    // Copied before the 9 MP top code is added: 0x11FF reads 192 there but 191 on the 5 MP sensor.
    std::vector<Code> codes5Mp = codes9Mp;
    codes9Mp.push_back({0x11FF, 192});
    codes5Mp.insert(codes5Mp.end(), {{0x11FF, 191}, {0x20C0, 192}, {0x23FE, 1022}, {0x23FF, 1023},
                                     {0x2000, kUnreadable}, {0x2400, kUnreadable}});
    const ModelCodes models[] = {
        {&kQuarvel, codes14Mp},
        {&kDennor,
         {{0x1040, 0}, {0x107F, 63}, {0x1840, 64}, {0x187F, 127}, {0x1C40, 128}, {0x1C7F, 191}, {0x1CC0, 192},
          {0x1CFF, 255}, {0x1DC0, 256}, {0x1DFE, 318}, {0x1DFF, 320}, {0x1440, kUnreadable},
          {0x1D00, kUnreadable}, {0x1E00, kUnreadable}}},
        {&kPellit, codes9Mp},
        {&kQuesso, codes5Mp},
        {&kTarvo, codes14Mp},
    };
    for (const ModelCodes& m : models) {
        SimulatedCamera camera(*m.model, 0);
        camera.plug();
        DriverClient client(*m.model, 0);
        EXPECT_EQ(camera.analogGain(), 0) << m.model->deviceWord << " before any code";
        for (const Code& c : m.codes) {
            // Codes that give no readable gain are still acknowledged; only the camera's gain
            // shows the difference.
            ASSERT_TRUE(client.request(0, m.model->analogGain, c.code, 1, 0).ok);
            EXPECT_EQ(camera.analogGain(), c.gain) << m.model->deviceWord << " code 0x" << std::hex << c.code;
        }
    }
}

TEST(CameraPlugging, PluggingInAgainPowersTheCameraUp)
{
    SimulatedCamera camera(kQuarvel, 0);
    camera.plug();
    {
        // The scope closes the client before the camera is unplugged. Both writes leave state that
        // differs from power-up, so the checks at the end can tell that it was reset.
        DriverClient client(kQuarvel, 0);
        ASSERT_TRUE(client.writeEeprom(kEepromProtectionAddress, kQuarvel.eepromWriteEnable));
        ASSERT_TRUE(client.writeRegister(0x034C, 640));
    }
    camera.unplug();
    EXPECT_FALSE(camera.isPlugged());
    EXPECT_FALSE(DriverClient(kQuarvel, 0).isOpen());
    camera.plug();
    EXPECT_TRUE(camera.isPlugged());
    EXPECT_FALSE(camera.eepromWritable());
    EXPECT_EQ(camera.registerValue(0x034C), kQuarvel.fullWidth);
}

}  // namespace
}  // namespace outside::usb2
