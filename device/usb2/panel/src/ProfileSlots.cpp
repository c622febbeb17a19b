/*
 * Moves the panel, the settings manager and the camera together when the profile in force or the
 * stream changes. The manager keeps profiles by name with one of them current, and the combo box
 * text is the key into it. Where a profile is chosen or reset, the manager changes first,
 * applyToCamera then sends the values, and writeToControls shows them. A new preview resolution is
 * stored before the restart, because opening the camera reads the stored profile.
 */
#include <QApplication>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QThread>

#include <Base/DeviceType.h>
#include <Controls/SpinBoxSlider.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "KorrinDevice.h"

// The slots that choose, add, remove and reset profiles, and those that stop, restart
// or reconfigure the camera.

namespace CameraDevice {

namespace {

constexpr unsigned long kRestartPauseMs = 100;

// Returns -1 when no item matches. Case counts, so "Lab" and "lab" are two profiles.
int findExactText(const QComboBox* list, const QString& text)
{
    return list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace

void CameraSettingWidget::onConfigChanged(int index)
{
    const QString name = d->ui.configCombo->itemText(index);
    // Qt gives an empty text for index -1, which a combo box reports when it has no current item.
    // A name the manager refuses leaves camera and controls as they were.
    if (name.isEmpty() || !d->settingsManager->setCurrentSettings(name))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applyToCamera(d->settingsManager->settings(name));
    writeToControls(d->settingsManager->settings(name));
    QApplication::restoreOverrideCursor();
}

void CameraSettingWidget::onAddSettings()
{
    const QString name = QInputDialog::getText(this, YrBaseProductName(), tr("Input settings name"),
                                               QLineEdit::Normal, QString());
    // A cancelled dialog and an empty entry add nothing: such a profile could never be chosen.
    if (name.isEmpty())
        return;
    if (d->settingsManager->contains(name)) {
        QMessageBox::information(this, YrBaseProductName(), tr("The settings has exist."), QMessageBox::Ok);
        return;
    }
    // The new profile starts as a copy of the current one and differs only in its name.
    CameraSettings profile = d->settingsManager->currentSettings();
    profile.name = name;
    d->settingsManager->setSettings(profile);
    d->ui.configCombo->addItem(name);
    // Nothing here makes the profile current in the manager; onConfigChanged does that when it
    // receives the new index.
    d->ui.configCombo->setCurrentIndex(findExactText(d->ui.configCombo, name));
}

void CameraSettingWidget::onRemoveSettings()
{
    if (d->settingsManager->count() < 2) {
        QMessageBox::information(this, YrBaseProductName(),
                                 tr("There are only one settings, You should keep at least one settings."),
                                 QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer =
        QMessageBox::information(this, YrBaseProductName(), tr("Are you sure to remove current settings?"),
                                 QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The profile goes before its list item. Removing the item first moves the combo box to a
    // neighbour, and onConfigChanged could make that one current, so the wrong profile would be
    // removed.
    d->settingsManager->removeSettings(d->settingsManager->currentSettingsName());
    d->ui.configCombo->removeItem(d->ui.configCombo->currentIndex());
}

void CameraSettingWidget::onDefault()
{
    d->settingsManager->resetCurrentSettings();
    applyToCamera(d->settingsManager->currentSettings());
    writeToControls(d->settingsManager->currentSettings());
}

void CameraSettingWidget::onColorDefault()
{
    const CameraSettings defaults = d->settingsManager->defaultSettings();
    // Starting from the current profile keeps its name, exposure, region and the rest; just the
    // seven colour values below are replaced.
    CameraSettings profile = d->settingsManager->currentSettings();
    profile.RedGain = defaults.RedGain;
    profile.GreenGain = defaults.GreenGain;
    profile.BlueGain = defaults.BlueGain;
    profile.Brightness = defaults.Brightness;
    profile.Gamma = defaults.Gamma;
    profile.Contrast = defaults.Contrast;
    profile.Saturation = defaults.Saturation;
    d->settingsManager->setSettings(profile);
    applyToCamera(profile);
    writeToControls(profile);
}

void CameraSettingWidget::onPreviewResolutionChanged(int index)
{
    Ui::CameraSettingWidget& ui = d->ui;
    int width = 0;
    int height = 0;
    if (d->device->resolutionSize(ui.previewComboBox->itemData(index).toInt(), width, height)) {
        // Each range or value change can emit a signal, and onROIChanged would then store a
        // half-set region. For a 1280 by 960 resolution the region ends as x 0, y 0, width 1280,
        // height 960.
        const QSignalBlocker x(ui.xSpinBoxSlider);
        const QSignalBlocker y(ui.ySpinBoxSlider);
        const QSignalBlocker w(ui.wSpinBoxSlider);
        const QSignalBlocker h(ui.hSpinBoxSlider);
        ui.xSpinBoxSlider->setRange(0, width);
        ui.xSpinBoxSlider->setValue(0);
        ui.ySpinBoxSlider->setRange(0, height);
        ui.ySpinBoxSlider->setValue(0);
        ui.wSpinBoxSlider->setRange(0, width);
        ui.wSpinBoxSlider->setValue(width);
        ui.hSpinBoxSlider->setRange(0, height);
        ui.hSpinBoxSlider->setValue(height);
    }
    updateCurrentSettings();

    // Opening applies the current profile again, so the new resolution takes effect. Only
    // the camera that is open is restarted.
    const QString name = d->device->cameraName();
    if (!d->device->isOpen(name))
        return;
    d->device->stopCapture(name);
    // The wait runs on the calling thread, so the panel does not respond during it.
    QThread::msleep(kRestartPauseMs);
    d->device->startCapture(name, nullptr);
}

void CameraSettingWidget::onStopCamera(bool checked)
{
    const QString name = d->device->cameraName();
    if (checked) {
        d->ui.actionStopCamera->setIcon(QIcon(QStringLiteral(":/res/img/RestartCamera.png")));
        d->device->stopCapture(name);
    } else {
        d->ui.actionStopCamera->setIcon(QIcon(QStringLiteral(":/res/img/StopCamera.png")));
        d->device->startCapture(name, nullptr);
    }
}

}  // namespace CameraDevice
