// The panel's slots: each sends its change to the camera and stores it in the profile.

#include <QSignalBlocker>

#include <yrgige/YRGigE_WP.h>

#include "CameraSettingsManager.h"
#include "GigeSettings.h"
#include "IndCameraDevice.h"
#include "IndCameraDeviceWidget.h"
#include "ProfileCommands.h"
#include "Quietly.h"
#include "WaitCursor.h"
#include "ui_IndCameraDeviceWidget.h"

namespace CameraDevice {

void IndCameraDeviceWidget::onStopCamera(bool checked)
{
    stopOrRestartCapture(*device, device->currentCameraName(), *form->actionStopCamera,
                         QStringLiteral(":/gige/res/img"), checked);
}

void IndCameraDeviceWidget::onCameraSettingsChanged(int index)
{
    // An empty optional means there is no profile to switch to, and then neither the camera nor
    // the controls are touched.
    const std::optional<CameraSettings> profile = chooseListedProfile(store.get(), *form->configCombo, index);
    if (!profile)
        return;
    const WaitCursor wait;
    // The same copy of the profile goes to the camera and then to the controls, so both end on the
    // same values.
    applySettings(*profile);
    loadSettings(*profile);
}

void IndCameraDeviceWidget::onAddSettings()
{
    addProfileCopy(this, store.get(), *form->configCombo);
}

void IndCameraDeviceWidget::onRemoveSettings()
{
    removeCurrentProfile(this, store.get(), *form->configCombo);
}

void IndCameraDeviceWidget::onDefaultSettings()
{
    // The reset profile comes back only when there was one to reset; otherwise the camera keeps
    // running with what it has.
    const std::optional<CameraSettings> profile = resetCurrentProfile(store.get());
    if (!profile)
        return;
    applySettings(*profile);
    loadSettings(*profile);
}

// Switches the live frame size around a short capture stop. The combo box item holds a key of the
// list built by resolutionList, where 0 is the largest frame, and getResolution turns it back into
// width and height. The capture calls go straight to the library and not through the device's
// startCapture and stopCapture, so the camera's capturing flag keeps its value and the profile is
// not applied a second time.
void IndCameraDeviceWidget::onPreviewMode(int index)
{
    // Without a current camera there is no frame to resize, so this returns before the first
    // library call.
    if (device->currentCameraData() == nullptr)
        return;
    const int key = form->previewModeComboBox->itemData(index).toInt();
    const int deviceIndex = this->deviceIndex();
    int largestWidth = 0;
    int largestHeight = 0;
    YR_GetMaxResolution(&largestWidth, &largestHeight, deviceIndex);
    int width = 0;
    int height = 0;
    device->getResolution(device->currentCameraName(), key, width, height);
    // The frame size changes while capture is stopped; the matching start comes after the new
    // window and settings are recorded.
    YR_StopCapture(deviceIndex);
    YR_SetResolution(0, 0, width, height, deviceIndex);
    // The recorded window is centred in the largest frame: 1280 x 1024 within 2592 x 1944 gives x
    // = (2592 - 1280) / 2 = 656 and y = (1944 - 1024) / 2 = 460.
    device->setCurrentWindow((largestWidth - width) / 2, (largestHeight - height) / 2, width, height);
    settingsChanged();
    YR_StartCapture(deviceIndex);
    if (store)
        loadSettings(store->currentSettings());
}

void IndCameraDeviceWidget::onCaptureMode(int)
{
    settingsChanged();
}

// Automatic and manual exposure exclude each other: while the box is checked both exposure
// controls are greyed out, and their slots return early on the same check box.
void IndCameraDeviceWidget::onAutoExposure(bool checked)
{
    YR_SetExposureAuto(checked ? 1 : 0, deviceIndex());
    form->etSlider->setEnabled(!checked);
    form->etDoubleSpinBox->setEnabled(!checked);
    settingsChanged();
}

void IndCameraDeviceWidget::onEtDoubleSpinChanged(double value)
{
    if (form->aeCheckBox->isChecked())
        return;
    YR_SetSnapExpTime(exposureMicroseconds(value), deviceIndex());
    // The slider holds whole milliseconds, so 12.7 shows as 12. Were its signal not blocked,
    // onEtSliderChanged would send 12000 microseconds over the 12700 just set.
    quietly(form->etSlider, &QSlider::setValue, int(value));
    settingsChanged();
}

void IndCameraDeviceWidget::onEtSliderChanged(int value)
{
    if (form->aeCheckBox->isChecked())
        return;
    // The slider counts whole milliseconds and the library takes microseconds, so 130 becomes
    // 130000 with no rounding to care for.
    YR_SetSnapExpTime(value * 1000, deviceIndex());
    quietly(form->etDoubleSpinBox, &QDoubleSpinBox::setValue, value);
    settingsChanged();
}

void IndCameraDeviceWidget::onAWB()
{
    YR_AKeyWhiteBalance(deviceIndex());
    showCameraGains();
    storeChosenGains();
}

// Puts one value into all five gain fields, so a balance set earlier with the colour sliders is
// lost.
void IndCameraDeviceWidget::onGlobalSliderChanged(int value)
{
    const int index = deviceIndex();
    YR_GainValue gains{};
    YR_GetGainValue(&gains, index);
    gains = {value, value, value, value, value};
    YR_SetGainValue(&gains, index);
    setGains(value, value, value, value);
    storeChosenGains();
}

void IndCameraDeviceWidget::onRedSliderChanged(int value)
{
    YR_GainValue gains{};
    // The library takes the gains as one structure, so the present ones are read first and only
    // red is replaced; otherwise the other gains would be sent as zero.
    YR_GetGainValue(&gains, deviceIndex());
    gains.r = value;
    YR_SetGainValue(&gains, deviceIndex());
    storeChosenGains();
}

void IndCameraDeviceWidget::onGreenSliderChanged(int value)
{
    YR_GainValue gains{};
    YR_GetGainValue(&gains, deviceIndex());
    // One slider stands for both green gains, which are kept equal here.
    gains.g1 = gains.g2 = value;
    YR_SetGainValue(&gains, deviceIndex());
    storeChosenGains();
}

void IndCameraDeviceWidget::onBlueSliderChanged(int value)
{
    YR_GainValue gains{};
    YR_GetGainValue(&gains, deviceIndex());
    gains.b = value;
    YR_SetGainValue(&gains, deviceIndex());
    storeChosenGains();
}

void IndCameraDeviceWidget::onBrightnessSliderChanged(int value)
{
    // The slider counts hundredths: 150 is sent as the factor 1.5. Dividing by 100.0 and not by
    // 100 keeps the fraction.
    YR_SetBrightnessFactor(float(value / 100.0), deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onContastSliderChanged(int value)
{
    // Hundredths again, but signed: the profile allows -100 to 100, so -25 is sent as -0.25.
    YR_SetContrastFactor(float(value / 100.0), deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onAutoBL_RadioButtonClicked(bool checked)
{
    setLevelControlsEnabled(!checked);
    // The correction is switched on first, because onDisableBL_RadioButtonClicked may have left it
    // off; only then is automatic or manual chosen.
    YR_SetBlackLevelEnable(1, deviceIndex());
    YR_SetBlackLevelAuto(checked ? 1 : 0, deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onManualBL_RadioButtonClicked(bool checked)
{
    // The reverse of the automatic button: the level controls are usable just when this one is
    // checked, and the automatic flag is cleared.
    setLevelControlsEnabled(checked);
    YR_SetBlackLevelEnable(1, deviceIndex());
    YR_SetBlackLevelAuto(checked ? 0 : 1, deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onDisableBL_RadioButtonClicked(bool checked)
{
    setLevelControlsEnabled(!checked);
    // Only the enable state changes here; the automatic flag is left alone, and the other two
    // buttons set both.
    YR_SetBlackLevelEnable(checked ? 0 : 1, deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onBlSliderChanged(int) {}

void IndCameraDeviceWidget::onBlDoubleSpinBoxChanged(double) {}

void IndCameraDeviceWidget::onGammaCheckBoxClicked(bool checked)
{
    YR_SetImageGammaStat(checked ? 1 : 0, deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onColorCheckBoxClicked(bool checked)
{
    YR_SetImageColorStat(checked ? 1 : 0, deviceIndex());
    settingsChanged();
}

void IndCameraDeviceWidget::onImgaeMirror()
{
    // "H Flip" holds the profile's Vertical (mode 2), "V Flip" its Horizontal (mode 1).
    const bool hFlipLabel = form->vFlipCheckBox->isChecked();
    const bool vFlipLabel = form->hFlipCheckBox->isChecked();
    // Both boxes give 3, "H Flip" alone 2, "V Flip" alone 1 and neither 0, so the two flips add up
    // like bits.
    const int mode = hFlipLabel && vFlipLabel ? 3 : hFlipLabel ? 2 : vFlipLabel ? 1 : 0;
    YR_SetImageMirror(mode, deviceIndex());
    settingsChanged();
}

}  // namespace CameraDevice
