/*
 * Carries out the request-and-reply exchanges with the camera and its one-way writes. A read
 * builds a frame, has request clear the stored replies, send the frame and wait on the device's
 * reader, then decodes the answer from fixed byte positions. Writes and commands go through
 * sendFrame and report only the result of sending, not whether the camera acted on it. The reads,
 * writes and commands test haveRecord before they build a frame, since the frame copies the
 * record's address.
 */
#include "Requests.h"

#include <platform/MessageBox.h>

#include <yrgige/Protocol.h>

#include "CameraTypes.h"

namespace yrgige {

namespace p = protocol;

namespace {

// The reply tags a request waits for.
bool isRegisterReply(const uint8_t* data, size_t length)
{
    return frameKind(data, length) == FrameKind::RegisterReply;
}

bool isSensorReply(const uint8_t* data, size_t length)
{
    return frameKind(data, length) == FrameKind::SensorReply;
}

// A reply is matched by its kind and length alone, not by the register asked for, so the requests
// of one device have to run one after another.
bool request(Device& device, const Frame& frame, bool (*replyKind)(const uint8_t*, size_t), size_t minimumLength,
             uint32_t timeoutMs, Frame& reply)
{
    // Clearing has to come before sending: it stops an earlier answer of the same kind from being
    // taken for this one, and after the send it could throw away a fast reply.
    device.reader.clearReplies();
    if (!sendFrame(device, frame))
        return false;
    // A reply too short to hold what was asked for is dropped like any other frame.
    const auto accepts = [&](const uint8_t* data, size_t length) {
        return replyKind(data, length) && length >= minimumLength;
    };
    return device.reader.await(device.link.get(), accepts, timeoutMs, reply);
}

// The two halves have separate offsets because a 16-bit register reply holds them in different
// four-byte entries, while the other forms keep them side by side.
uint16_t sensorReplyWord(const Frame& reply, size_t highOffset, size_t lowOffset)
{
    return static_cast<uint16_t>(reply[highOffset] << 8 | reply[lowOffset]);
}

// Types outside 14 to 16 yield 0, and the read bit is added only to a nonzero device byte, so 0
// stays 0 for reads as well.
uint8_t sixteenBitDevice(int cameraType, bool read)
{
    const uint8_t device = cameraType == 14 ? p::kSensorDevice237
                           : (cameraType == 15 || cameraType == 16) ? p::kSensorDevice284
                                                                     : 0;
    return device != 0 && read ? static_cast<uint8_t>(device | p::kSensorReadBit) : device;
}

}  // namespace

bool haveRecord(Device& device)
{
    if (device.hasRecord)
        return true;
    platform::messageBox("Invalible Mac address!", "Error");
    return false;
}

bool sendFrame(Device& device, const Frame& frame)
{
    // The record test comes first, so its message appears even when there is no link; a missing
    // link alone fails without a message.
    if (!haveRecord(device) || !device.link)
        return false;
    return device.link->send(frame.data(), frame.size());
}

// The caller's values are replaced only after a full reply; a time-out leaves them as they were.
YR_STATUS readRegisters(Device& device, uint16_t address, int count, uint32_t timeoutMs,
                        std::vector<uint32_t>& values)
{
    if (!haveRecord(device))
        return YR_ERR_NO_ANSWER;
    Frame reply;
    // The minimum length covers four bytes for each register, so a reply for count 2 must reach
    // kBodyOffset + 8 bytes.
    if (!request(device, registerReadFrame(device.mac, address, static_cast<uint8_t>(count)), isRegisterReply,
                 p::kBodyOffset + 4 * size_t(count), timeoutMs, reply))
        return YR_ERR_NO_ANSWER;
    values.assign(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        replyRegister(reply.data(), reply.size(), i, values[size_t(i)]);
    return YR_SUCCESS;
}

YR_STATUS readRegisterText(Device& device, uint16_t address, size_t maxChars, std::string& text)
{
    if (!haveRecord(device))
        return YR_ERR_NO_ANSWER;
    Frame reply;
    // Unlike in readRegisters, no body is demanded: a reply that ends at kBodyOffset gives an
    // empty text and still counts as success.
    if (!request(device, registerReadFrame(device.mac, address, p::kTextRegisters), isRegisterReply,
                 p::kBodyOffset, kReplyTimeoutMs, reply))
        return YR_ERR_NO_ANSWER;
    text = replyText(reply.data(), reply.size(), maxChars);
    return YR_SUCCESS;
}

bool writeRegisters(Device& device, uint16_t address, const std::vector<uint32_t>& values)
{
    return haveRecord(device) && sendFrame(device, registerWriteFrame(device.mac, address, values));
}

uint8_t sensorDeviceByte(int cameraType)
{
    // Types 1 and 2 have a device byte of their own; every other type shares the one used in batch
    // frames.
    return cameraType == 1 || cameraType == 2 ? p::kSensorDevice716 : p::kSensorDeviceBatch;
}

bool writeSensor8(Device& device, uint8_t reg, uint16_t value)
{
    return haveRecord(device) &&
           sendFrame(device, sensor8Frame(device.mac, sensorDeviceByte(device.cameraType), false, reg, value));
}

bool readSensor8(Device& device, uint8_t reg, uint16_t& value)
{
    if (!haveRecord(device))
        return false;
    Frame reply;
    // 22 bytes is the shortest reply that contains bytes 20 and 21, from which the value is read.
    if (!request(device, sensor8Frame(device.mac, sensorDeviceByte(device.cameraType), true, reg, 0), isSensorReply,
                 22, kReplyTimeoutMs, reply))
        return false;
    value = sensorReplyWord(reply, 20, 21);
    return true;
}

bool writeSensor16(Device& device, uint16_t reg, uint16_t value)
{
    return haveRecord(device) &&
           sendFrame(device, sensor16RegisterFrame(device.mac, sixteenBitDevice(device.cameraType, false), reg, value));
}

bool readSensor16(Device& device, uint16_t reg, uint16_t& value)
{
    if (!haveRecord(device))
        return false;
    Frame reply;
    // sensor16RegisterFrame sends the device byte as given, so the read bit has to be chosen here;
    // sensor8Frame sets it itself.
    if (!request(device, sensor16RegisterFrame(device.mac, sixteenBitDevice(device.cameraType, true), reg, 0),
                 isSensorReply, 26, kReplyTimeoutMs, reply))
        return false;
    // The reply is read with the layout of the request: entries start at 18 and 22, and the last
    // byte of each is one half of the value. 0x12 at 21 and 0x34 at 25 give 0x1234.
    value = sensorReplyWord(reply, 21, 25);
    return true;
}

bool writeSensorSingle16(Device& device, uint16_t reg, uint8_t value)
{
    return haveRecord(device) && sendFrame(device, sensorSingle16Frame(device.mac, false, reg, value));
}

bool writeSensorAddress16(Device& device, uint16_t address, uint16_t value)
{
    return haveRecord(device) && sendFrame(device, sensorAddress16Frame(device.mac, false, address, value));
}

bool readSensorAddress16(Device& device, uint16_t address, uint16_t& value)
{
    if (!haveRecord(device))
        return false;
    Frame reply;
    if (!request(device, sensorAddress16Frame(device.mac, true, address, 0), isSensorReply, 22, kReplyTimeoutMs,
                 reply))
        return false;
    value = sensorReplyWord(reply, 20, 21);
    return true;
}

bool writeSensorBatch(Device& device, const std::vector<uint8_t>& registers, const std::vector<uint16_t>& values)
{
    return haveRecord(device) && sendFrame(device, sensorBatchFrame(device.mac, false, registers, values));
}

bool readSensorBatch(Device& device, const std::vector<uint8_t>& registers, std::vector<uint16_t>& values)
{
    if (!haveRecord(device))
        return false;
    Frame reply;
    if (!request(device, sensorBatchFrame(device.mac, true, registers, {}), isSensorReply,
                 p::kBodyOffset + 4 * registers.size(), kReplyTimeoutMs, reply))
        return false;
    values.resize(registers.size());
    // Entry j starts at 18 + 4j with two bytes ahead of its value. Two registers are read from
    // bytes 20, 21 and 24, 25, in the order asked for.
    for (size_t j = 0; j < registers.size(); ++j)
        values[j] = sensorReplyWord(reply, 20 + 4 * j, 21 + 4 * j);
    return true;
}

bool sendCommand(Device& device, const char tag[4])
{
    // The tag needs no ending zero, as exactly four characters are copied into the frame.
    return haveRecord(device) && sendFrame(device, commandFrame(device.mac, tag));
}

bool sendCommand(Device& device, const char tag[4], uint32_t value)
{
    return haveRecord(device) && sendFrame(device, commandFrame(device.mac, tag, value));
}

bool sendCommand(Device& device, const char tag[4], const std::array<uint8_t, 4>& body)
{
    return haveRecord(device) && sendFrame(device, commandFrame(device.mac, tag, body));
}

void writeSlot(Device& device, int k)
{
    // k has to name an existing slot, as it is used directly as the index.
    const SensorSlot& slot = device.slots[size_t(k)];
    switch (typeGroup(device.cameraType)) {
    case TypeGroup::A:
    case TypeGroup::B:
        writeSensor8(device, slot.reg, slot.value);
        break;
    case TypeGroup::C:
        writeSensorAddress16(device, slot.reg, slot.value);
        break;
    default:
        break;
    }
}

}  // namespace yrgige
