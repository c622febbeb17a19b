/*
 * Moves a profile along three paths: from the store to the controls, from the store to the camera,
 * and from the controls or the camera back to the store. loadSettings() and the show functions
 * write to controls with their signals blocked, so that displaying a value neither sends it to the
 * camera nor saves a half-filled panel. saveCurrentSettings() is the way back: it copies the
 * current profile, lets collectSettings() overwrite it from the controls and stores the result.
 * Gains are kept as integer hundredths and exposure in milliseconds, while the library takes float
 * gains and units of 100 ns.
 */
#include <QSignalBlocker>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <vantri/CameraApi.h>

#include "CameraModels.h"
#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "FastlinkDevice.h"
#include "LibraryValues.h"
#include "Usb3Profile.h"

// Profiles between the store, the controls and the camera.

namespace CameraDevice {

using namespace LibraryValues;

namespace {

// Returns -1 when there is no match, and setCurrentIndex(-1) then leaves the list with nothing
// selected. Case counts, so names that differ in case alone stay distinct.
int findExactText(const QComboBox* list, const QString& text)
{
    return list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Keeps the signals of every control given blocked while it lives.
class QuietControls {
public:
    // The controls stay blocked until the object goes out of scope, so its place in a block
    // decides how long. QSignalBlocker restores the earlier state, which lets these objects nest.
    // The pointers must not be null if the control is meant to be blocked.
    explicit QuietControls(std::initializer_list<QObject*> controls)
    {
        blockers.reserve(controls.size());
        for (QObject* control : controls)
            blockers.emplace_back(control);
    }

private:
    std::vector<QSignalBlocker> blockers;
};

// Sliders hold integers, so fractional limits are scaled first: a gain of 0.5 to 4.0 with scale
// 100 gives 50 to 400.
void setRange(QSlider* slider, double minimum, double maximum, double scale)
{
    slider->setRange(sliderPosition(minimum * scale), sliderPosition(maximum * scale));
}

// The spin box and slider of each colour gain: red, green, blue.
std::array<std::pair<QDoubleSpinBox*, QSlider*>, 3> gainControls(const Ui::CameraSettingWidget& ui)
{
    return {{{ui.redDoubleSpinBox, ui.redScrollBar}, {ui.greenDoubleSpinBox, ui.greenScrollBar},
             {ui.blueDoubleSpinBox, ui.blueScrollBar}}};
}

}  // namespace

// Opens the named store. The first call creates the manager as a child of the panel and prepares
// it before loading; later calls load into the same manager, so pointers from settingsManager()
// stay valid. A profile opened for the first time is filled from the camera and stored, which
// needs a camera id that already works. Nothing is applied or shown here; that is left to
// applySettings() and loadSettings().
void CameraSettingWidget::setSettingsName(const QString& storeName)
{
    if (d->settings) {
        d->settings->load(storeName);
    } else {
        d->settings = new CameraSettingsManager(Usb3Profile::defaultSettings(), this);
        Usb3Profile::prepareStore(*d->settings);
        d->settings->load(storeName);
    }
    CameraSettings profile = d->settings->currentSettings();
    if (Usb3Profile::isFirstOpened(profile)) {
        readCameraDefaults(profile);
        d->settings->setSettings(profile);
    }
}

// Shows a profile without sending or saving anything. The order matters: lists and ranges are
// rebuilt from the camera's capability first, because a Qt control clamps a value to the range it
// has at that moment, and an index needs its item to exist.
void CameraSettingWidget::loadSettings(const CameraSettings& profile)
{
    Ui::CameraSettingWidget& ui = d->ui;
    {
        // Clearing and refilling moves the current index, which would otherwise count as the user
        // choosing another profile.
        const QSignalBlocker blocker(ui.configCombo);
        ui.configCombo->clear();
        QList<CameraSettings> profiles;
        if (d->settings)
            d->settings->settingsValues(profiles);
        for (const CameraSettings& stored : profiles)
            ui.configCombo->addItem(stored.name);
        ui.configCombo->setCurrentIndex(findExactText(ui.configCombo, profile.name));
    }

    HalixCapability capability{};
    bool known = false;
    {
        const QuietControls quiet{ui.previewComboBox, ui.captureComboBox};
        ui.previewComboBox->clear();
        ui.captureComboBox->clear();
        // If the capability cannot be read, both resolution lists stay empty and the controls keep
        // the ranges they had.
        known = CameraGetCapability(cameraId(), &capability) == HALIX_OK;
        if (known && capability.resolutions.entries) {
            // Items are added in the library's order without skipping an entry, so an item's
            // position is also the index that CameraSetImageSizeSel() receives and the profile
            // stores.
            for (int i = 0; i < capability.resolutions.count; ++i) {
                const HalixResolution& resolution = capability.resolutions.entries[i];
                const QString text = recordText(resolution.description, sizeof resolution.description);
                ui.previewComboBox->addItem(text);
                ui.captureComboBox->addItem(text);
            }
        }
    }
    if (known) {
        // Narrowing a range can clamp the current value and emit valueChanged, which would save
        // the clamped value over the profile's own before it is shown.
        const QuietControls quiet{ui.redDoubleSpinBox,  ui.greenDoubleSpinBox, ui.blueDoubleSpinBox, ui.redScrollBar,
                                  ui.greenScrollBar,    ui.blueScrollBar,      ui.saturationSlider,   ui.gammaSlider,
                                  ui.contrastSlider,    ui.sharpnessSlider,    ui.denoiseSlider,      ui.aeTargetSpinBox,
                                  ui.aeTargetScrollBar, ui.agDoubleSpinBox,    ui.agScrollBar,        ui.etDoubleSpinBox,
                                  ui.etScrollBar};
        const auto gains = gainControls(ui);
        // Element 0 of each pair is the minimum and element 1 the maximum.
        const float* limits[] = {capability.redGain, capability.greenGain, capability.blueGain};
        for (int i = 0; i < 3; ++i) {
            gains[i].first->setRange(limits[i][0], limits[i][1]);
            setRange(gains[i].second, limits[i][0], limits[i][1], 100.0);
        }
        ui.saturationSlider->setRange(capability.saturation[0], capability.saturation[1]);
        ui.gammaSlider->setRange(capability.gamma[0], capability.gamma[1]);
        ui.contrastSlider->setRange(capability.contrast[0], capability.contrast[1]);
        ui.sharpnessSlider->setRange(capability.sharpness[0], capability.sharpness[1]);
        ui.denoiseSlider->setRange(capability.noiseReduction[0], capability.noiseReduction[1]);
        // The exposure limits come from the first entry of the list; with an empty list the
        // previous ranges remain.
        if (capability.exposure.entries && capability.exposure.count > 0) {
            const HalixExposureEntry& entry = capability.exposure.entries[0];
            ui.aeTargetSpinBox->setRange(sliderPosition(entry.aeTargetMinimum), sliderPosition(entry.aeTargetMaximum));
            ui.aeTargetScrollBar->setRange(sliderPosition(entry.aeTargetMinimum), sliderPosition(entry.aeTargetMaximum));
            ui.agDoubleSpinBox->setRange(entry.analogGainMinimum, entry.analogGainMaximum);
            setRange(ui.agScrollBar, entry.analogGainMinimum, entry.analogGainMaximum, 100.0);
            // Whole milliseconds in the spin box, units of 100 ns on the slider.
            const std::int64_t units = static_cast<std::int64_t>(kExposureUnitsPerMs);
            ui.etDoubleSpinBox->setRange(static_cast<double>(entry.exposureMinimum / units),
                                         static_cast<double>(entry.exposureMaximum / units));
            ui.etScrollBar->setRange(sliderPosition(entry.exposureMinimum), sliderPosition(entry.exposureMaximum));
        }
    }

    const bool awb = Usb3Profile::isAwb(profile);
    // Declared at function level, so these controls are silent until the function returns. A
    // control added to the panel and set below belongs in this list too, or showing a profile
    // would trigger its slot.
    const QuietControls quiet{
        ui.imageTypeComboBox, ui.autoWBGroupBox,      ui.oneShotWBBtn,        ui.mwbBtn,          ui.colorDefaultBtn,
        ui.redDoubleSpinBox,  ui.greenDoubleSpinBox,  ui.blueDoubleSpinBox,   ui.redScrollBar,    ui.greenScrollBar,
        ui.blueScrollBar,     ui.saturationSlider,    ui.gammaSlider,         ui.contrastSlider,  ui.sharpenGroupBox,
        ui.sharpnessSlider,   ui.denoiseGroupBox,     ui.denoiseSlider,       ui.aeChkBox,        ui.aeTargetSpinBox,
        ui.aeTargetScrollBar, ui.agDoubleSpinBox,     ui.agScrollBar,         ui.etDoubleSpinBox, ui.etScrollBar,
        ui.normalFSRadioButton, ui.highFSRadioButton, ui.superFSRadioButton,  ui.lf50RadioButton, ui.lf60RadioButton,
        ui.monochromeCheckBox, ui.hFlipCheckBox,      ui.vFlipCheckBox,       ui.previewComboBox, ui.captureComboBox,
        ui.configCombo};
    ui.imageTypeComboBox->setCurrentIndex(findExactText(ui.imageTypeComboBox, profile.ImageType));
    ui.autoWBGroupBox->setChecked(awb);
    enableWhiteBalanceButtons(awb);
    const auto gains = gainControls(ui);
    const int gainValues[] = {profile.RedGain, profile.GreenGain, profile.BlueGain};
    for (int i = 0; i < 3; ++i) {
        // Both controls are set from the stored hundredths because neither can update the other
        // while blocked: 150 shows as 1.5 and puts the slider at 150.
        gains[i].first->setValue(gainValues[i] / 100.0);
        gains[i].second->setValue(gainValues[i]);
    }
    ui.saturationSlider->setValue(profile.Saturation);
    ui.gammaSlider->setValue(profile.Gamma);
    ui.contrastSlider->setValue(profile.Contrast);
    ui.sharpenGroupBox->setChecked(profile.UsmSharpen);
    ui.sharpnessSlider->setValue(profile.UsmThreshold);
    ui.denoiseGroupBox->setChecked(profile.isDenoise);
    ui.denoiseSlider->setValue(Usb3Profile::denoiseValue(profile));
    ui.aeChkBox->setChecked(profile.AeState);
    enableExposureControls(profile.AeState);
    ui.aeTargetSpinBox->setValue(profile.AeTarget);
    ui.aeTargetScrollBar->setValue(profile.AeTarget);
    ui.agDoubleSpinBox->setValue(profile.AnalogGain / 100.0);
    ui.agScrollBar->setValue(profile.AnalogGain);
    // The slider is computed from the profile's milliseconds, not from the spin box, so the spin
    // box's rounding does not reach it: 33.5 ms gives 335000.
    ui.etScrollBar->setValue(sliderPosition(profile.ExposureTime * kExposureUnitsPerMs));
    ui.etDoubleSpinBox->setValue(profile.ExposureTime);
    // Values other than 1 and 2 fall back to normal speed.
    if (profile.FrameSpeed == 1)
        ui.highFSRadioButton->setChecked(true);
    else if (profile.FrameSpeed == 2)
        ui.superFSRadioButton->setChecked(true);
    else
        ui.normalFSRadioButton->setChecked(true);
    // A value other than 0 or 1 leaves both buttons as they were.
    if (profile.LightFrquency == 1)
        ui.lf60RadioButton->setChecked(true);
    else if (profile.LightFrquency == 0)
        ui.lf50RadioButton->setChecked(true);
    ui.monochromeCheckBox->setChecked(profile.Monochrome);
    ui.hFlipCheckBox->setChecked(profile.Horizontal);
    ui.vFlipCheckBox->setChecked(profile.Vertical);
    ui.previewComboBox->setCurrentIndex(profile.Resolution);
    ui.captureComboBox->setCurrentIndex(profile.CaptureResolution);
    if (d->settings)
        ui.configCombo->setCurrentIndex(findExactText(ui.configCombo, d->settings->currentSettingsName()));
}

// Sends a whole profile to the camera and restarts the preview. Just the result of CameraPlay() is
// returned; a failure of an earlier call goes unreported and does not stop the later ones. The
// controls are not touched, so callers follow with loadSettings().
int CameraSettingWidget::applySettings(const CameraSettings& profile)
{
    const int id = cameraId();
    CameraSetGain(id, static_cast<float>(profile.RedGain / 100.0), static_cast<float>(profile.GreenGain / 100.0),
                  static_cast<float>(profile.BlueGain / 100.0));
    CameraSetAWBState(id, asFlag(Usb3Profile::isAwb(profile)));
    // Gamma, contrast and colour enhancement have no switch in the profile: they are turned on
    // here and governed by their values alone.
    CameraSetGammaState(id, 1);
    CameraSetGamma(id, asByte(profile.Gamma));
    CameraSetContrastState(id, 1);
    CameraSetContrast(id, asByte(profile.Contrast));
    CameraSetColorEnhancement(id, 1);
    CameraSetSaturation(id, asByte(profile.Saturation));
    CameraSetEdgeEnhance(id, asFlag(profile.UsmSharpen));
    if (profile.UsmSharpen)
        CameraSetEdgeGain(id, asByte(profile.UsmThreshold));
    CameraSetNoiseReductionState(id, asFlag(profile.isDenoise));
    if (profile.isDenoise)
        CameraSetNoiseReduction(id, Usb3Profile::denoiseValue(profile));
    CameraSetAeState(id, asFlag(profile.AeState));
    // Either the target or the manual pair is sent, never both, matching the group that
    // enableExposureControls() leaves usable. The mode is set first so that the manual values
    // arrive with automatic exposure already off.
    if (profile.AeState) {
        CameraSetAeTarget(id, asByte(profile.AeTarget));
    } else {
        // The profile's milliseconds become library units, so 20 ms is sent as 200000.
        CameraSetExposureTime(id, exposureUnits(profile.ExposureTime));
        CameraSetAnalogGain(id, static_cast<float>(profile.AnalogGain / 100.0));
    }
    CameraSetMonochrome(id, asFlag(profile.Monochrome));
    CameraSetMirror(id, kMirrorHorizontal, asFlag(profile.Horizontal));
    CameraSetMirror(id, kMirrorVertical, asFlag(profile.Vertical));
    CameraSetLightFrequency(id, profile.LightFrquency);
    CameraSetFrameSpeed(id, profile.FrameSpeed);
    // Both image sizes are set while the stream is stopped, and the preview starts again as the
    // last step.
    CameraStop(id);
    CameraSetImageSizeSel(id, profile.Resolution, kPreviewSelection);
    CameraSetImageSizeSel(id, profile.CaptureResolution, kCaptureSelection);
    return CameraPlay(id);
}

// A getter that fails leaves the profile's own value in place.
void CameraSettingWidget::readCameraDefaults(CameraSettings& profile)
{
    const int id = cameraId();
    // Must come before the getters, which read back what this call has loaded. It changes the
    // camera itself as well as the profile.
    CameraLoadDefaultParameter(id);
    CameraGetImageSizeSel(id, &profile.Resolution, kPreviewSelection);
    CameraGetImageSizeSel(id, &profile.CaptureResolution, kCaptureSelection);
    // Automatic exposure and white balance are switched on by choice here, not read from the
    // camera. The exposure time and analog gain are therefore left as the profile has them.
    profile.AeState = true;
    Usb3Profile::setAwb(profile, true);
    // The getter needs an unsigned char while the profile holds an int, so the value passes
    // through this variable, which is loaded again before each use.
    unsigned char byte = static_cast<unsigned char>(profile.AeTarget);
    CameraGetAeTarget(id, &byte);
    profile.AeTarget = byte;
    float red = 1.0F, green = 1.0F, blue = 1.0F;
    CameraGetGain(id, &red, &green, &blue);
    // A gain of 1.25 is stored as 125.
    profile.RedGain = static_cast<int>(red * 100.0F);
    profile.GreenGain = static_cast<int>(green * 100.0F);
    profile.BlueGain = static_cast<int>(blue * 100.0F);
    // The three getters share one signature, so a table pairs each with the field it fills.
    const std::pair<int (*)(int, unsigned char*), int*> colourValues[] = {
        {&CameraGetSaturation, &profile.Saturation}, {&CameraGetGamma, &profile.Gamma}, {&CameraGetContrast, &profile.Contrast}};
    for (const auto& [get, value] : colourValues) {
        byte = static_cast<unsigned char>(*value);
        get(id, &byte);
        *value = byte;
    }
    // Keeps the colour values for onColorDefault(), so it has to follow the reads above. The
    // braces are positional: gamma, contrast, saturation, which is not the order of the table.
    Usb3Profile::setColourDefaults(profile, {profile.RedGain, profile.GreenGain, profile.BlueGain, profile.Gamma,
                                             profile.Contrast, profile.Saturation});
    int state = asFlag(profile.UsmSharpen);
    CameraGetEdgeEnhance(id, &state);
    profile.UsmSharpen = state != 0;
    state = asFlag(profile.isDenoise);
    CameraGetNoiseReductionState(id, &state);
    profile.isDenoise = state != 0;
    byte = static_cast<unsigned char>(profile.UsmThreshold);
    CameraGetEdgeGain(id, &byte);
    profile.UsmThreshold = byte;
    int level = Usb3Profile::denoiseValue(profile);
    CameraGetNoiseReduction(id, &level);
    Usb3Profile::setDenoiseValue(profile, level);
    // Mirroring, monochrome, light frequency and frame speed are reset to fixed values without
    // asking the camera.
    profile.Horizontal = false;
    profile.Vertical = false;
    profile.Monochrome = false;
    profile.LightFrquency = 0;
    profile.FrameSpeed = 0;
}

// Copies the controls into a profile; fields without a control here, such as the name, are left
// alone. The values must be in the units loadSettings() shows them in, or a load followed by a
// save would change the profile.
void CameraSettingWidget::collectSettings(CameraSettings& profile)
{
    const Ui::CameraSettingWidget& ui = d->ui;
    profile.ImageType = ui.imageTypeComboBox->currentText();
    // With the camera closed the controls need not reflect the profile, so the image type alone is
    // taken and the stored camera values survive.
    if (!d->device->isOpen(d->device->cameraName()))
        return;
    Usb3Profile::setAwb(profile, ui.autoWBGroupBox->isChecked());
    // The sliders already hold hundredths, which is the profile's unit, so no conversion from the
    // spin box is needed.
    profile.RedGain = ui.redScrollBar->value();
    profile.GreenGain = ui.greenScrollBar->value();
    profile.BlueGain = ui.blueScrollBar->value();
    profile.Gamma = ui.gammaSlider->value();
    profile.Contrast = ui.contrastSlider->value();
    profile.Saturation = ui.saturationSlider->value();
    profile.UsmSharpen = ui.sharpenGroupBox->isChecked();
    profile.UsmThreshold = ui.sharpnessSlider->value();
    profile.isDenoise = ui.denoiseGroupBox->isChecked();
    Usb3Profile::setDenoiseValue(profile, ui.denoiseSlider->value());
    profile.AeState = ui.aeChkBox->isChecked();
    profile.AeTarget = ui.aeTargetScrollBar->value();
    // Taken from the spin box because the profile keeps milliseconds; the slider counts library
    // units.
    profile.ExposureTime = ui.etDoubleSpinBox->value();
    profile.AnalogGain = ui.agScrollBar->value();
    // If no button of the group is checked, the profile keeps its previous speed. The light
    // frequency below works the same way.
    if (ui.highFSRadioButton->isChecked())
        profile.FrameSpeed = 1;
    else if (ui.normalFSRadioButton->isChecked())
        profile.FrameSpeed = 0;
    else if (ui.superFSRadioButton->isChecked())
        profile.FrameSpeed = 2;
    profile.Monochrome = ui.monochromeCheckBox->isChecked();
    profile.Horizontal = ui.hFlipCheckBox->isChecked();
    profile.Vertical = ui.vFlipCheckBox->isChecked();
    if (ui.lf50RadioButton->isChecked())
        profile.LightFrquency = 0;
    else if (ui.lf60RadioButton->isChecked())
        profile.LightFrquency = 1;
    profile.Resolution = ui.previewComboBox->currentIndex();
    profile.CaptureResolution = ui.captureComboBox->currentIndex();
}

// Before the first open there is no store: control changes then stay in the controls.
void CameraSettingWidget::saveCurrentSettings()
{
    if (!d->settings)
        return;
    // The copy carries over whatever collectSettings() leaves out, so a partial collection does
    // not erase stored fields.
    CameraSettings profile = d->settings->currentSettings();
    collectSettings(profile);
    d->settings->setSettings(profile);
}

// Follows the camera while automatic exposure runs. In manual mode the controls hold the user's
// values and are not overwritten.
void CameraSettingWidget::refreshExposure()
{
    if (d->ui.aeChkBox->isChecked())
        showCameraExposure();
}

// The same rule for the gains: they are read back while automatic white balance is checked.
void CameraSettingWidget::refreshWhiteBalance()
{
    if (d->ui.autoWBGroupBox->isChecked())
        showCameraGains();
}

// A camera that cannot tell its gains leaves the controls as they are.
void CameraSettingWidget::showCameraGains()
{
    Ui::CameraSettingWidget& ui = d->ui;
    float gains[3] = {0.0F, 0.0F, 0.0F};
    if (CameraGetGain(cameraId(), &gains[0], &gains[1], &gains[2]) != HALIX_OK)
        return;
    // In hundredths, as the slider and the profile keep them, so that both show the same.
    const auto controls = gainControls(ui);
    for (int i = 0; i < 3; ++i) {
        // A gain of 1.15 held as a float is slightly less, about 114.999998 hundredths. Rounding
        // gives 115 for both controls, where truncation would put the slider at 114.
        const double hundredths = std::round(gains[i] * 100.0);
        const QuietControls quiet{controls[i].first, controls[i].second};
        controls[i].first->setValue(hundredths / 100.0);
        controls[i].second->setValue(sliderPosition(hundredths));
    }
    // The blocked controls triggered no slot, so the new gains are saved explicitly, once for all
    // three.
    saveCurrentSettings();
}

// Reads gain and exposure time from the camera, shows them with signals blocked and saves them.
// Besides the periodic refresh, onAutoExposure() uses it to give the manual controls their
// starting point.
void CameraSettingWidget::showCameraExposure()
{
    Ui::CameraSettingWidget& ui = d->ui;
    const int id = cameraId();
    float gain = 0.0F;
    CameraGetAnalogGain(id, &gain);
    {
        const QuietControls quiet{ui.agDoubleSpinBox, ui.agScrollBar};
        ui.agDoubleSpinBox->setValue(gain);
        ui.agScrollBar->setValue(sliderPosition(gain * 100.0));
    }
    // The starting maximum of 10000000 units is one second, or 1000 ms in the spin box.
    std::uint64_t current = 0, maximum = 10000000, minimum = 0;
    CameraGetExposureTime(id, &current, &maximum, &minimum);
    {
        const QuietControls quiet{ui.etScrollBar, ui.etDoubleSpinBox};
        // The range is set before the value, which would otherwise be clamped to the old limits.
        // These limits replace those that loadSettings() took from the capability.
        ui.etScrollBar->setRange(sliderPosition(static_cast<std::int64_t>(minimum)),
                                 sliderPosition(static_cast<std::int64_t>(maximum)));
        ui.etScrollBar->setValue(sliderPosition(static_cast<std::int64_t>(current)));
        // Divided as doubles, so fractions of a millisecond are kept: 155000 units become 15.5 ms,
        // rounded to the decimals the spin box shows.
        ui.etDoubleSpinBox->setRange(minimum / kExposureUnitsPerMs, maximum / kExposureUnitsPerMs);
        ui.etDoubleSpinBox->setValue(current / kExposureUnitsPerMs);
    }
    saveCurrentSettings();
}

}  // namespace CameraDevice
