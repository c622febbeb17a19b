#pragma once

// What the application's simulated cameras look at, and the sensors they have: the
// cameras the README's run command shows, and what the screen tests check at the default
// profiles.

#include <outside/usb2/Export.h>

namespace outside::usb2 {

class SimulatedCamera;
class SimulatedCamera2010;

OUTSIDE_USB2_EXPORT void showApplicationSpecimen(SimulatedCamera& camera);
OUTSIDE_USB2_EXPORT void showApplicationSpecimen(SimulatedCamera2010& camera);

}  // namespace outside::usb2
