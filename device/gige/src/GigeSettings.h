#pragma once

#include <memory>

#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

// The GigE cameras' profile record: the shared keys and seven of its own, kept in
// CameraSettings::extraValues and reached through these names.
namespace GigeKey {
inline constexpr const char* GlobalGain = "GlobalGain";
inline constexpr const char* GainMin = "GainMin";
inline constexpr const char* GainMax = "GainMax";
inline constexpr const char* ExposureMin = "ExposureMin";
inline constexpr const char* ExposureMax = "ExposureMax";
inline constexpr const char* IsColor = "isColor";
inline constexpr const char* IsGamma = "isGamma";
}  // namespace GigeKey

// The default record ("Default").
CameraSettings gigeDefaultSettings();

// A profile store of the GigE record with no file yet (setDeviceType loads one): contrast
// runs from -100 to 100 here.
std::unique_ptr<CameraSettingsManager> makeGigeSettingsStore();

// Milliseconds as whole microseconds, the fraction cut off; a value that the binary
// fraction puts a hair under a whole microsecond (1.001 ms) still counts that microsecond.
int exposureMicroseconds(double milliseconds);

int gigeInt(const CameraSettings& profile, const char* key);
double gigeDouble(const CameraSettings& profile, const char* key);
bool gigeBool(const CameraSettings& profile, const char* key);
void setGigeValue(CameraSettings& profile, const char* key, const QVariant& value);

}  // namespace CameraDevice
