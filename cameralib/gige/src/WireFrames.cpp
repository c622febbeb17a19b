/*
 * Builds the byte frames sent to the camera and takes apart those that come back. Each frame
 * builder starts from header, which returns a zero-filled frame of its final size with addresses
 * and length set, then adds a tag and writes its fields at fixed offsets. Numbers travel high byte
 * first in both directions. For incoming data, frameKind sorts by tag, and the readers check the
 * given length before they touch a byte, so short frames can be passed to them.
 */
#include "WireFrames.h"

#include <algorithm>
#include <cstring>

#include <yrgige/Protocol.h>

namespace yrgige {

namespace p = protocol;

namespace {

Frame header(const MacAddress& source, size_t totalBytes)
{
    Frame frame(totalBytes, 0);
    std::copy(std::begin(p::kCameraAddress), std::end(p::kCameraAddress), frame.begin());
    std::copy(source.begin(), source.end(), frame.begin() + p::kSourceOffset);
    // The length field leaves out the 14 bytes of the Ethernet header, so a frame of 22 bytes
    // carries 8. totalBytes must be at least 14, or the subtraction wraps around.
    const size_t length = totalBytes - 14;
    frame[p::kLengthOffset] = static_cast<uint8_t>(length >> 8);
    frame[p::kLengthOffset + 1] = static_cast<uint8_t>(length);
    return frame;
}

void putTag(Frame& frame, const char* tag, size_t bytes)
{
    std::memcpy(frame.data() + p::kTagOffset, tag, bytes);
}

void put16(Frame& frame, size_t offset, uint16_t value)
{
    frame[offset] = static_cast<uint8_t>(value >> 8);
    frame[offset + 1] = static_cast<uint8_t>(value);
}

void put32(Frame& frame, size_t offset, uint32_t value)
{
    put16(frame, offset, static_cast<uint16_t>(value >> 16));
    put16(frame, offset + 2, static_cast<uint16_t>(value));
}

bool hasTag(const uint8_t* data, size_t length, const char* tag, size_t bytes)
{
    // The length test has to come first, or memcmp could read past the end of a short frame.
    return length >= p::kTagOffset + bytes && std::memcmp(data + p::kTagOffset, tag, bytes) == 0;
}

}  // namespace

Frame registerReadFrame(const MacAddress& source, uint16_t address, uint8_t count)
{
    Frame frame = header(source, 22);
    putTag(frame, p::kRegisterRead, 2);
    put16(frame, 16, address);
    // Bytes 18 to 20 keep the zeros from header; the count takes the last byte alone.
    frame[21] = count;
    return frame;
}

Frame registerWriteFrame(const MacAddress& source, uint16_t address, const std::vector<uint32_t>& values)
{
    // Each value adds four bytes to the first 18: one register gives 22 bytes, eight give 50. The
    // 18 has to agree with kBodyOffset, or the last value would not finish at the end of the
    // frame.
    Frame frame = header(source, 18 + 4 * values.size());
    putTag(frame, p::kRegisterWrite, 2);
    put16(frame, 16, address);
    for (size_t i = 0; i < values.size(); ++i)
        put32(frame, p::kBodyOffset + 4 * i, values[i]);
    return frame;
}

Frame sensor8Frame(const MacAddress& source, uint8_t device, bool read, uint8_t reg, uint16_t value)
{
    Frame frame = header(source, 22);
    putTag(frame, p::kSensorAccess, 4);
    frame[18] = read ? static_cast<uint8_t>(device | p::kSensorReadBit) : device;
    frame[19] = reg;
    // A read carries 0 in the value field, whatever the caller passed.
    put16(frame, 20, read ? 0 : value);
    return frame;
}

Frame sensor16RegisterFrame(const MacAddress& source, uint8_t device, uint16_t reg, uint16_t value)
{
    Frame frame = header(source, 26);
    putTag(frame, p::kSensorAccess, 4);
    const uint8_t high = static_cast<uint8_t>(reg >> 8);
    const uint8_t low = static_cast<uint8_t>(reg);
    // The value is split over two one-byte accesses, to reg and to the register after it. Writing
    // 0x1234 to 0x3012 yields 30 12 12 and 30 13 34, each behind the device byte. For a read, the
    // caller must already have put the read bit into device.
    const uint8_t first[4] = {device, high, low, static_cast<uint8_t>(value >> 8)};
    const uint8_t second[4] = {device, high, static_cast<uint8_t>(low + 1), static_cast<uint8_t>(value)};
    std::copy(first, first + 4, frame.begin() + 18);
    std::copy(second, second + 4, frame.begin() + 22);
    return frame;
}

Frame sensorSingle16Frame(const MacAddress& source, bool read, uint16_t reg, uint8_t value)
{
    Frame frame = header(source, 22);
    putTag(frame, p::kSensorAccess, 4);
    frame[18] = read ? 0x21 : 0x20;
    // The register number takes bytes 19 and 20, which leaves a single byte of the entry for the
    // value.
    put16(frame, 19, reg);
    frame[21] = value;
    return frame;
}

Frame sensorAddress16Frame(const MacAddress& source, bool read, uint16_t address, uint16_t value)
{
    Frame frame = header(source, 22);
    putTag(frame, p::kSensorAccess, 4);
    // This form has no device byte, so the direction is encoded in the address word itself: a read
    // masks the address, a write sets a bit in it.
    put16(frame, 18, read ? static_cast<uint16_t>(address & p::kAddressReadMask)
                          : static_cast<uint16_t>(address | p::kAddressWriteBit));
    put16(frame, 20, value);
    return frame;
}

Frame sensorBatchFrame(const MacAddress& source, bool read, const std::vector<uint8_t>& registers,
                       const std::vector<uint16_t>& values)
{
    Frame frame = header(source, 18 + 4 * registers.size());
    putTag(frame, p::kSensorAccess, 4);
    for (size_t i = 0; i < registers.size(); ++i) {
        const size_t offset = p::kBodyOffset + 4 * i;
        frame[offset] = read ? static_cast<uint8_t>(p::kSensorDeviceBatch | p::kSensorReadBit)
                             : p::kSensorDeviceBatch;
        frame[offset + 1] = registers[i];
        // A list shorter than registers is filled up with its first value, not its last: three
        // registers with the values 5 and 7 get 5, 7, 5. A single value therefore reaches all
        // registers, and an empty list, as a read passes, gives zeros.
        put16(frame, offset + 2, i < values.size() ? values[i] : (values.empty() ? 0 : values.front()));
    }
    return frame;
}

Frame commandFrame(const MacAddress& source, const char tag[4])
{
    Frame frame = header(source, 18);
    putTag(frame, tag, 4);
    return frame;
}

Frame commandFrame(const MacAddress& source, const char tag[4], const std::array<uint8_t, 4>& body)
{
    Frame frame = header(source, 22);
    putTag(frame, tag, 4);
    std::copy(body.begin(), body.end(), frame.begin() + p::kBodyOffset);
    return frame;
}

Frame commandFrame(const MacAddress& source, const char tag[4], uint32_t value)
{
    Frame frame = header(source, 22);
    putTag(frame, tag, 4);
    put32(frame, p::kBodyOffset, value);
    return frame;
}

std::array<char, 4> commandTag(uint8_t code)
{
    // The four characters have no ending zero, so the result suits only code that copies by count,
    // as putTag does.
    return {p::kCommandPrefix[0], p::kCommandPrefix[1], p::kCommandPrefix[2], static_cast<char>(code)};
}

FrameKind frameKind(const uint8_t* data, size_t length)
{
    if (length <= p::kTagOffset)
        return FrameKind::Other;
    // Image packets are told by a single byte and decided first; one too short to reach the body
    // is Other, and no further tag is tried.
    if (data[p::kTagOffset] == p::kImagePacket)
        return length >= p::kBodyOffset ? FrameKind::ImagePacket : FrameKind::Other;
    if (hasTag(data, length, p::kSensorReply, 4))
        return FrameKind::SensorReply;
    if (hasTag(data, length, p::kRegisterReply, 2))
        return FrameKind::RegisterReply;
    if (hasTag(data, length, p::kStatus, 2))
        return FrameKind::Status;
    return FrameKind::Other;
}

bool readWord(const uint8_t* data, size_t length, size_t offset, uint16_t& value)
{
    // Both bytes must lie within length; otherwise value keeps what it had.
    if (offset + 2 > length)
        return false;
    value = static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
    return true;
}

bool replyRegister(const uint8_t* data, size_t length, int i, uint32_t& value)
{
    uint16_t high = 0;
    uint16_t low = 0;
    const size_t offset = p::kBodyOffset + 4 * static_cast<size_t>(i);
    // The sign test comes before the reads because a negative i makes the offset meaningless once
    // converted to size_t. The value is set only when both halves are present: 12 34 and 56 78
    // give 0x12345678.
    if (i < 0 || !readWord(data, length, offset, high) || !readWord(data, length, offset + 2, low))
        return false;
    value = uint32_t(high) << 16 | low;
    return true;
}

std::string replyText(const uint8_t* data, size_t length, size_t maxChars)
{
    if (length <= p::kBodyOffset)
        return {};
    const char* begin = reinterpret_cast<const char*>(data + p::kBodyOffset);
    // The text ends at the first zero byte, at maxChars or at the end of the frame, whichever
    // comes first, so a field without an ending zero is bounded too.
    const size_t available = std::min(length - p::kBodyOffset, maxChars);
    return std::string(begin, strnlen(begin, available));
}

bool statusCode(const uint8_t* data, size_t length, uint16_t& code)
{
    return readWord(data, length, 16, code);
}

}  // namespace yrgige
