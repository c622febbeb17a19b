#pragma once

#include <platform/capture/CaptureDevice.h>

namespace CameraDevice {

// Shows a capture device's settings pages as dialogs: the stream format page lists the
// device's formats and sets the one chosen; the device page shows its name, pages and
// current format. Installed as the capture layer's handler; returns the one it replaced.
platform::capture::PropertyFrameHandler installPropertyPages();

}  // namespace CameraDevice
