#pragma once

#include <QSize>
#include <memory>

#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

// The capture format a profile asks for: "TryWidth", "TryHeight" and "MediaSubtype" (an
// index of the subtype table; -1 asks for none, so the device keeps its own format).
struct ProfileFormat {
    int width = 0;
    int height = 0;
    int subtype = -1;
};
ProfileFormat profileFormat(const CameraSettings& profile);
void setProfileFormat(CameraSettings& profile, const ProfileFormat& format);

// The default record of a stream camera's profiles.
CameraSettings streamDefaultSettings();

// A profile store with the stream cameras' record and no file yet; the three format keys
// are read from the file but never written to it.
std::unique_ptr<CameraSettingsManager> makeStreamSettingsStore();

}  // namespace CameraDevice
