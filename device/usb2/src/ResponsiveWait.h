#pragma once

#include <functional>

namespace CameraDevice {

// Runs work that waits on the camera (its sensor's start-up times, the library's threads
// ending) on a thread of its own while the calling GUI thread keeps its event loop turning:
// painting, timers and frames go on, user input waits until the work is done. Anywhere
// else, and when no thread can be started, the work runs at once on the calling thread.
// What the event loop runs meanwhile must not re-enter the caller (KorrinDevice guards
// itself).
int runWhileResponsive(const std::function<int()>& work);

}  // namespace CameraDevice
