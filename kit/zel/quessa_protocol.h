#pragma once

// The USB protocol of the 5 MP USB2 camera as the kit speaks it: identity, vendor
// requests on endpoint 0, the sensor's 16-bit registers and the raw 8-bit frames on the
// bulk-in endpoint. The simulated camera speaks the same words.

#include <cstdint>

namespace zel::quessa {

inline constexpr std::uint16_t kVendorId = 0x04B4;
inline constexpr std::uint16_t kProductId = 0x767A;
inline constexpr const wchar_t* kProductName = L"QUESSA USB2.0 Camera";
inline constexpr std::uint8_t kStreamEndpoint = 0x82;

// Camera control: a request to the device without data, value one of the control words.
inline constexpr std::uint8_t kRequestControl = 0x01;
inline constexpr std::uint16_t kControlIndex = 0x0F;
inline constexpr std::uint16_t kControlStop = 0;
inline constexpr std::uint16_t kControlReset = 1;  // 1, 0, 1 pulses the reset line
inline constexpr std::uint16_t kControlStart = 3;

// A word of the camera's EEPROM: from the device, index the address, reply high byte,
// low byte, status.
inline constexpr std::uint8_t kRequestEepromRead = 0x11;
inline constexpr std::uint16_t kEepromDefectMarkerAddress = 0x24C0;

// Sensor registers: read from the device with index the address, reply high byte, low
// byte, status; written from the device with value the word and index the address,
// reply status.
inline constexpr std::uint8_t kRequestRegisterRead = 0x0A;
inline constexpr std::uint8_t kRequestRegisterWrite = 0x0B;
inline constexpr std::uint8_t kRegisterReadReplyBytes = 3;
inline constexpr std::uint8_t kRegisterWriteReplyBytes = 1;
// The status byte of a request the camera carried out.
inline constexpr std::uint8_t kStatusAcknowledged = 8;

// The sensor's register map (the registers the kit uses).
namespace reg {
inline constexpr std::uint16_t kChipVersion = 0x00;
inline constexpr std::uint16_t kRowStart = 0x01;
inline constexpr std::uint16_t kColumnStart = 0x02;
inline constexpr std::uint16_t kRowSize = 0x03;
inline constexpr std::uint16_t kColumnSize = 0x04;
inline constexpr std::uint16_t kOutputControl = 0x07;
inline constexpr std::uint16_t kShutterWidthLower = 0x09;
inline constexpr std::uint16_t kPixelClockControl = 0x0A;
inline constexpr std::uint16_t kRestart = 0x0B;
inline constexpr std::uint16_t kReset = 0x0D;
inline constexpr std::uint16_t kPllControl = 0x10;
inline constexpr std::uint16_t kPllConfig1 = 0x11;
inline constexpr std::uint16_t kPllConfig2 = 0x12;
inline constexpr std::uint16_t kReadMode2 = 0x20;
inline constexpr std::uint16_t kRowAddressMode = 0x22;
inline constexpr std::uint16_t kColumnAddressMode = 0x23;
inline constexpr std::uint16_t kGlobalGain = 0x35;
} // namespace reg

// Output Control: 0x1F82 enables the sensor's output, 0x1F80 leaves it disabled.
inline constexpr std::uint16_t kOutputEnabled = 0x1F82;
inline constexpr std::uint16_t kOutputDisabled = 0x1F80;
inline constexpr std::uint16_t kOutputEnableBit = 0x0002;
inline constexpr std::uint16_t kReadMode2Default = 0xC040;

// Frame speed: the PLL is powered up and bypassed, configured, then used, with the
// sensor's restart paused meanwhile. The PLL's second divider and the pixel clock's
// halving set the speed; FrameSpeedLow, FrameSpeedNormal, FrameSpeedHigh in this order.
inline constexpr std::uint16_t kPllPoweredBypassed = 0x51;
inline constexpr std::uint16_t kPllPoweredUsed = 0x53;
inline constexpr std::uint16_t kRestartPaused = 3;
inline constexpr std::uint16_t kRestartResumed = 1;
inline constexpr std::uint16_t kPllConfig1Word = 0x1801;
struct FrameSpeedWords {
    std::uint16_t pllConfig2;
    std::uint16_t pixelClockControl;
};
inline constexpr FrameSpeedWords kFrameSpeeds[] = {{7, 1}, {7, 0}, {6, 0}};

// The read modes: the mode byte goes to both address-mode registers; the frame is
// width x height samples. Window sizes as the camera expects them in Row Size and
// Column Size (for 1024 x 768 and 640 x 480 the size itself, not the size less one).
struct ReadMode {
    std::uint8_t mode;
    const wchar_t* name;
    int width;
    int height;
    std::uint16_t columnSize;
    std::uint16_t rowSize;
};

inline constexpr ReadMode kReadModes[] = {
    {0x00, L"2592 * 1944", 2592, 1944, 2591, 1943},
    {0x11, L"1280 * 960", 1280, 960, 1279, 959},
    {0x22, L"1024 * 768", 1024, 768, 1024, 768},
    {0x33, L"640 * 480", 640, 480, 640, 480},
};
inline constexpr std::uint16_t kWindowRowStart = 54;
inline constexpr std::uint16_t kWindowColumnStart = 16;

// The read mode of a mode byte, or null.
inline constexpr const ReadMode* readMode(std::uint8_t mode)
{
    for (const ReadMode& entry : kReadModes) {
        if (entry.mode == mode)
            return &entry;
    }
    return nullptr;
}

inline constexpr int kSensorWidth = 2592;
inline constexpr int kSensorHeight = 1944;
inline constexpr int kExposureMax = 2000;
inline constexpr int kGainMax = 0x2D60;

} // namespace zel::quessa
