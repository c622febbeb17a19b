#pragma once

// qGigE: the raw-Ethernet transport of the cooled cameras: one camera per Gigabit adapter,
// 64-byte request frames to the cameras' fixed address, replies matched by opcode, and a
// ring of numbered 4096-byte data packets per camera. Results are bytes (1 true, 0 false);
// every function taking a handle gives false (or "") for an invalid handle.

#include <stdint.h>

#define QGIGE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qGigECamera* qGigEHandle;

typedef struct qGigEDataPacket {
    uint32_t number;
    uint8_t payload[4096];
} qGigEDataPacket;

QGIGE_EXPORT void qGigEEnumCam(qGigEHandle* handles, int32_t* count);  // room for 16
QGIGE_EXPORT void qGigEReleaseCam(void);
QGIGE_EXPORT const char* qGigEGetCamTypeString(qGigEHandle handle);
// Sends `length` (0 to 50) payload bytes with the low 16 bits of `etherType`. With
// `waitReply` it waits up to 100 ms for the camera's reply to a request of ether type 0x8886
// and copies it (at most 67 bytes, opcode first) over `data`, which must hold 67 bytes. A
// reply that comes after its request's wait, within half a second of the request, is the
// camera answering late: from then on its requests wait twice as long as that answer took (up
// to a second), and the log says so once.
QGIGE_EXPORT uint8_t qGigESendUncheckedRequest(qGigEHandle handle, uint8_t waitReply, int32_t etherType,
                                               uint8_t* data, int32_t length);
QGIGE_EXPORT uint8_t qGigESendRequest(qGigEHandle handle, uint32_t a, uint32_t b, uint32_t c);
// Data packets are stored only when they come from the camera's address (the one its
// identify reply came from); a raw read that drops some from elsewhere before any came from
// the camera writes one log line. Beginning a raw read, and dropping the data packets, also
// drops those that arrived before the call and still wait in the capture's kernel buffer.
QGIGE_EXPORT uint8_t qGigEBeginRawDataRead(qGigEHandle handle);
QGIGE_EXPORT uint8_t qGigEGetDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload);
QGIGE_EXPORT uint8_t qGigEDropAllDataPackets(qGigEHandle handle);
QGIGE_EXPORT uint8_t qGigEStopRawDataRead(qGigEHandle handle);
// Frames from the camera lost on this machine since the camera was found: data packets the
// ring had no room for, and frames the capture handle's kernel buffer had no room for.
QGIGE_EXPORT uint32_t qGigEDroppedPacketCount(qGigEHandle handle);

#ifdef __cplusplus
}
#endif
