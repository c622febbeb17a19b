/*
 * Changes the current profile as a whole, in contrast to the slots that handle one control. The
 * commands that alter values copy the current profile, edit the copy, store it, send it with
 * applySettings() and show it with loadSettings(). Adding and removing are passed on to the shared
 * helpers together with the profile list.
 */
#include <QApplication>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "ProfileCommands.h"
#include "Usb3Profile.h"

// The panel's profile commands: Default, colour Default, Add, Remove and choosing one.

namespace CameraDevice {

void CameraSettingWidget::onDefault()
{
    if (!d->settings)
        return;
    // Starting from the current profile keeps the fields that readCameraDefaults() does not set,
    // such as ImageType and ExposureTime.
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
    // These are the values readCameraDefaults() recorded in the profile, so the camera is not
    // asked again.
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

void CameraSettingWidget::onAddSettings()
{
    addProfileCopy(this, d->settings, *d->ui.configCombo);
}

void CameraSettingWidget::onRemoveSettings()
{
    removeCurrentProfile(this, d->settings, *d->ui.configCombo);
}

void CameraSettingWidget::onConfigChanged(int index)
{
    const std::optional<CameraSettings> profile = chooseListedProfile(d->settings, *d->ui.configCombo, index);
    if (!profile)
        return;
    // Set after the early return, since each override needs its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applySettings(*profile);
    loadSettings(*profile);
    QApplication::restoreOverrideCursor();
}

}  // namespace CameraDevice
