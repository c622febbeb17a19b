/*
 * Handles the profile buttons and the stop action of the panel. Choosing a profile makes it
 * current in the store, sends it to the camera and then shows it in the controls. Adding and
 * removing change the store first and then the combo box, whose index signal leads back to
 * onCameraSettingsChanged.
 */
#include <QApplication>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>

#include <Base/DeviceType.h>

#include "CameraSettingsManager.h"
#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"
#include "NarvoDeviceWidget.h"

// Choosing, adding, removing and resetting profiles; stopping and restarting the camera.

namespace CameraDevice {

// An index of -1 gives an empty name and is ignored, as is a name the store refuses. The profile
// has to become current before loadSettings, which writes the controls back into the store's
// current profile.
void NarvoDeviceWidget::onCameraSettingsChanged(int index)
{
    const QString name = form->configCombo->itemText(index);
    if (store == nullptr || name.isEmpty() || !store->setCurrentSettings(name)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applySettings(store->settings(name));
    loadSettings(store->settings(name));
    QApplication::restoreOverrideCursor();
}

void NarvoDeviceWidget::onAddSettings()
{
    if (store == nullptr) return;
    const QString name =
        QInputDialog::getText(this, YrBaseProductName(), tr("Input settings name"), QLineEdit::Normal, QString());
    // A cancelled dialog or an empty name adds nothing: such a profile could never be chosen.
    if (name.trimmed().isEmpty()) return;
    if (store->contains(name)) {
        QMessageBox::information(this, YrBaseProductName(), tr("The settings has exist."), QMessageBox::Ok);
        return;
    }
    // The new profile starts as a copy of the current one. It must be in the store before the
    // index changes below, because that signal selects it by name.
    CameraSettings record = store->currentSettings();
    record.name = name;
    store->setSettings(record);
    form->configCombo->addItem(name);
    form->configCombo->setCurrentIndex(form->configCombo->count() - 1);
}

void NarvoDeviceWidget::onRemoveSettings()
{
    if (store == nullptr) return;
    if (store->count() < 2) {
        QMessageBox::information(this, YrBaseProductName(),
                                 tr("There are only one settings, You should keep at least one settings."),
                                 QMessageBox::Ok);
        return;
    }
    if (QMessageBox::information(this, YrBaseProductName(), tr("Are you sure to remove current settings?"),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // At least two profiles exist here, so removing the combo box entry leaves another to select.
    store->removeSettings(store->currentSettingsName());
    form->configCombo->removeItem(form->configCombo->currentIndex());
}

void NarvoDeviceWidget::onDefaultSettings()
{
    if (store == nullptr) return;
    store->resetCurrentSettings();
    applySettings(store->currentSettings());
    loadSettings(store->currentSettings());
}

// A checked action means the camera is stopped, and the icon shows what the next press will do.
void NarvoDeviceWidget::onStopCamera(bool checked)
{
    if (device->currentCameraData() == nullptr) return;
    const QString name = device->cameraName();
    if (checked) {
        form->actionStopCamera->setIcon(QIcon(kRestartCameraIcon));
        device->stopCapture(name);
    } else {
        form->actionStopCamera->setIcon(QIcon(kStopCameraIcon));
        device->startCapture(name, nullptr);
    }
}

void NarvoDeviceWidget::onRestartCamera(bool) {}

}  // namespace CameraDevice
