#pragma once

#include <QString>
#include <optional>

#include "CameraSettings.h"

class QAction;
class QComboBox;
class QWidget;

namespace Base {
class CameraDeviceInterface;
}

namespace CameraDevice {

class CameraSettingsManager;

// What the settings panels do with their list of profiles (a combo box listing the store's
// profiles) and their stop button. Without a store the profile commands do nothing;
// messages and questions come up over `parent`.

// The profile listed at `index` becomes the current one; none when the entry is empty or
// the store does not take it.
std::optional<CameraSettings> chooseListedProfile(CameraSettingsManager* store, const QComboBox& list, int index);
// Asks for a name and adds a copy of the current profile under it, chosen in the list. A
// cancelled dialog, or a name of blanks only, adds nothing: such a profile could never be
// chosen, and its keys would land outside any group of the file.
void addProfileCopy(QWidget* parent, CameraSettingsManager* store, QComboBox& list);
// Removes the current profile once the user agrees; the last profile stays.
void removeCurrentProfile(QWidget* parent, CameraSettingsManager* store, QComboBox& list);
// The current profile back at its defaults.
std::optional<CameraSettings> resetCurrentProfile(CameraSettingsManager* store);

// Stops the camera's capture (`stop`) or starts it again, and gives the action the picture
// of what it does next: "RestartCamera.png" or "StopCamera.png" from `imageFolder`.
void stopOrRestartCapture(Base::CameraDeviceInterface& device, const QString& cameraName, QAction& action,
                          const QString& imageFolder, bool stop);

}  // namespace CameraDevice
