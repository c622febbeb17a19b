#pragma once

// The wire protocol of the cooled cameras, as qCam speaks it and the simulated cameras
// answer it. Multi-byte fields of requests and payloads are big-endian unless noted.

#include <cstdint>

namespace qcam::protocol {

// The device-interface classes of the cameras behind qWinUsb, in the order they are
// searched; a camera's class index is its position here.
inline constexpr int kWinUsbClassCount = 17;
inline constexpr const char* kWinUsbInterfaceClasses[kWinUsbClassCount] = {
    "{D8C9C35E-61A9-4B9D-8303-CD9B0954F0F9}", "{84F59072-543F-4762-BD8D-F6EE32E72446}",
    "{C2551E21-982A-4161-A2B9-D3C00843ED43}", "{BFBFF674-C873-4630-A5AD-1B6560668311}",
    "{8C7040D9-846A-4C47-83D5-F69A0D6B1DC0}", "{07BDBEF4-FE16-4AD0-A649-796A6058DF03}",
    "{D70C530D-8487-4C48-AC8F-551FFEF5EB7D}", "{A81A80D6-157F-4375-9002-F5A8568D977D}",
    "{6EFCD635-66AA-4F48-AF15-CEC177AC4224}", "{B6217B22-1F27-47FE-AEF5-0FAEECDF5038}",
    "{7350D3D6-63F9-49B4-9F37-85A62DB86C08}", "{38B3DF36-FB2D-45E8-8807-971ED60AA8FE}",
    "{74BA40E4-250D-4338-9C63-FF39C324A6F7}", "{4D1F1F3A-C317-4FC1-8F0E-0184631141A2}",
    "{86887505-6962-4DD1-8625-3D586F3A9830}", "{F748B309-AA4B-4DFC-8043-E33778FDCAF3}",
    "{53A6F329-E6B1-4B1E-A09E-5D3825598FBF}",
};
// The pipes of the WinUSB cameras besides the raw-data pipe.
inline constexpr std::uint8_t kInterruptOutPipe = 0x01;
inline constexpr std::uint8_t kInterruptInPipe = 0x81;

// USB identity of the cameras behind qCyUsb.
inline constexpr std::uint16_t kVendorId = 0xF1A7;
inline constexpr std::uint16_t kProductFamily4 = 0x0921;  // the model byte of the EEPROM tells the type

// Vendor requests (control transfers, type vendor, recipient device).
namespace vendor {
inline constexpr std::uint8_t kStreamStart = 0xB3;        // first road: 1 byte 0
inline constexpr std::uint8_t kSettingBlock = 0xB5;       // families 1, 2 and 0x30100: 64 bytes
inline constexpr std::uint8_t kRegister8Write = 0xB8;     // 0x30100: {0, register, value, 16 zeros}
inline constexpr std::uint8_t kRegister16Write = 0xBB;    // family 4: index = register, 2 bytes value
inline constexpr std::uint8_t kLongExposureEnd = 0xBF;    // family 4: 1 byte 0, after 0xC1
inline constexpr std::uint8_t kLongExposure = 0xC1;       // family 4: 32-bit milliseconds; zeros cancel
inline constexpr std::uint8_t kCommunicationTest = 0xC2;  // in, 10 bytes, byte 0 non-zero = alive
inline constexpr std::uint8_t kReadoutSpeed = 0xC9;       // family 4: 2, 1, 0 for speed 10, 20, 30
inline constexpr std::uint8_t kEepromRead = 0xCA;         // in, index = address
inline constexpr std::uint8_t kEepromWrite = 0xCB;        // out, index = address
inline constexpr std::uint8_t kD0 = 0xD0;  // family 5: binning; families 3, A, B, C: stream on/off
inline constexpr std::uint8_t kD1 = 0xD1;  // depth
inline constexpr std::uint8_t kD2 = 0xD2;  // family 5: readout speed; family A: wide register write
inline constexpr std::uint8_t kD3 = 0xD3;  // family 5: 100 - traffic; families 3, B, C: register; A: command
inline constexpr std::uint8_t kD4 = 0xD4;  // exposure; family A: cooler start
inline constexpr std::uint8_t kD5 = 0xD5;  // family 5: gain; 0x31200, 0x32000, B, C: mode
inline constexpr std::uint8_t kD6 = 0xD6;  // family 5: fine-tune; B, C: cooler
inline constexpr std::uint8_t kReinitialise = 0xDE;       // families 3, A, B, C, no data
}  // namespace vendor

// Interrupt-out commands; the first byte is the command.
namespace command {
inline constexpr std::uint8_t kStartupFamily12 = 0xFD;
inline constexpr std::uint8_t kStartupFamily5 = 0x0C;
inline constexpr std::uint8_t kCancelOrRestart = 0xFF;  // families 1, 5: cancel; family 2: restart
inline constexpr std::uint8_t kRestartOrPreamble = 0x00;  // family 1: restart; 0x30100: window preamble
inline constexpr std::uint8_t kCoolerDrive = 0x01;      // drive, 0x80 when drive != 0
inline constexpr std::uint8_t kGain = 0x02;              // family 1: 16-bit gain
inline constexpr std::uint8_t kGainTrailer = 0x03;       // family 1: 0x20 x4; 0x30100: 0x40 x4
inline constexpr std::uint8_t kLongExposure = 0x04;      // family 1: 24-bit ms; 0x30100: 0x0A
inline constexpr std::uint8_t kStartRow = 0x05;          // family 1: 16-bit row
inline constexpr std::uint8_t kGainRange = 0x06;         // family 1: 1, or 2 with compensation
inline constexpr std::uint8_t kFineTune = 0x07;          // family 1: 0, 0, fine-tune bytes 0-3
}  // namespace command

// EEPROM blocks.
namespace eeprom {
inline constexpr std::uint16_t kLayout = 8;        // 8 bytes: byte 6 = kVersionedTag, byte 7 = version
inline constexpr std::uint16_t kIdentity = 0x10;   // byte 0 model, byte 1 colour flag
inline constexpr std::uint16_t kSignature = 0x30;  // 16 bytes: bytes 1-3 = kMakerSignature
inline constexpr std::uint16_t kGainBlock = 0x40;  // 16 bytes
inline constexpr std::uint16_t kFineTuneBlock = 0x50;  // 16 bytes
inline constexpr std::uint8_t kVersionedTag = 0x76;
inline constexpr std::uint8_t kBlockTag = 0x69;
inline constexpr std::uint8_t kMakerSignature[3] = {'N', 'R', 'V'};
inline constexpr std::uint8_t kBlockLength = 16;
}  // namespace eeprom

// End markers of the framed raw stream.
inline constexpr std::uint8_t kMarkerFamily3ABC[4] = {0xEE, 0x11, 0xDD, 0x22};
inline constexpr std::uint8_t kMarkerFamily4[4] = {0xAA, 0x11, 0xCC, 0xEE};
inline constexpr std::uint8_t kMarkerFamily5[5] = {0x55, 0x44, 0x33, 0x22, 0x11};
inline constexpr std::uint8_t kMarkerGigE[4] = {0xFF, 0x01, 0xFF, 0x01};

// Raw Ethernet: every frame is 64 bytes to the cameras' fixed address.
namespace gige {
inline constexpr std::uint8_t kCameraAddress[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
inline constexpr int kFrameLength = 64;
inline constexpr int kHeaderLength = 14;
inline constexpr int kMaxPayload = kFrameLength - kHeaderLength;  // 50
inline constexpr int kMaxReply = 67;
inline constexpr int kPacketData = 4096;
inline constexpr int kDataFrameLength = kHeaderLength + 4 + kPacketData;  // 4114

inline constexpr std::uint16_t kHello = 0x8885;
inline constexpr std::uint16_t kRequest = 0x8886;
inline constexpr std::uint16_t kData = 0x8887;
inline constexpr std::uint16_t kResend = 0x8888;
inline constexpr std::uint16_t kArmSingle = 0x8889;
inline constexpr std::uint16_t kArmLive = 0x888A;
inline constexpr std::uint16_t kStopLive = 0x888B;
inline constexpr std::uint16_t kResetStream = 0x888C;
inline constexpr std::uint16_t kDataAlternate = 0x888F;

// Opcodes of kRequest; a reply repeats the opcode in its first byte.
inline constexpr std::uint8_t kStreamRelease = 0x00;
inline constexpr std::uint8_t kRegister16List = 0x10;
inline constexpr std::uint8_t kSettingBlock = 0x12;
inline constexpr std::uint8_t kFineTune = 0x14;
inline constexpr std::uint8_t kStream = 0x60;
inline constexpr std::uint8_t kDepth = 0x61;
inline constexpr std::uint8_t kRegister8 = 0x63;
inline constexpr std::uint8_t kExposure = 0x64;  // 8-byte little-endian double
inline constexpr std::uint8_t kExposurePrologue = 0x65;
inline constexpr std::uint8_t kTrigger = 0x66;
inline constexpr std::uint8_t kEepromWrite = 0xA5;
inline constexpr std::uint8_t kEepromRead = 0xA6;
inline constexpr std::uint8_t kCoolerDrive = 0xE0;
inline constexpr std::uint8_t kTemperature = 0xE1;
inline constexpr std::uint8_t kIdentify = 0xFF;
inline constexpr int kTypeStringLength = 16;
inline constexpr int kSettingBlockLength = 34;  // with the opcode
}  // namespace gige

// The thermistor divider of the cooler's temperature reading (raw r, 16-bit signed):
// v = r x 1.024 / 1000 + 1.625; R = 33 / v - 10 kilo-ohms; Steinhart-Hart with these.
namespace thermistor {
inline constexpr double kA = 0.002679;
inline constexpr double kB = 0.000291;
inline constexpr double kC = 0.000000428;
}  // namespace thermistor

}  // namespace qcam::protocol
