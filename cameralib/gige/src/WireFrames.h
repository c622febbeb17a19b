#pragma once

// Builders of the request frames and readers of the frames the camera sends. Readers
// never look past the length they are given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yrgige {

using Frame = std::vector<uint8_t>;
using MacAddress = std::array<uint8_t, 6>;

// Requests. `source` is the adapter's hardware address.
Frame registerReadFrame(const MacAddress& source, uint16_t address, uint8_t count);
Frame registerWriteFrame(const MacAddress& source, uint16_t address, const std::vector<uint32_t>& values);
// 8-bit register form: device byte (the read bit is added for a read), register, value.
Frame sensor8Frame(const MacAddress& source, uint8_t device, bool read, uint8_t reg, uint16_t value);
// 16-bit register form: two records of the 8-bit registers `reg` and `reg + 1` (the low
// byte wraps without carrying into the high byte); device 0 for cameras without one.
Frame sensor16RegisterFrame(const MacAddress& source, uint8_t device, uint16_t reg, uint16_t value);
// Single 16-bit register form (type 14): 0x21 read or 0x20 write, register, 8-bit value.
Frame sensorSingle16Frame(const MacAddress& source, bool read, uint16_t reg, uint8_t value);
// 16-bit address form: bit 15 set in a write, bit 12 cleared in a read.
Frame sensorAddress16Frame(const MacAddress& source, bool read, uint16_t address, uint16_t value);
// Batch: one record per register, device byte 0xBB (read) or 0xBA (write).
Frame sensorBatchFrame(const MacAddress& source, bool read, const std::vector<uint8_t>& registers,
                       const std::vector<uint16_t>& values);
// A 4-byte tag without body (18 bytes), or with a 4-byte body (22 bytes).
Frame commandFrame(const MacAddress& source, const char tag[4]);
Frame commandFrame(const MacAddress& source, const char tag[4], const std::array<uint8_t, 4>& body);
Frame commandFrame(const MacAddress& source, const char tag[4], uint32_t value);
// "ZZZ" + code.
std::array<char, 4> commandTag(uint8_t code);

// Frames from the camera.
enum class FrameKind { Other, RegisterReply, SensorReply, Status, ImagePacket };
FrameKind frameKind(const uint8_t* data, size_t length);

// Big-endian 16-bit field at `offset`; false when the frame is too short.
bool readWord(const uint8_t* data, size_t length, size_t offset, uint16_t& value);
// The 32-bit register `i` of a register reply (two words from byte 18 + 4 i).
bool replyRegister(const uint8_t* data, size_t length, int i, uint32_t& value);
// The NUL-terminated text from byte 18, cut at the end of the frame and at maxChars.
std::string replyText(const uint8_t* data, size_t length, size_t maxChars);
// The status code of a status frame.
bool statusCode(const uint8_t* data, size_t length, uint16_t& code);

}  // namespace yrgige
