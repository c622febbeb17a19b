#pragma once

// qGigE: the raw-Ethernet transport of the cooled cameras: one camera per Gigabit adapter,
// 64-byte request frames to the cameras' fixed address, each reply taken as the answer to the
// oldest request frame of its opcode still awaiting one (a camera answers in order), and a ring
// of numbered 4096-byte data packets per camera. Results are bytes (1 true, 0 false); every
// function taking a handle gives false (or "") for an invalid handle.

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
// Sends `length` (0 to 50) payload bytes with the low 16 bits of `etherType`, at once. With
// `waitReply` it waits for the camera's reply to a request of ether type 0x8886 and copies it
// (at most 67 bytes, opcode first) over `data`, which must hold 67 bytes (a wait with no data
// is refused). The wait is 100 ms, or twice the longest that the camera's last eight answers
// took, up to a second; it runs out only once the capture has taken in what reached this
// machine within it. A reply that comes after its request's wait,
// within half a second of the request, is that request's late answer (the log says so once).
// A request sent while an earlier one of its opcode with another payload still awaits its
// answer is sent once more when an answer comes, and takes the answer after it, so that no
// answer is taken for another request's.
QGIGE_EXPORT uint8_t qGigESendUncheckedRequest(qGigEHandle handle, uint8_t waitReply, int32_t etherType,
                                               uint8_t* data, int32_t length);
// The camera's request that waits now for its reply gives up at once and gives false (it was
// sent). A later request is not affected.
QGIGE_EXPORT uint8_t qGigEAbortWait(qGigEHandle handle);
QGIGE_EXPORT uint8_t qGigESendRequest(qGigEHandle handle, uint32_t a, uint32_t b, uint32_t c);
// Data packets are stored only when they come from the camera's address (the one its
// identify reply came from); a raw read that drops some from elsewhere before any came from
// the camera writes one log line. Beginning a raw read, and dropping the data packets, also
// drops those that arrived before the call and still wait in the capture's kernel buffer.
QGIGE_EXPORT uint8_t qGigEBeginRawDataRead(qGigEHandle handle);
QGIGE_EXPORT uint8_t qGigEGetDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload);
// As qGigEGetDataPacket, and `arrivedMs`: when the packet reached this machine (the kernel's
// stamp), on the platform's millisecond tick count (platform::tickCount).
QGIGE_EXPORT uint8_t qGigEGetTimedDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload,
                                             uint32_t* arrivedMs);
QGIGE_EXPORT uint8_t qGigEDropAllDataPackets(qGigEHandle handle);
// The time before which every frame that reached this machine has been taken in (stored as a
// packet, or matched as a reply), on the wall clock in microseconds since the epoch as the
// kernel stamps frames: a packet that came earlier and is not in the ring never came. Once the
// capture has ended, the present.
QGIGE_EXPORT uint8_t qGigECapturedUntil(qGigEHandle handle, int64_t* wallUs);
QGIGE_EXPORT uint8_t qGigEStopRawDataRead(qGigEHandle handle);
// Frames from the camera lost on this machine since the camera was found: data packets the
// ring had no room for, and frames the capture handle's kernel buffer had no room for.
QGIGE_EXPORT uint32_t qGigEDroppedPacketCount(qGigEHandle handle);

#ifdef __cplusplus
}
#endif
