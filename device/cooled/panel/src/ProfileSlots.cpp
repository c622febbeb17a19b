#include <QApplication>

#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"
#include "NarvoDeviceWidget.h"
#include "ProfileCommands.h"

// Choosing, adding, removing and resetting profiles; stopping and restarting the camera.

namespace CameraDevice {

void NarvoDeviceWidget::onCameraSettingsChanged(int index)
{
    const std::optional<CameraSettings> profile = chooseListedProfile(store, *form->configCombo, index);
    if (!profile) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applySettings(*profile);
    loadSettings(*profile);
    QApplication::restoreOverrideCursor();
}

void NarvoDeviceWidget::onAddSettings()
{
    addProfileCopy(this, store, *form->configCombo);
}

void NarvoDeviceWidget::onRemoveSettings()
{
    removeCurrentProfile(this, store, *form->configCombo);
}

void NarvoDeviceWidget::onDefaultSettings()
{
    const std::optional<CameraSettings> profile = resetCurrentProfile(store);
    if (!profile) return;
    applySettings(*profile);
    loadSettings(*profile);
}

void NarvoDeviceWidget::onStopCamera(bool checked)
{
    if (device->currentCameraData() == nullptr) return;
    stopOrRestartCapture(*device, device->cameraName(), *form->actionStopCamera, QStringLiteral(":/cooled/res/img"),
                         checked);
}

void NarvoDeviceWidget::onRestartCamera(bool) {}

}  // namespace CameraDevice
