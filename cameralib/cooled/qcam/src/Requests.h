#pragma once

// The requests that reach a camera, routed by the record's transport code: vendor control
// transfers and interrupt commands on the USB transports, request frames on qGigE. Each
// gives the transport's success flag; none takes a lock of the library or retries.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "CameraRecord.h"

namespace qcam {

using Bytes = std::vector<std::uint8_t>;

bool vendorWrite(Camera& camera, std::uint8_t request, std::uint16_t value, std::uint16_t index, Bytes data);
bool vendorRead(Camera& camera, std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                std::uint32_t length);
bool interruptWrite(Camera& camera, Bytes command);
bool interruptRead(Camera& camera, std::uint8_t* data, std::uint32_t length);
// 0x30100: vendor 0xB8 with {0, register, value, 16 zeros}; family 4: vendor 0xBB with the
// register in the index; false for every other type.
bool sensorRegisterWrite(Camera& camera, std::uint16_t reg, std::uint16_t value);
// Family A: vendor 0xD2 with {register (16 bits), value (32 bits)}.
bool wideRegisterWrite(Camera& camera, std::uint16_t reg, std::uint32_t value);
// Up to 255 bytes on USB; up to 49 (read) or 47 (write) on qGigE, where the data and its
// parameters fill one frame.
bool eepromRead(Camera& camera, std::uint32_t address, std::uint8_t* buffer, std::uint32_t length);
bool eepromWrite(Camera& camera, std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
bool communicationTest(Camera& camera);

// qGigE: a request of ether type 0x8886 (payload opcode first), waiting up to 100 ms for
// its reply unless `waitReply` is false; the reply (opcode first) goes to `reply`.
bool gigeRequest(Camera& camera, Bytes payload, bool waitReply = true, Bytes* reply = nullptr);
// qGigE: a frame of another ether type, not awaited.
bool gigeFrame(Camera& camera, std::uint16_t etherType, Bytes payload);

void cancelExposure(Camera& camera);
void restartExposure(Camera& camera);
void streamStartFirstRoad(Camera& camera);
void streamStartSecondRoad(Camera& camera);
void streamStopSecondRoad(Camera& camera);
// Releases a reader blocked in the transport.
void abortRead(Camera& camera);
// GigE: the request that waits for the camera's answer, or to be sent, gives up.
void abortReplyWait(Camera& camera);
// Releases a thread of the camera from its transport waits with `release`, again every 20 ms
// (it may enter a wait just after a release), until `active` falls; the first release comes
// `graceMs` after the call.
void releaseUntilEnded(Camera& camera, const Flag& active, void (*release)(Camera&), std::uint32_t graceMs = 0);

// Big-endian field helpers for payloads.
inline void putBig16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}
inline void putBig32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    putBig16(bytes, at, value >> 16);
    putBig16(bytes, at + 2, value);
}
// The 8 bytes of an IEEE double, little-endian.
Bytes littleEndianDouble(double value);

}  // namespace qcam
