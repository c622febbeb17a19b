#pragma once

// The link primitives: requests to the camera and the waits for their replies. Each sends
// with the device record's address as source; without a record they show
// "Invalible Mac address!" and send nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "Device.h"

namespace yrgige {

// Reply time-outs.
inline constexpr uint32_t kReplyTimeoutMs = 1000;
inline constexpr uint32_t kFrameRateTimeoutMs = 100;

// False (after the message box) when the device has no record.
bool haveRecord(Device& device);
bool sendFrame(Device& device, const Frame& frame);

// Camera registers.
YR_STATUS readRegisters(Device& device, uint16_t address, int count, uint32_t timeoutMs,
                        std::vector<uint32_t>& values);
YR_STATUS readRegisterText(Device& device, uint16_t address, size_t maxChars, std::string& text);
bool writeRegisters(Device& device, uint16_t address, const std::vector<uint32_t>& values);

// Sensor registers in the access form of the camera type.
bool writeSensor8(Device& device, uint8_t reg, uint16_t value);
bool readSensor8(Device& device, uint8_t reg, uint16_t& value);
bool writeSensor16(Device& device, uint16_t reg, uint16_t value);
bool readSensor16(Device& device, uint16_t reg, uint16_t& value);
bool writeSensorSingle16(Device& device, uint16_t reg, uint8_t value);
bool writeSensorAddress16(Device& device, uint16_t address, uint16_t value);
bool readSensorAddress16(Device& device, uint16_t address, uint16_t& value);
bool writeSensorBatch(Device& device, const std::vector<uint8_t>& registers, const std::vector<uint16_t>& values);
bool readSensorBatch(Device& device, const std::vector<uint8_t>& registers, std::vector<uint16_t>& values);

// Command frames ("ZZZ" + code, or a 4-character tag).
bool sendCommand(Device& device, const char tag[4]);
bool sendCommand(Device& device, const char tag[4], uint32_t value);
bool sendCommand(Device& device, const char tag[4], const std::array<uint8_t, 4>& body);

// Writes slot k of the sensor register table in the access form of the type's group
// (groups A and B: the slot's register; group C: the address the slot holds).
void writeSlot(Device& device, int k);

// The 8-bit register form's device byte of the camera type.
uint8_t sensorDeviceByte(int cameraType);

}  // namespace yrgige
