#pragma once

// Sensor programming of the USB cameras: one applier per family and setting, computing
// the requests from the camera record and sending them. The readers call them when the
// setting's changed flag is up (and clear the flag); a few setters call them at once.
// Transfer results are not looked at: a failed request leaves the camera on its old
// setting.

#include <array>
#include <cstdint>

#include "CameraRecord.h"
#include "Family1Exposure.h"
#include "Requests.h"

namespace qcam {

// Families 1 and 2 (qWinUsb): the 64-byte setting blocks and the interrupt commands.
Bytes family1SettingBlock(const Camera& camera);
Bytes family2SettingBlock(const Camera& camera);
void applyFamily1Settings(Camera& camera);  // resolution, depth and speed
void applyFamily1Exposure(Camera& camera);
void applyFamily1Gain(Camera& camera);
void applyFamily1FineTune(Camera& camera);
void applyFamily2Settings(Camera& camera);  // binning, speed, exposure, gain, fine-tune, offset

// The family-1 exposure commands of the camera's exposure at its current readout.
Family1Exposure family1Exposure(const Camera& camera);

// Type 0x30100, register by register.
void startUp30100(Camera& camera);
void applyWindow30100(Camera& camera);
void applyExposure30100(Camera& camera);
void applyGain30100(Camera& camera);

// Family 4 through its 16-bit sensor registers.
void startUpFamily4(Camera& camera);  // types 0x40100, 0x40101
void applyWindowFamily4(Camera& camera);
void applyBinningFamily4(Camera& camera);
void applySpeedFamily4(Camera& camera);
void applyTrafficFamily4(Camera& camera);
void applyExposureFamily4(Camera& camera);
void applyGainFamily4(Camera& camera);
void applyHighGainBoost(Camera& camera);
// The 2592 x 1944 sensor of types 0x40500, 0x40501 and the GigE type 0x80500: its window
// for an output size at a binning, and the code of the binning registers 0x22 and 0x23.
struct SensorWindow {
    int rowStart, columnStart, rows, columns;
};
SensorWindow window2592(FrameSize output, int binning);
std::uint16_t binningCode(qCamType type, int binning);
// The sequencer program of types 0x40100 and 0x40101.
const std::array<std::uint16_t, 276>& family4SequencerWords();
// The value of the line-length (traffic) register, and whether the type has one.
bool family4LineLength(const Camera& camera, std::uint16_t& reg, std::uint16_t& value);

// Family 5 and 0x90600: one vendor request per changed setting, 0xD0 to 0xD6 in order,
// clearing each flag, between a cancel of the exposure and a new stream start.
bool family5SettingsChanged(const Camera& camera);
void applyFamily5Settings(Camera& camera);
Bytes family5ExposureBlock(const Camera& camera);

// Families 3 (other than 0x30100), A, B and C.
void applyModeSecondRoad(Camera& camera);
void applyDepthSecondRoad(Camera& camera);
void applyExposureSecondRoad(Camera& camera);
void applyGainSecondRoad(Camera& camera);
void applyFineTuneFamilyA(Camera& camera);

}  // namespace qcam
