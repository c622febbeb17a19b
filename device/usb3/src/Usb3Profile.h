#pragma once

#include <QString>

#include "CameraSettings.h"

namespace CameraDevice {

class CameraSettingsManager;

// The USB3 cameras' profile: the shared record with nine keys of its own, kept in the
// record's extra values. Gains are the library's factors x 100.
namespace Usb3Profile {

// The camera's own colour values, restored by the colour Default button.
struct ColourDefaults {
    int red = 100;
    int green = 100;
    int blue = 100;
    int gamma = 100;
    int contrast = 100;
    int saturation = 100;
};

// The default record: the values for keys a profile lacks and for a store without profiles.
CameraSettings defaultSettings();
// Makes a store of this plug-in write "isFirstOpened" as false (a profile read back from
// the file was written, so it is no longer new) and take the ranges of its own values.
void prepareStore(CameraSettingsManager& store);

// True until the profile was written once: the panel then refreshes it from the camera.
bool isFirstOpened(const CameraSettings& profile);
// Automatic white balance on.
bool isAwb(const CameraSettings& profile);
void setAwb(CameraSettings& profile, bool on);
// Noise reduction level.
int denoiseValue(const CameraSettings& profile);
void setDenoiseValue(CameraSettings& profile, int level);
ColourDefaults colourDefaults(const CameraSettings& profile);
void setColourDefaults(CameraSettings& profile, const ColourDefaults& defaults);

}  // namespace Usb3Profile

}  // namespace CameraDevice
