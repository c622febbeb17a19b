/*
 * Turns edits on the camera panel into library calls and saved settings. A change arrives as a Qt
 * signal from one control, reaches the library through the handle of the device's current camera
 * where the setting concerns the camera, and is then saved. A slider holds whole numbers, so it
 * carries its spin box's value times 10 or times 100, and the partner is moved with its signals
 * blocked so that one edit runs one slot. Preview mode and readout speed are changed with a
 * running capture stopped and then begun again. White balance found by the camera comes back
 * later, through a flag that the device's refresh timer checks.
 */
#include <QSignalBlocker>

#include "CameraSettingsManager.h"
#include "CooledModels.h"
#include "CooledSettings.h"
#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"
#include "NarvoDeviceWidget.h"
#include "WhiteBalance.h"

// The slots of single controls: each sends its value to the current camera, keeps its
// partner control in step and copies the controls into the current profile.

namespace CameraDevice {

namespace {

// Passed as the mode of qCamAutoWhiteBalance, together with a zero area.
constexpr int kAutoWhiteBalanceMode = 10;

// Works for sliders and spin boxes alike, since it needs only setValue and a QObject base. Qt
// clamps the value to the control's own range.
template <typename Control, typename Value>
void setQuietly(Control* control, Value value)
{
    // Without the blocker the partner's slot would run too, sending and saving the value a second
    // time and writing its coarser copy back: 12.34 in a spin box becomes 123 on a slider of
    // tenths, which would return as 12.3.
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

}  // namespace

// Refills the controls that depend on the bit depth. The profile is copied before anything
// changes, so the refill works from the choices saved until now and not from half-filled controls.
void NarvoDeviceWidget::onImageBitsChanged(int index)
{
    NarvoDeviceForm& ui = *form;
    const int bits = ui.imageBitsComboBox->itemData(index).toInt();
    const CameraSettings profile = device->currentSettings();
    {
        // Clearing and filling a combo box changes its index, and a new range can move a slider.
        // Either signal would save the panel in the middle of the update, so the three stay
        // blocked until both steps are done and the single save below follows.
        const QSignalBlocker types(ui.imageTypeComboBox);
        const QSignalBlocker low(ui.grayStrechingMinSlider);
        const QSignalBlocker high(ui.grayStrechingMaxSlider);
        fillImageTypes(bits, profile);
        // The upper end of the stretch is the largest sample value: 65535 for depth 20, 255 for
        // depth 10. An index without data reads as 0 and gives a range of 0.
        setStretchRange(bits == 20 ? 65535 : bits == 10 ? 255 : 0, profile);
    }
    saveCurrentSettings();
}

void NarvoDeviceWidget::onImageTypeChanged(int) { saveCurrentSettings(); }

// Programs the size chosen in the combo box, whose item data is a key of the model's resolution
// table. For type 0x20400, key 1 gives 1024 x 1024 with 2 x 2 binning.
void NarvoDeviceWidget::onPreviewMode(int index)
{
    NarvoDevice::CameraData* camera = device->currentCameraData();
    if (camera == nullptr) return;
    const int key = form->previewModeComboBox->itemData(index).toInt();
    int width = 0, height = 0, binX = 1, binY = 1;
    getPreviewResolution(camera->type, key, width, height, binX, binY);
    // A key missing from the model's table comes back as a zero size; returning here leaves the
    // capture running and the profile unchanged.
    if (width == 0 || height == 0) return;
    // A stopped camera is programmed for its next start, not started.
    const bool live = camera->opened;
    // The size or mode is changed only between captures, so the stop comes before the calls below
    // and the new start after them.
    if (live) qCamStopCapture(camera->handle);
    if (usesReadoutModes(camera->type)) {
        // For these models the table key is itself the mode number, such as 10 or 21, so neither
        // binning nor resolution is sent.
        qCamSetMode(camera->handle, static_cast<uint8_t>(key));
    } else {
        qCamSetBinning(camera->handle, static_cast<uint8_t>(binX), static_cast<uint8_t>(binY));
        qCamSetResolution(camera->handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }
    // The camera's record must follow the programmed size, and does so before frames of that size
    // begin to arrive.
    camera->width = width;
    camera->height = height;
    saveCurrentSettings();
    if (live) qCamBeginCapture(camera->handle, 1);
}

void NarvoDeviceWidget::onCaptureMode(int) { saveCurrentSettings(); }

// A new scene also alters the white balance. The pending flag makes the device's timer read the
// factors back into the panel once they have settled.
void NarvoDeviceWidget::onSceneChanged(int index)
{
    qCamSetScene(device->currentCameraDevice(), static_cast<uint8_t>(form->sceneComboBox->itemData(index).toInt()));
    if (NarvoDevice::CameraData* camera = device->currentCameraData()) camera->whiteBalancePending = true;
    saveCurrentSettings();
}

void NarvoDeviceWidget::onColorDepthChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onDemosaicMethodChanged(int) { saveCurrentSettings(); }

// The library decides first: if it refuses the exposure, neither the slider nor the profile takes
// the value. The slider counts tenths, so 12.5 becomes 125.
void NarvoDeviceWidget::onEtDoubleSpinChanged(double value)
{
    if (!qCamSetExposure(device->currentCameraDevice(), value)) return;
    setQuietly(form->etSlider, static_cast<int>(value * 10));
    saveCurrentSettings();
}

// The reverse of the spin box slot: slider position 125 is sent and shown as 12.5, and a refusal
// again leaves the partner and the profile as they were.
void NarvoDeviceWidget::onEtSliderChanged(int value)
{
    if (!qCamSetExposure(device->currentCameraDevice(), value / 10.0)) return;
    setQuietly(form->etDoubleSpinBox, value / 10.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onGainChanged(int value)
{
    qCamSetGain(device->currentCameraDevice(), static_cast<uint8_t>(value));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onAutoExposure(bool on)
{
    qCamSetAutoExposure(device->currentCameraDevice(), on ? 1 : 0);
    enableExposureControls(on);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onLongExposure(bool on)
{
    {
        // A value beyond the new range is clamped without reaching the camera.
        const QSignalBlocker slider(form->etSlider);
        // Both controls are blocked because the new range can clamp either one. The save after the
        // block then stores the exposure that the panel shows.
        const QSignalBlocker spin(form->etDoubleSpinBox);
        setExposureRange(on);
    }
    saveCurrentSettings();
}

// Only starts the measurement. The resulting factors are not known yet, so nothing is saved here;
// onUpdateTimer refreshes the panel when the camera reports them settled.
void NarvoDeviceWidget::onAutoWhiteBalance()
{
    NarvoDevice::CameraData* camera = device->currentCameraData();
    if (camera == nullptr) return;
    // Mode 10 and an empty area: the whole frame.
    qCamAutoWhiteBalance(camera->handle, kAutoWhiteBalanceMode, 0, 0, 0);
    camera->whiteBalancePending = true;
}

void NarvoDeviceWidget::onCompensationChanged(int value)
{
    // The compensation acts at once while automatic exposure runs.
    if (form->aeCheckBox->isChecked()) qCamSetAeCompensation(device->currentCameraDevice(), value);
    // Saved even while automatic exposure is off, so the choice is not lost.
    saveCurrentSettings();
}

// Reads both spin boxes, because the library takes the two factors in one call. The spin boxes
// must therefore hold the new values before this runs. A red gain of 2.0 is sent as factor 0.5.
void NarvoDeviceWidget::sendWhiteBalanceFactors()
{
    qCamSetWhiteBalanceParams(device->currentCameraDevice(), libraryFactorOf(form->redSpinBox->value()),
                              libraryFactorOf(form->blueSpinBox->value()));
}

void NarvoDeviceWidget::onRedDoubleSpinBoxChanged(double value)
{
    // The spin box already holds the new value when its signal arrives, so the factors can be sent
    // before the slider is moved.
    sendWhiteBalanceFactors();
    setQuietly(form->redSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onBlueDoubleSpinBoxChanged(double value)
{
    sendWhiteBalanceFactors();
    setQuietly(form->blueSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

// No library call is made for gamma here; the value goes to the slider and the profile only.
void NarvoDeviceWidget::onGammaDoubleSpinBoxChanged(double value)
{
    setQuietly(form->gammaSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onSaturationSpinBoxChanged(double value)
{
    qCamSetSaturation(device->currentCameraDevice(), value);
    setQuietly(form->saturationSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onContrastSpinBoxChanged(double value)
{
    qCamSetContrast(device->currentCameraDevice(), value);
    setQuietly(form->contrastSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onRedSliderChanged(int value)
{
    // The spin box has to move first, since sendWhiteBalanceFactors reads it and not the slider;
    // in the other order the previous gain would be sent. Position 150 becomes 1.5.
    setQuietly(form->redSpinBox, value / 100.0);
    sendWhiteBalanceFactors();
    saveCurrentSettings();
}

void NarvoDeviceWidget::onBlueSliderChanged(int value)
{
    // The same order as for red: spin box first, then the factors.
    setQuietly(form->blueSpinBox, value / 100.0);
    sendWhiteBalanceFactors();
    saveCurrentSettings();
}

void NarvoDeviceWidget::onGammaSliderChanged(int value)
{
    setQuietly(form->gammaSpinBox, value / 100.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onSaturationSliderChanged(int value)
{
    qCamSetSaturation(device->currentCameraDevice(), value / 100.0);
    setQuietly(form->saturationSpinBox, value / 100.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onContrastSliderChanged(int value)
{
    qCamSetContrast(device->currentCameraDevice(), value / 100.0);
    setQuietly(form->contrastSpinBox, value / 100.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onPseudoColor(bool) { saveCurrentSettings(); }
void NarvoDeviceWidget::onPseudoRedChanged(int) {}
void NarvoDeviceWidget::onPseudoGreenChanged(int) {}
void NarvoDeviceWidget::onPseudoBlueChanged(int) {}

void NarvoDeviceWidget::onSnapDenoiseChecked(bool on)
{
    qCamSetThermalNoiseRmv(device->currentCameraDevice(), on ? 1 : 0);
    saveCurrentSettings();
}

// Switching off sends a sharpness of 0 and leaves the spin box alone, so its value is there to be
// sent when the box is ticked again.
void NarvoDeviceWidget::onSnapSharpnessChecked(bool on)
{
    qCamSetSharpness(device->currentCameraDevice(), on ? form->sharpnessDoubleSpinBox->value() : 0.0);
    saveCurrentSettings();
}

// The pair is brought into step first, and the profile is saved only if the library accepts the
// value. Position 15 stands for 1.5.
void NarvoDeviceWidget::onSharpnessSliderChanged(int value)
{
    setQuietly(form->sharpnessDoubleSpinBox, value / 10.0);
    if (qCamSetSharpness(device->currentCameraDevice(), value / 10.0)) saveCurrentSettings();
}

void NarvoDeviceWidget::onSharpnessDoubleSpinBoxChanged(double value)
{
    setQuietly(form->sharpnessSlider, static_cast<int>(value * 10));
    if (qCamSetSharpness(device->currentCameraDevice(), value)) saveCurrentSettings();
}

void NarvoDeviceWidget::onDenoiseChecked(bool) { saveCurrentSettings(); }
void NarvoDeviceWidget::onDenoiseMethodChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onUsmSharpenCheckBoxChanged(bool) { saveCurrentSettings(); }

void NarvoDeviceWidget::onUsmRadiusDoubleSpinBoxChanged(double value)
{
    setQuietly(form->usmRadiusHorizontalSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onUsmAmountDoubleSpinBoxChanged(double value)
{
    setQuietly(form->usmAmountHorizontalSlider, static_cast<int>(value * 100));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onUsmRadiusSliderChanged(int value)
{
    setQuietly(form->usmRadiusDoubleSpinBox, value / 100.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onUsmAmountSliderChanged(int value)
{
    setQuietly(form->usmAmountDoubleSpinBox, value / 100.0);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onUsmThresholdSliderChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onGrayStrechGroupBoxChanged(bool) { saveCurrentSettings(); }
void NarvoDeviceWidget::onGrayStrechMinChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onGrayStrechMaxChanged(int) { saveCurrentSettings(); }

void NarvoDeviceWidget::onSetCooling(bool on)
{
    const qCamHandle handle = device->currentCameraDevice();
    if (on) {
        qCamBeginCooling(handle);
        // The cooler aims at the temperature the panel shows.
        qCamSetTargetTemperature(handle, form->temperatureDoubleSpinBox->value());
    } else {
        qCamStopCooling(handle);
    }
    saveCurrentSettings();
}

void NarvoDeviceWidget::onTemperatureDoubleSpinBoxChanged(double value)
{
    qCamSetTargetTemperature(device->currentCameraDevice(), value);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onSetClip(bool) { saveCurrentSettings(); }
void NarvoDeviceWidget::onLeftClipChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onTopClipChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onRightClipChanged(int) { saveCurrentSettings(); }
void NarvoDeviceWidget::onBottomClipChanged(int) { saveCurrentSettings(); }

// Sets the clip back to the whole frame of the profile's preview resolution.
void NarvoDeviceWidget::onResetClip()
{
    if (device->currentCameraData() == nullptr) return;
    int width = 1024, height = 768;
    getResolution(device->currentCameraType(), device->currentSettings().Resolution, width, height);
    // The ranges come before the values, as a Qt control clamps a value outside its present range.
    setClipRanges(width, height, 0);
    showClipRegion(QRect(0, 0, width, height));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onFlip() { saveCurrentSettings(); }

void NarvoDeviceWidget::onDigitalZoomDoubleSpinBoxChanged(double value)
{
    setQuietly(form->digitalZoomSlider, static_cast<int>(value * 10));
    saveCurrentSettings();
}

void NarvoDeviceWidget::onDigitalZoomSliderChanged(int value)
{
    setQuietly(form->digitalZoomDoubleSpinBox, value / 10.0);
    saveCurrentSettings();
}

// Changes the readout speed around a stop and a start of the capture. Both depend on the same
// flag, read once, so a capture that was not running is not begun here.
void NarvoDeviceWidget::restartWithSpeed(int speed)
{
    NarvoDevice::CameraData* camera = device->currentCameraData();
    const qCamHandle handle = device->currentCameraDevice();
    // A stopped camera keeps the speed for its next start.
    const bool live = camera != nullptr && camera->opened;
    if (live) qCamStopCapture(handle);
    qCamSetReadoutSpeed(handle, static_cast<uint8_t>(speed));
    if (live) qCamBeginCapture(handle, 1);
}

void NarvoDeviceWidget::onNormalSpeed(bool on)
{
    // Only the speed being switched on restarts the capture; a call for one being switched off
    // just saves. The numbers 30, 20 and 10 in these three slots are also the values the profile
    // accepts for FrameSpeed.
    if (on) restartWithSpeed(30);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onHighSpeed(bool on)
{
    if (on) restartWithSpeed(20);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onSupperSpeed(bool on)
{
    if (on) restartWithSpeed(10);
    saveCurrentSettings();
}

// Unlike the readout speeds above, the snapshot speeds do not touch the running capture: they only
// set the controls and save.
void NarvoDeviceWidget::onNormalSnapSpeed()
{
    setSnapSpeedControls(false);
    saveCurrentSettings();
}

void NarvoDeviceWidget::onHighSnapSpeed()
{
    setSnapSpeedControls(true);
    saveCurrentSettings();
}

}  // namespace CameraDevice
