#pragma once

// The wire protocol of the USB2 cameras as the camera library speaks it: per model the
// device word, the XOR masks of sensor register requests, the EEPROM layout and protection
// words, the manufacturer tag, the vendor request codes, the sensor registers, chip identity
// and analog-gain codes, and the 14 MP sensor's sequencer program. The simulated cameras
// answer this protocol and include this header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tqvorere::protocol {

// Status byte of a successful request.
inline constexpr std::uint8_t kStatusOk = 8;
// Status byte the firmware answers when it could not carry a request out.
inline constexpr std::uint8_t kStatusFailed = 2;

// Request codes shared by every model.
inline constexpr std::uint8_t kRequestEepromWrite = 16;
inline constexpr std::uint8_t kRequestEepromRead = 17;
// A request code the model does not have.
inline constexpr std::uint8_t kNoRequest = 0xFF;

// GPIO request indexes (value 0 / the byte / the configuration byte).
inline constexpr std::uint16_t kGpioIndexRead = 0x0000;
inline constexpr std::uint16_t kGpioIndexWrite = 0xFE00;
inline constexpr std::uint16_t kGpioIndexConfigure = 0xFF00;

// EEPROM: 64 KiB addressed in bytes, moved as 16-bit words (first byte in the high half).
inline constexpr std::size_t kEepromBytes = 0x10000;
inline constexpr std::uint16_t kEepromErasedWord = 0xFFFF;
// Writing the write-enable word here opens the EEPROM for writing, the write-protect word
// closes it again.
inline constexpr std::uint16_t kEepromProtectionAddress = 0xFFFE;
inline constexpr std::uint16_t kEepromSerialAddress = 0x2400;
inline constexpr std::size_t kEepromSerialBytes = 32;
inline constexpr std::uint16_t kEepromDeadPixelMarkerAddress = 0x24C0;
inline constexpr std::uint16_t kEepromDeadPixelMarker = 0xAA22;
inline constexpr std::uint16_t kEepromDeadPixelTagAddress = 0x24C4;    // + 4m: m * 0x0101
inline constexpr std::uint16_t kEepromDeadPixelCountAddress = 0x24C6;  // + 4m
inline constexpr std::uint16_t kEepromDeadPixelTableAddress = 0x2500;  // + 400m + 4i: x, y
inline constexpr std::uint16_t kEepromLotDateAddress = 0x3FF0;
inline constexpr std::uint16_t kEepromManufacturerTagAddress = 0x3FF2;

// Sensor registers.
inline constexpr std::uint16_t kRegisterChipId = 0x3000;
namespace reg {
inline constexpr std::uint16_t kModeSelect = 0x0100;  // non-zero: streaming
inline constexpr std::uint16_t kSoftwareReset = 0x0103;
inline constexpr std::uint16_t kPllPreDivider = 0x0304;
inline constexpr std::uint16_t kPllMultiplier = 0x0306;
inline constexpr std::uint16_t kSystemClockDivider = 0x0308;
inline constexpr std::uint16_t kOutputClockDivider = 0x030A;
inline constexpr std::uint16_t kFrameLength = 0x0340;
inline constexpr std::uint16_t kLineLength = 0x0342;
inline constexpr std::uint16_t kXStart = 0x0344;
inline constexpr std::uint16_t kYStart = 0x0346;
inline constexpr std::uint16_t kXEnd = 0x0348;
inline constexpr std::uint16_t kYEnd = 0x034A;
inline constexpr std::uint16_t kOutputWidth = 0x034C;
inline constexpr std::uint16_t kOutputHeight = 0x034E;
inline constexpr std::uint16_t kAltFrameLength = 0x300A;  // the 9 MP sensor's frame and line length
inline constexpr std::uint16_t kAltLineLength = 0x300C;
inline constexpr std::uint16_t kExposureRows = 0x3012;
}  // namespace reg

// Analog-gain code for gain g: the first step with g below `below` gives g + add; a gain
// at the limit gives codeAtLimit.
struct GainCodeStep {
    std::uint16_t below;
    std::uint16_t add;
};

struct ModelFirmware {
    const char* deviceWord;  // device names "\\.\<word>-<n>", n = 0..7
    int fullWidth;
    int fullHeight;

    // Register requests carry address ^ addressMask in the index and value ^ valueMask in
    // the value; replies are not masked.
    std::uint16_t addressMask;
    std::uint16_t valueMask;
    std::uint16_t eepromWriteEnable;
    std::uint16_t eepromWriteProtect;
    std::array<std::uint8_t, 8> manufacturerTag;
    std::uint16_t chipId;  // register 0x3000

    // Vendor request codes (kNoRequest where the model has none).
    std::uint8_t registerRead;
    std::uint8_t registerWrite;
    std::uint8_t analogGain;  // direction 0, index 1, value the gain code
    std::uint8_t gpio;
    std::uint8_t streamRequest;  // direction 0
    std::uint16_t streamIndex;
    std::uint16_t streamOnValue;  // value 0 stops streaming
    std::uint8_t sensorStart;     // direction 0, value 0, index 0

    std::uint16_t gainLimit;
    std::uint16_t gainCodeAtLimit;
    std::array<GainCodeStep, 5> gainSteps;
    std::size_t gainStepCount;
};

// 14 MP.
inline constexpr ModelFirmware kQuarvel{
    "quarvel", 4384, 3288, 0x5A3C, 0xC3A5, 0x6E57, 0x9D10,
    {'O', 'V', 'I', 'K', 'Q', 'R', 'V', 'L'}, 0x2E00,
    7, 8, 6, 10, 2, 15, 3, kNoRequest,
    256, 0x1C7F, {{{64, 0x1040}, {128, 0x1400}, {192, 0x17C0}, {256, 0x1B80}}}, 4};

// 10 MP: one mask for address and value; no register read.
inline constexpr ModelFirmware kDennor{
    "dennor", 3664, 2748, 0x7E81, 0x7E81, 0x6E58, 0x9D11,
    {'O', 'V', 'I', 'K', 'D', 'N', 'N', 'R'}, 0x2E01,
    kNoRequest, 10, 9, 6, 3, 14, 1, 9,
    320, 0x1DFF, {{{64, 0x1040}, {128, 0x1800}, {192, 0x1BC0}, {256, 0x1C00}, {320, 0x1CC0}}}, 5};

// 9 MP.
inline constexpr ModelFirmware kPellit{
    "pellit", 3488, 2616, 0x2D4B, 0x96E1, 0x6E59, 0x9D12,
    {'O', 'V', 'I', 'K', 'P', 'L', 'L', 'T'}, 0x2B01,
    10, 11, 8, 6, 1, 15, 3, 8,
    192, 0x11FF, {{{32, 0x1020}, {128, 0x1080}, {192, 0x1140}}}, 3};

// 5 MP: the request set of the 9 MP camera. Its gain reaches 1023, the top of the panel's
// range, so the panel's default gain (400) and every step above it reach the sensor; the
// codes below 192 are the 9 MP camera's.
inline constexpr ModelFirmware kQuesso{
    "quesso", 2592, 1944, 0x1B72, 0x4E2D, 0x6E5A, 0x9D13,
    {'O', 'V', 'I', 'K', 'Q', 'S', 'S', 'O'}, 0x1801,
    10, 11, 8, 6, 1, 15, 3, 8,
    1023, 0x23FF, {{{32, 0x1020}, {128, 0x1080}, {192, 0x1140}, {1023, 0x2000}}}, 4};

// 3 MP: the request set and gain codes of the 14 MP camera.
inline constexpr ModelFirmware kTarvo{
    "tarvo", 2048, 1536, 0x33CC, 0x0FF0, 0x6E5B, 0x9D14,
    {'O', 'V', 'I', 'K', 'T', 'R', 'V', 'O'}, 0x1621,
    7, 8, 6, 10, 2, 15, 3, kNoRequest,
    256, 0x1C7F, {{{64, 0x1040}, {128, 0x1400}, {192, 0x17C0}, {256, 0x1B80}}}, 4};

inline constexpr std::array<const ModelFirmware*, 5> kModels{&kQuarvel, &kDennor, &kPellit, &kQuesso, &kTarvo};

// Analog-gain code of gain g (limited to the model's limit first).
constexpr std::uint16_t gainCode(const ModelFirmware& model, unsigned gain) {
    if (gain >= model.gainLimit) return model.gainCodeAtLimit;
    for (std::size_t i = 0; i < model.gainStepCount; ++i) {
        if (gain < model.gainSteps[i].below) return static_cast<std::uint16_t>(gain + model.gainSteps[i].add);
    }
    return model.gainCodeAtLimit;
}

// The 14 MP sensor's sequencer program: written after 0x3D00 <- 0x0439, one word to each
// register 0x3D02, 0x3D04, ... 0x3E34.
inline constexpr std::uint16_t kSequencerStartWord = 0x0439;
inline constexpr std::array<std::uint16_t, 154> kQuarvelSequencer{
    0x47FF, 0x618D, 0xFFFF, 0x8173, 0x8798, 0xFD8A, 0xBED8, 0xD724,
    0x6476, 0x59C4, 0x3C07, 0x608D, 0x9C9C, 0x333B, 0xA5EE, 0x91DA,
    0x8767, 0x9CE4, 0xDC14, 0xE0BD, 0x566B, 0xA38D, 0xEEF9, 0x2C7F,
    0x80F2, 0x135C, 0x3795, 0xBF83, 0x6780, 0x154D, 0x66D7, 0xE8C2,
    0xAF51, 0x24B7, 0x0D26, 0xAD4C, 0xD5D9, 0xDCC6, 0x19E3, 0x11CC,
    0x7C42, 0x1E01, 0xD2E3, 0x7C03, 0xEAF0, 0x0BC5, 0xC3F8, 0xAC4B,
    0x4CFF, 0x61C7, 0x2668, 0xCF15, 0x23C2, 0xA195, 0x4073, 0x266A,
    0x7245, 0x9814, 0x3CD1, 0xCB6D, 0x20CB, 0xBB02, 0xFA30, 0x07D6,
    0x1850, 0xDE75, 0x52BA, 0xC777, 0x9607, 0xC259, 0x5B8C, 0xA1BA,
    0x36DC, 0xF7F5, 0x1C3E, 0xFB20, 0x3AF2, 0x9F65, 0x3E60, 0xBEC2,
    0x8125, 0x7D20, 0x34FA, 0x2FD3, 0xBA88, 0xE773, 0x5C0B, 0x531B,
    0x55E6, 0x0C03, 0x900B, 0x707C, 0xA344, 0x0D4E, 0xBD68, 0x2C70,
    0xAF5D, 0x7829, 0xE80B, 0xB988, 0x5724, 0x9142, 0x2AD2, 0xA1ED,
    0x1344, 0xFA9E, 0x2F17, 0xA8E2, 0xFBA2, 0x311C, 0x9C27, 0x443F,
    0x82D9, 0x61EF, 0xFECA, 0x2DF7, 0x69BB, 0x1827, 0xA8C1, 0x8D92,
    0x6AD6, 0x4227, 0x0842, 0x39B2, 0x1DEB, 0x0F2F, 0xF77D, 0x9190,
    0x9378, 0x24D3, 0x841A, 0x6E7F, 0x282E, 0xAC81, 0xAEB7, 0xAD67,
    0x107A, 0xB8FE, 0xA26D, 0xD04A, 0x1C00, 0x83E8, 0xE44B, 0x37C2,
    0x311A, 0x0334, 0xFAD9, 0x7481, 0x005D, 0x56B0, 0x0D95, 0x30CE,
    0x7013, 0x8D82,
};

}  // namespace tqvorere::protocol
