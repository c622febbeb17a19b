#pragma once

namespace CameraDevice {

// The set-up and error texts of the capture graphs, on standard output as they happen.
void printSetup(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace CameraDevice
