#pragma once

// The wire protocol of the 2010 USB2 cameras as the 2010 library speaks it: the vendor
// requests on the kernel driver's 10-byte record, the sensor registers the library and the
// camera firmware both name, and per camera model the device names, the line width, the
// resolution modes, the Bayer layout and where the library's pipeline applies its tone
// table and its vertical flip. The simulated cameras include this header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tqvorere2010 {

// Vendor requests (direction 0 host to device, 1 device to host).
inline constexpr std::uint8_t kRequestStream = 1;          // dir 0, value kStreamOn/kStreamOff
inline constexpr std::uint16_t kStreamIndex = 15;
inline constexpr std::uint16_t kStreamOn = 3;
inline constexpr std::uint16_t kStreamOff = 0;
inline constexpr std::uint8_t kRequestControl = 10;        // dir 0, value one of:
inline constexpr std::uint16_t kControlModeUpdate = 0;     //   index 0
inline constexpr std::uint16_t kControlDataWidth = 2;      //   index 1 for 16-bit samples
inline constexpr std::uint16_t kControlRestart = 3;        //   index 0
inline constexpr std::uint8_t kRequestFrameSpeed = 13;     // dir 0, value (speed & 3) * 8
inline constexpr std::uint8_t kRequestEepromWrite = 16;    // dir 1, value word, index address; reply status
inline constexpr std::uint8_t kRequestEepromRead = 17;     // dir 1, index address; reply high, low, status
inline constexpr std::uint8_t kRequestFrameCounter = 23;   // dir 1; reply one byte
inline constexpr std::uint8_t kRequestRegisterWrite = 24;  // dir 0, value bits 8..23, index address * 256 + bits 0..7
inline constexpr std::uint8_t kStatusOk = 8;
inline constexpr std::uint8_t kStatusFailed = 2;  // what a camera answers when it could not carry a request out

inline constexpr std::uint16_t frameSpeedValue(int speed) { return static_cast<std::uint16_t>((speed & 3) * 8); }
inline constexpr int frameSpeedOfValue(std::uint16_t value) { return (value / 8) & 3; }

// Sensor registers: 8-bit addresses, 24-bit values.
inline constexpr std::uint8_t kRegisterStandby = 0;       // 3 puts the sensor to standby
inline constexpr std::uint8_t kRegisterAnalogGain = 1;    // at most kMaxAnalogGain
inline constexpr std::uint8_t kRegisterBlackLevel = 2;
inline constexpr std::uint8_t kRegisterFrameSync = 19;    // 1 then 0 restarts the frame
inline constexpr std::uint8_t kRegisterReadoutMode = 27;
inline constexpr std::uint8_t kRegisterRowTiming = 34;
inline constexpr std::uint8_t kRegisterExposure = 99;     // (exposure base - rows) * kExposureStep
inline constexpr std::uint8_t kRegisterLineTiming = 101;
inline constexpr std::uint8_t kRegisterBank = 127;
inline constexpr std::uint32_t kExposureStep = 4096;
inline constexpr int kMaxAnalogGain = 1023;
// In the sensor start tables, a pause of `value` milliseconds.
inline constexpr std::uint16_t kStartTablePause = 0xFFFF;

// EEPROM: 16-bit words at byte addresses, high byte first; the layout of the 2012 cameras'.
inline constexpr std::uint16_t kEepromSerialAddress = 0x2400;
inline constexpr std::size_t kEepromSerialBytes = 32;
inline constexpr std::uint16_t kEepromDeadPixelMarkerAddress = 0x24C0;
inline constexpr std::uint16_t kEepromDeadPixelMarker = 0xAA22;
// Written to the marker and read back before the tables are written.
inline constexpr std::uint16_t kEepromDeadPixelProbe = 0xAA23;
inline constexpr std::uint16_t kEepromDeadPixelTagAddress = 0x24C4;    // + 4m: m * 0x0101
inline constexpr std::uint16_t kEepromDeadPixelCountAddress = 0x24C6;  // + 4m
inline constexpr std::uint16_t kEepromDeadPixelTableAddress = 0x2500;  // + 400m + 4i: x, y
// Dead-pixel tables exist for modes 0 to 3.
inline constexpr int kEepromDeadPixelModes = 4;

// Horizontal binning of a resolution mode (applied by the library's pipeline).
enum class Binning {
    None,
    SumOf16To2,  // every 16 samples give 2: s0 + s8, s1 + s9 (saturating)
    MeanOf4To2,  // every 4 give 2: (s0 + s2) / 2, (s1 + s3) / 2
    SumOf4To2,   // every 4 give 2: s0 + s2, s1 + s3 (saturating)
};

// Colours of the top-left 2 x 2 samples of a frame, row by row.
enum class BayerLayout { GRBG, RGGB, BGGR };

// Where the library's pipeline puts the image through its tone table (gamma and contrast):
// on the raw samples, before demosaicing and the colour gains, or on the colour image after
// them, where a grey that the gains balance stays grey at every level.
enum class ToneStage { RawSamples, ColourImage };

// Where the library's pipeline reverses the rows of the colour image when its vertical
// flip is on: after the image stage of the client's callback, which then sees the rows in
// readout order, or before it, so that live frames show the flip as the stills do.
enum class VerticalFlipStage { AfterImageCallback, BeforeImageCallback };

struct ResolutionMode {
    int rowsSent;       // rows of lineWidth samples per frame
    bool twoHalves;     // even sensor rows first, then the odd ones
    int cropY;
    int cropHeight;
    int outputWidth;
    int outputHeight;
    int maxExposure;    // rows
    int exposureBase;   // register 99 = (exposureBase - rows) * kExposureStep
    int rowTimeBase;    // row time in microseconds = rowTimeBase / rowTimeDivider(speed)
    Binning binning;
    // The readout registers that select the mode (0 where the mode writes none).
    std::uint32_t lineTiming;   // register 101
    std::uint32_t rowTiming;    // register 34
    std::uint32_t readoutMode;  // register 27
};

inline constexpr int rowTimeDivider(int speed) { return speed == 0 ? 6 : speed == 2 ? 24 : 12; }

struct CameraModel {
    const char* deviceWord;       // device names "\\.\<word>-0", then "\\.\<word>-1"
    const char* registryProduct;  // parameter teams under "Software\Korrin\<product>\setupa".."setupd"
    int lineWidth;                // samples per row sent
    std::array<ResolutionMode, 4> modes;
    int modeCount;
    ResolutionMode otherMode;     // the geometry taken for any other mode number
    BayerLayout layoutAtSpeed0;
    BayerLayout layoutAtOtherSpeeds;
    ToneStage toneStage;
    VerticalFlipStage verticalFlipStage;
};

inline constexpr int kDeviceNames = 2;
inline constexpr int kMaxFrameSpeed = 2;

// The Sorbat camera (the Zath device): 2560 samples per row, four modes.
inline constexpr CameraModel kSorbat{
    "Sorbax", "Sorbat", 2560,
    {{
        {312, false, 0, 240, 320, 240, 343, 344, 6044, Binning::SumOf16To2, 1495347, 127438, 0x200000},
        {2058, true, 56, 1944, 2560, 1944, 1060, 1061, 2894, Binning::None, 958640, 127310, 0x400011},
        {1029, false, 45, 980, 1280, 980, 1060, 1061, 2894, Binning::MeanOf4To2, 0, 127310, 0x200003},
        {1064, true, 56, 960, 1280, 960, 563, 564, 6204, Binning::SumOf4To2, 958640, 127518, 0x400011},
    }},
    4,
    {1029, false, 66, 972, 2560, 972, 1060, 1061, 2894, Binning::None, 0, 0, 0},
    BayerLayout::GRBG, BayerLayout::RGGB, ToneStage::RawSamples, VerticalFlipStage::AfterImageCallback};

// The Ombr camera: 1360 samples per row, one mode.
inline constexpr CameraModel kOmbrel{
    "Ombrel", "Ombrel", 1360,
    {{
        {1040, false, 8, 1024, 1360, 1024, 1060, 1061, 2894, Binning::None, 958640, 127310, 0x200001},
    }},
    1,
    {1040, false, 8, 1024, 1360, 1024, 1060, 1061, 2894, Binning::None, 958640, 127310, 0x200001},
    BayerLayout::BGGR, BayerLayout::BGGR, ToneStage::ColourImage, VerticalFlipStage::BeforeImageCallback};

inline constexpr const ResolutionMode& resolutionMode(const CameraModel& model, int mode)
{
    return mode >= 0 && mode < model.modeCount ? model.modes[static_cast<std::size_t>(mode)] : model.otherMode;
}

}  // namespace tqvorere2010
