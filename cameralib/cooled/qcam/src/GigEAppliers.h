#pragma once

// Programming of the GigE cameras with request frames (ether type 0x8886, opcode first).
// Every request waits for its reply (up to 100 ms); the appliers do not look at it.

#include "CameraRecord.h"
#include "Requests.h"

namespace qcam {

// Type 0x60800: the 34-byte setting block (opcode 0x12), then the fine-tune bytes 0 to 4
// (opcode 0x14).
Bytes settingBlock60800(const Camera& camera);
void applySettings60800(Camera& camera);
// Type 0x80500: 16-bit register lists (opcode 0x10).
void applyWindow80500(Camera& camera);
void applyExposure80500(Camera& camera);
void applyGain80500(Camera& camera);
// Types 0x60100, 0x60500, 0x80201, 0x80600.
void applyDepthGigE(Camera& camera);
void applyTriggerGigE(Camera& camera);
void applyExposureGigE(Camera& camera);
void applyGainGigE(Camera& camera);

}  // namespace qcam
