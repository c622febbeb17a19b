#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <Base/DeviceType.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "Usb3Profile.h"

// The panel's profile commands: Default, colour Default, Add, Remove and choosing one.

namespace CameraDevice {

void CameraSettingWidget::onDefault()
{
    if (!d->settings)
        return;
    CameraSettings profile = d->settings->currentSettings();
    readCameraDefaults(profile);
    d->settings->setSettings(profile);
    applySettings(profile);
    loadSettings(profile);
}

void CameraSettingWidget::onColorDefault()
{
    if (!d->settings)
        return;
    CameraSettings profile = d->settings->currentSettings();
    const Usb3Profile::ColourDefaults defaults = Usb3Profile::colourDefaults(profile);
    profile.RedGain = defaults.red;
    profile.GreenGain = defaults.green;
    profile.BlueGain = defaults.blue;
    profile.Saturation = defaults.saturation;
    profile.Gamma = defaults.gamma;
    profile.Contrast = defaults.contrast;
    d->settings->setSettings(profile);
    applySettings(d->settings->currentSettings());
    loadSettings(d->settings->currentSettings());
}

// A cancelled dialog, or a name of blanks only, adds nothing: such a profile could never be
// chosen, and its keys would land outside any group of the file.
void CameraSettingWidget::onAddSettings()
{
    if (!d->settings)
        return;
    bool accepted = false;
    const QString name = QInputDialog::getText(this, YrBaseProductName(), tr("Input settings name"), QLineEdit::Normal,
                                               QString(), &accepted);
    if (!accepted || name.trimmed().isEmpty())
        return;
    if (d->settings->contains(name)) {
        QMessageBox::information(this, YrBaseProductName(), tr("The settings has exist."), QMessageBox::Ok);
        return;
    }
    CameraSettings profile = d->settings->currentSettings();
    profile.name = name;
    d->settings->setSettings(profile);
    d->ui.configCombo->addItem(name);
    d->ui.configCombo->setCurrentIndex(d->ui.configCombo->count() - 1);
}

void CameraSettingWidget::onRemoveSettings()
{
    if (!d->settings)
        return;
    if (d->settings->count() <= 1) {
        QMessageBox::information(this, YrBaseProductName(),
                                 tr("There are only one settings, You should keep at least one settings."),
                                 QMessageBox::Ok);
        return;
    }
    if (QMessageBox::information(this, YrBaseProductName(), tr("Are you sure to remove current settings?"),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    d->settings->removeSettings(d->settings->currentSettingsName());
    d->ui.configCombo->removeItem(d->ui.configCombo->currentIndex());
}

void CameraSettingWidget::onConfigChanged(int index)
{
    const QString name = d->ui.configCombo->itemText(index);
    if (name.isEmpty() || !d->settings || !d->settings->setCurrentSettings(name))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CameraSettings profile = d->settings->settings(name);
    applySettings(profile);
    loadSettings(profile);
    QApplication::restoreOverrideCursor();
}

}  // namespace CameraDevice
