#pragma once

#include <QString>
#include <memory>
#include <vector>

#include <platform/capture/CaptureDevice.h>

namespace CameraDevice {

// One video-input device as the device object lists it: "<friendly name>_<n>", where
// n counts the devices whose friendly name could be read.
struct ListedDevice {
    QString displayName;
    platform::capture::DeviceMoniker moniker;
};

// The friendly name as shown: one outside camera model's name becomes "Mirol-A"; names
// that begin with its maker's two letters (in any case) have every occurrence of them
// replaced by "yr".
QString shownFriendlyName(const QString& friendlyName);

// Every video-input device with a readable name, under its display name, in the order of
// the capture layer's list.
std::vector<ListedDevice> listVideoInputDevices();

}  // namespace CameraDevice
