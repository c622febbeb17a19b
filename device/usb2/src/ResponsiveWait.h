#pragma once

#include <functional>

namespace CameraDevice {

// Runs work that waits on the camera (its sensor's start-up times, the library's threads
// ending) on a thread of its own while the calling GUI thread keeps its event loop turning:
// painting, timers and frames go on, user input waits until the work is done. Anywhere
// else the work runs at once on the calling thread.
int runWhileResponsive(const std::function<int()>& work);

}  // namespace CameraDevice
