#pragma once

// The link protocol of the GigE cameras: raw IEEE 802.3 frames (no EtherType) with ASCII
// tags. Multi-byte fields are big-endian. Shared by the library and the simulated camera.

#include <cstddef>
#include <cstdint>

namespace yrgige::protocol {

// Every request goes to this fixed address, whatever the camera.
inline constexpr uint8_t kCameraAddress[6] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};

// Byte offsets: destination 0-5, source 6-11, length 12-13 (bytes after byte 13), tag from 14.
inline constexpr size_t kSourceOffset = 6;
inline constexpr size_t kLengthOffset = 12;
inline constexpr size_t kTagOffset = 14;
inline constexpr size_t kBodyOffset = 18;

// Tags of the requests (4 bytes from byte 14; the register requests carry the 2-byte
// address at bytes 16-17 behind their 2-byte tag).
inline constexpr char kRegisterRead[2] = {'Z', 'X'};
inline constexpr char kRegisterWrite[2] = {'Z', 'V'};
inline constexpr char kSensorAccess[4] = {'Z', 'Z', 'Z', '\\'};
inline constexpr char kStartCommand[4] = {'Z', 'Z', 'Z', '['};
inline constexpr char kDebounceTime[4] = {'Z', 'Z', 'Z', ']'};
inline constexpr char kSnapshotMode[4] = {'Z', 'Z', 'Z', '^'};
// "ZZZ" followed by one of the command codes below.
inline constexpr char kCommandPrefix[3] = {'Z', 'Z', 'Z'};

enum CommandCode : uint8_t {
    kTriggerPeriod = 0x01,    // 32-bit period in microseconds
    kImageCount = 0x02,       // 32-bit images per trigger
    kSoftwareTrigger = 0x03,  // no body
    kExposureValue = 0x05,    // 32-bit value
    kSnapshotTrigger = 0x11,  // flag byte, three zero bytes
    kGpioMode = 0x15,         // 32-bit 0 or 1
    kGpioValue = 0x16,        // byte 21: 1 set, 0 cleared
};

// Tags of the frames the camera sends.
inline constexpr char kRegisterReply[2] = {'Z', 'Y'};
inline constexpr char kSensorReply[4] = {'Z', 'Z', 'Z', 'Z'};
inline constexpr char kStatus[2] = {'Z', 'R'};
inline constexpr uint8_t kImagePacket = 0x6A;  // 'j'

// Status codes (bytes 16-17 of a status frame).
inline constexpr uint16_t kStatusHeartbeat = 2;

// Image packets: byte 15 the frame id, bytes 16-17 the packet number 1 to N, payload from 18.
inline constexpr size_t kFrameIdOffset = 15;
inline constexpr size_t kPacketNumberOffset = 16;

// Camera registers: 16-bit addresses of 32-bit registers, carried as two 16-bit words.
inline constexpr uint16_t kRegModel = 0x4000;           // 8 registers of text
inline constexpr uint16_t kRegUserNumber = 0x4008;      // 8 registers of text
inline constexpr uint16_t kRegFactorySerial = 0x4010;   // 8 registers of text
inline constexpr uint16_t kRegControl = 0x5A00;
inline constexpr uint16_t kRegWindowChange = 0x5A06;
inline constexpr uint16_t kRegMaxFrameRate = 0x5A0A;
inline constexpr uint16_t kRegFirmware = 0x5A0E;
inline constexpr uint16_t kRegFlash = 0x5A10;
inline constexpr uint16_t kRegPayload = 0x5A12;
inline constexpr uint16_t kRegGlobalResetRelease = 0x5A13;
inline constexpr uint16_t kRegWhiteBalance = 0x5A66;
inline constexpr int kTextRegisters = 8;

// Second word of the control register.
inline constexpr uint16_t kControlStreamOn = 0x0040;

// Firmware from this version on (words (w1 << 16 | w2) << 8, signed) takes 7168-byte
// payloads; older firmware sends 1024.
inline constexpr int32_t kLargePayloadFirmware = 0x02010C00;
inline constexpr int kSmallPayload = 1024;
inline constexpr int kLargePayload = 7168;

// Sensor bus device bytes (write; the read byte has bit 0 set).
inline constexpr uint8_t kSensorDevice716 = 0xB8;  // types 1, 2
inline constexpr uint8_t kSensorDeviceBatch = 0xBA;  // every batch, and types 3 to 10, 13
inline constexpr uint8_t kSensorDevice237 = 0x20;  // type 14
inline constexpr uint8_t kSensorDevice284 = 0x30;  // types 15, 16
inline constexpr uint8_t kSensorReadBit = 0x01;

// The 16-bit address form: bit 15 set in a write; a read clears bit 12 (mask 0xEFFF).
inline constexpr uint16_t kAddressWriteBit = 0x8000;
inline constexpr uint16_t kAddressReadMask = 0xEFFF;

}  // namespace yrgige::protocol
