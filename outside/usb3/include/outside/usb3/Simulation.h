#pragma once

// The application's simulated USB3 cameras: the demonstration drivers beside the USB3
// library plug in the cameras that the environment variable OVIK_SIMULATED_USB3 lists, as
// "<device word>:<indexes>" entries separated by ";" (see README.md).

#include <string>

namespace outside::usb3 {

inline constexpr const char* kSimulatedCamerasVariable = "OVIK_SIMULATED_USB3";
// File title of the demonstration logic driver ("Vantri.tqcam").
inline constexpr const char* kDemoLogicDriverTitle = "Vantri";
// File title of the demonstration new-model driver ("Dravo.tqcam.dll").
inline constexpr const char* kDemoTqcamDriverTitle = "Dravo";

// Plugs the listed cameras in once per process; later calls do nothing. Unknown entries
// are skipped with a line in the platform log.
void plugCamerasFromEnvironment();
// The same for a given setting (for tests of the setting's syntax); answers how many
// cameras were plugged in.
int plugCamerasFromSetting(const std::string& setting);

}  // namespace outside::usb3
