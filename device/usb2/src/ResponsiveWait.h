#pragma once

#include <functional>

namespace CameraDevice {

// Runs work that waits on the camera (its sensor's start-up times, the library's threads
// ending) on a thread of its own while the calling GUI thread keeps its event loop turning:
// painting, timers and frames go on, user input waits until the work is done. Anywhere
// else, and when no thread can be started, the work runs at once on the calling thread.
// What the work throws comes out of the call on the calling thread, as it would without
// the thread. The loop runs timers, queued calls and deferred deletions: what it runs must
// not re-enter the caller or delete what the caller still uses (KorrinDevice refuses its
// calls and defers its own deletion until the wait is over).
int runWhileResponsive(const std::function<int()>& work);

}  // namespace CameraDevice
