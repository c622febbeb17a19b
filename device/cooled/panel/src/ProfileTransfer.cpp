/*
 * Moves profiles between the store, the controls and the camera. loadSettings shows a record with
 * signals silenced, then stores what the controls accepted; collectSettings is its inverse, and
 * saveCurrentSettings wraps it for callers that changed a control. applySettings sends a record to
 * the camera without touching the controls. The refresh methods go the other way, reading the
 * camera's exposure, cooler state and white balance into the controls. Ranges and lists must be
 * set before the values that depend on them, because the controls clamp or reject what does not
 * fit.
 */
#include <QImageWriter>
#include <QSignalBlocker>

#include <algorithm>

#include "CameraSettingsManager.h"
#include "CooledModels.h"
#include "CooledSettings.h"
#include "NarvoDevice.h"
#include "NarvoDeviceForm.h"
#include "NarvoDeviceWidget.h"
#include "Silence.h"
#include "WhiteBalance.h"

// A profile into the controls, the controls into a profile, and a profile to the camera.

namespace CameraDevice {

namespace {

// Candidates in display order; fillImageTypes offers those the image writer supports, and the
// first of them is the fallback for an unknown stored type.
const char* const kEightBitTypes[] = {"bmp", "jpeg", "jpg", "tif", "tiff", "png", "gif"};

// The text is translated when the list is filled; the code is what the profile stores and
// qCamSetScene receives.
struct Scene {
    const char* text;
    int code;
};
// The codes are not positions: Fluorescence is 30 but stands at index 3, so a scene is selected by
// its item data.
const Scene kScenes[] = {{"Auto", 10}, {"Microscopy", 20}, {"Microscopy Enhancement", 21}, {"Fluorescence", 30},
                         {"Metallography", 40}};

// Data that is not in the list gives index -1, which leaves nothing selected;
// currentData().toInt() then reads as 0.
void selectData(QComboBox* list, const QVariant& data)
{
    list->setCurrentIndex(list->findData(data));
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 * %2").arg(size.width()).arg(size.height());
}

// The map is walked in ascending key order and each key becomes its item's data. A key the camera
// does not offer falls back to the first size, and with an empty map nothing is selected.
void fillSizes(QComboBox* list, const QMap<int, QSize>& sizes, int key)
{
    list->clear();
    for (auto entry = sizes.cbegin(); entry != sizes.cend(); ++entry) list->addItem(sizeText(entry.value()), entry.key());
    const int index = list->findData(key);
    list->setCurrentIndex(index >= 0 ? index : 0);
}

// Radio buttons of one group of which none may be checked.
void checkOnly(std::initializer_list<std::pair<QRadioButton*, bool>> buttons)
{
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
    // lifted from all the buttons before any state is set and restored only afterwards.
    for (const auto& [button, checked] : buttons) button->setAutoExclusive(false);
    for (const auto& [button, checked] : buttons) button->setChecked(checked);
    for (const auto& [button, checked] : buttons) button->setAutoExclusive(true);
}

// Highest gray value for a bit depth code: 10 stands for 8 bits and gives 255, 20 for 16 bits and
// gives 65535. Any other code gives 0, which fractionOf has to allow for.
int stretchTop(int imageBits)
{
    return imageBits == 10 ? 255 : imageBits == 20 ? 65535 : 0;
}

// Stretch limits are stored as fractions so that they carry over between bit depths: 51 of 255 is
// 0.2, which setStretchRange turns into 13107 of 65535. A maximum of 0 gives 0 rather than a
// division by zero.
double fractionOf(const Controls::SpinBoxSlider* slider)
{
    return slider->maximum() > 0 ? static_cast<double>(slider->value()) / slider->maximum() : 0.0;
}

}  // namespace

// The record has to be the store's current profile, because the final step writes the controls
// into that one whatever the record's name is. Whatever a slot would normally do on a change must
// be done explicitly here.
void NarvoDeviceWidget::loadSettings(const CameraSettings& record)
{
    NarvoDeviceForm& ui = *form;
    const int type = device->currentCameraType();
    {
        // Without this, filling the controls would run the slots on a half-loaded panel, and
        // clearing configCombo would select profiles. The links are silent as well, which is why
        // both halves of every pair are set below.
        const Silence silence(ui.controls());

        ui.configCombo->clear();
        if (store != nullptr) {
            QList<CameraSettings> profiles;
            store->settingsValues(profiles);
            for (const CameraSettings& profile : profiles) ui.configCombo->addItem(profile.name);
        }
        // Names that differ only in case are different profiles. A name not found leaves nothing
        // selected.
        ui.configCombo->setCurrentIndex(ui.configCombo->findText(record.name, Qt::MatchExactly | Qt::MatchCaseSensitive));

        // 16 bits are offered where they make 16-bit files; a stored 16-bit choice is shown
        // as it is on any camera, whose snapshots then say why they write nothing.
        const int bits = snapshotImageBits(record);
        ui.imageBitsComboBox->clear();
        // The item data are the codes 10 and 20 that the profile stores, not the numbers of bits.
        ui.imageBitsComboBox->addItem(tr("8 bits"), 10);
        if (givesSixteenBitFiles(type) || bits == 20) ui.imageBitsComboBox->addItem(tr("16 bits"), 20);
        ui.imageBitsComboBox->setCurrentIndex(ui.imageBitsComboBox->findData(bits));
        fillImageTypes(bits, record);

        selectData(ui.demosaicMethodComboBox, record.B2RGBMode);

        const std::pair<QDoubleSpinBox*, QSlider*> hundredths[] = {{ui.redSpinBox, ui.redSlider},
                                                                   {ui.blueSpinBox, ui.blueSlider},
                                                                   {ui.gammaSpinBox, ui.gammaSlider},
                                                                   {ui.contrastSpinBox, ui.contrastSlider},
                                                                   {ui.saturationSpinBox, ui.saturationSlider}};
        // Same order as the control pairs above. A stored 125 puts 125 on the slider and 1.25 in
        // the spin box.
        const int values[] = {record.RedGain, record.BlueGain, record.Gamma, record.Contrast, record.Saturation};
        for (int i = 0; i < 5; ++i) {
            hundredths[i].second->setValue(values[i]);
            hundredths[i].first->setValue(values[i] / 100.0);
        }

        const bool longExposure = cooled::boolOf(record, cooled::kIsLongExposure);
        ui.longExposureCheckBox->setChecked(longExposure);
        ui.aeCheckBox->setChecked(record.AeState);
        // The slot behind aeCheckBox is silenced, so the controls are enabled or disabled here
        // directly.
        enableExposureControls(record.AeState);
        ui.aeTargetSlider->setValue(record.AeTarget);
        ui.aeTargetSpinBox->setValue(record.AeTarget);
        // The range has to come before the values: a long exposure set under a shorter maximum
        // would be clamped, and the clamped time would then be stored.
        setExposureRange(longExposure);
        // The slider counts tenths and drops the rest: 12.34 becomes 123, while the spin box
        // beside it is the one collectSettings reads.
        ui.etSlider->setValue(static_cast<int>(record.ExposureTime * 10));
        ui.etDoubleSpinBox->setValue(record.ExposureTime);
        ui.agSlider->setValue(record.AnalogGain);
        ui.agSpinBox->setValue(record.AnalogGain);

        QMap<int, QSize> sizes;
        previewResolutionList(type, sizes);
        fillSizes(ui.previewModeComboBox, sizes, record.Resolution);
        // The same map is reused, so it is emptied to keep preview sizes out of the capture list.
        sizes.clear();
        snapResolutionList(type, sizes);
        fillSizes(ui.captureModeComboBox, sizes, record.CaptureResolution);

        ui.sceneComboBox->clear();
        for (const Scene& scene : kScenes) ui.sceneComboBox->addItem(tr(scene.text), scene.code);
        selectData(ui.sceneComboBox, cooled::intOf(record, cooled::kSceneMode));
        ui.depthComboBox->clear();
        ui.depthComboBox->addItem(tr("8 bit"), 10);
        ui.depthComboBox->addItem(tr("16 bit"), 20);
        selectData(ui.depthComboBox, cooled::intOf(record, cooled::kColorDepth));

        ui.coolingGroupBox->setChecked(cooled::boolOf(record, cooled::kCooling));
        ui.temperatureDoubleSpinBox->setValue(cooled::doubleOf(record, cooled::kTemperature));
        // Speed codes run from 10 for super to 30 for normal. Any other value leaves all three
        // unchecked, and collectSettings then keeps the stored speed.
        checkOnly({{ui.superFSRadioButton, record.FrameSpeed == 10},
                   {ui.highFSRadioButton, record.FrameSpeed == 20},
                   {ui.normalFSRadioButton, record.FrameSpeed == 30}});
        ui.frameSpeedGroupBox->setVisible(isDisplayReadoutSpeed(type));

        ui.usmSharpenGroupBox->setChecked(record.UsmSharpen);
        ui.usmRadiusDoubleSpinBox->setValue(record.UsmRadius);
        ui.usmRadiusHorizontalSlider->setValue(static_cast<int>(record.UsmRadius * 100));
        ui.usmAmountDoubleSpinBox->setValue(record.UsmAmount);
        ui.usmAmountHorizontalSlider->setValue(static_cast<int>(record.UsmAmount * 100));
        ui.usmThresholdSpinBox->setValue(record.UsmThreshold);
        ui.usmThresholdHorizontalSlider->setValue(record.UsmThreshold);
        ui.denoiseGroupBox->setChecked(record.isDenoise);
        selectData(ui.denoiseMethodComboBox, record.DenoiseMethod);
        ui.cameraSharpenGroupBox->setChecked(cooled::boolOf(record, cooled::kIsCameraSharpen));
        const double sharpness = cooled::doubleOf(record, cooled::kCameraSharpness);
        ui.sharpnessDoubleSpinBox->setValue(sharpness);
        ui.sharpnessSlider->setValue(static_cast<int>(sharpness * 10));
        ui.cameraDenoiseGroupBox->setChecked(cooled::boolOf(record, cooled::kIsCameraDenoise));

        ui.grayStrechGroupBox->setChecked(cooled::boolOf(record, cooled::kIsGrayStrech));
        setStretchRange(stretchTop(bits), record);

        // Without a camera this size still gives the clip controls a usable range.
        int width = 1024, height = 768;
        // The size comes from the combo box rather than the record, because fillSizes may have
        // fallen back to the first entry; the list must therefore be filled by now.
        if (device->currentCameraData() != nullptr)
            getResolution(type, ui.previewModeComboBox->currentData().toInt(), width, height);
        ui.clipGroupBox->setChecked(record.Clip);
        // Ranges first, so that the region below is clamped to this frame and not to the previous
        // one. The minimum of 1 rules out an empty clip.
        setClipRanges(width, height, 1);
        // A profile that never held a clip region clips to the whole frame.
        showClipRegion(record.ROI.isEmpty() ? QRect(0, 0, width, height) : record.ROI);

        ui.verticalFlipCheckBox->setChecked(record.Vertical);
        ui.horizontalFlipCheckBox->setChecked(record.Horizontal);
        ui.digitalZoomDoubleSpinBox->setValue(record.DigitalZoom);
        ui.digitalZoomSlider->setValue(static_cast<int>(record.DigitalZoom * 10));

        checkOnly({{ui.highSnapSpeedRadioButton, record.IsFastSnap}, {ui.normalSnapSpeedRadioButton, !record.IsFastSnap}});
        setSnapSpeedControls(record.IsFastSnap);
    }
    // The profile holds exactly what the controls show, a clamped value included.
    if (store != nullptr) {
        // Starting from the stored record keeps what collectSettings does not write, such as the
        // name and B2RGBMode.
        CameraSettings current = store->currentSettings();
        collectSettings(current);
        store->setSettings(current);
    }
}

// Overwrites only the fields that have a control here, so callers pass a complete record, normally
// a copy of the current profile. Each value must be read in the scale loadSettings wrote it in.
void NarvoDeviceWidget::collectSettings(CameraSettings& record) const
{
    const NarvoDeviceForm& ui = *form;
    QVariantMap& extra = record.extraValues;
    const int bits = ui.imageBitsComboBox->currentData().toInt();
    extra[cooled::kImageBits] = bits;
    // Each bit depth keeps its own file type, so going from 8 to 16 bits and back does not lose
    // the 8-bit choice.
    if (bits == 10) record.ImageType = ui.imageTypeComboBox->currentText();
    if (bits == 20) extra[cooled::kImageType16] = ui.imageTypeComboBox->currentText();
    record.Resolution = ui.previewModeComboBox->currentData().toInt();
    record.CaptureResolution = ui.captureModeComboBox->currentData().toInt();
    extra[cooled::kSceneMode] = ui.sceneComboBox->currentData().toInt();
    extra[cooled::kColorDepth] = ui.depthComboBox->currentData().toInt();
    record.DenoiseMethod = ui.denoiseMethodComboBox->currentData().toInt();
    record.Clip = ui.clipGroupBox->isChecked();
    record.ROI = QRect(ui.clipLeftHorizontalSlider->value(), ui.clipTopHorizontalSlider->value(),
                       ui.clipWidthHorizontalSlider->value(), ui.clipHeightHorizontalSlider->value());
    record.Vertical = ui.verticalFlipCheckBox->isChecked();
    record.Horizontal = ui.horizontalFlipCheckBox->isChecked();
    record.DigitalZoom = ui.digitalZoomDoubleSpinBox->value();
    // The integer sliders already hold hundredths, so these five values need no conversion.
    record.RedGain = ui.redSlider->value();
    record.BlueGain = ui.blueSlider->value();
    record.Gamma = ui.gammaSlider->value();
    record.Contrast = ui.contrastSlider->value();
    record.Saturation = ui.saturationSlider->value();
    record.AeState = ui.aeCheckBox->isChecked();
    extra[cooled::kIsLongExposure] = ui.longExposureCheckBox->isChecked();
    // Read from the spin box because the slider would cut the time to tenths.
    record.ExposureTime = ui.etDoubleSpinBox->value();
    record.AeTarget = ui.aeTargetSlider->value();
    record.AnalogGain = ui.agSlider->value();
    extra[cooled::kCooling] = ui.coolingGroupBox->isChecked();
    extra[cooled::kTemperature] = ui.temperatureDoubleSpinBox->value();
    // There is no final else: with no button checked the record keeps the speed it came with.
    if (ui.highFSRadioButton->isChecked())
        record.FrameSpeed = 20;
    else if (ui.normalFSRadioButton->isChecked())
        record.FrameSpeed = 30;
    else if (ui.superFSRadioButton->isChecked())
        record.FrameSpeed = 10;
    record.UsmSharpen = ui.usmSharpenGroupBox->isChecked();
    record.UsmRadius = ui.usmRadiusDoubleSpinBox->value();
    record.UsmAmount = ui.usmAmountDoubleSpinBox->value();
    record.UsmThreshold = ui.usmThresholdSpinBox->value();
    record.isDenoise = ui.denoiseGroupBox->isChecked();
    extra[cooled::kIsCameraSharpen] = ui.cameraSharpenGroupBox->isChecked();
    extra[cooled::kCameraSharpness] = ui.sharpnessDoubleSpinBox->value();
    extra[cooled::kIsCameraDenoise] = ui.cameraDenoiseGroupBox->isChecked();
    extra[cooled::kIsGrayStrech] = ui.grayStrechGroupBox->isChecked();
    extra[cooled::kGrayStrechMinValue] = fractionOf(ui.grayStrechingMinSlider);
    extra[cooled::kGrayStrechMaxValue] = fractionOf(ui.grayStrechingMaxSlider);
    record.IsFastSnap = ui.highSnapSpeedRadioButton->isChecked();
}

// Reads, updates and writes back the current profile, and does nothing before a store exists. Code
// that changes controls with their signals blocked calls this itself, as the refresh methods do.
void NarvoDeviceWidget::saveCurrentSettings()
{
    if (store == nullptr) return;
    CameraSettings record = store->currentSettings();
    collectSettings(record);
    store->setSettings(record);
}

// Sends only what the camera library handles here; clip, flips, gamma, digital zoom, USM and the
// denoise method are not passed on by this method.
void NarvoDeviceWidget::applySettings(const CameraSettings& record)
{
    const qCamHandle handle = device->currentCameraDevice();
    const int type = device->currentCameraType();
    int width = 0, height = 0, binX = 1, binY = 1;
    getPreviewResolution(type, record.Resolution, width, height, binX, binY);
    // A resolution key that yields no size leaves the camera's present mode alone.
    if (width != 0 && height != 0) {
        // Cameras with readout modes take the key itself as the mode number; the others need the
        // binning and the size that the key stands for.
        if (usesReadoutModes(type)) {
            qCamSetMode(handle, static_cast<uint8_t>(record.Resolution));
        } else {
            qCamSetBinning(handle, static_cast<uint8_t>(binX), static_cast<uint8_t>(binY));
            qCamSetResolution(handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        }
    }
    qCamSetScene(handle, static_cast<uint8_t>(cooled::intOf(record, cooled::kSceneMode)));
    // A stored 125 becomes the gain 1.25 and then the library's own factor; refreshWhiteBalance
    // converts the opposite way with channelGainOf.
    qCamSetWhiteBalanceParams(handle, libraryFactorOf(record.RedGain / 100.0),
                              libraryFactorOf(record.BlueGain / 100.0));
    qCamSetContrast(handle, record.Contrast / 100.0);
    qCamSetSaturation(handle, record.Saturation / 100.0);
    qCamSetAutoExposure(handle, record.AeState ? 1 : 0);
    // Under automatic exposure only the target is sent; the stored time and gain are for manual
    // exposure.
    if (record.AeState) {
        qCamSetAeCompensation(handle, record.AeTarget);
    } else {
        qCamSetExposure(handle, record.ExposureTime);
        qCamSetGain(handle, static_cast<uint8_t>(record.AnalogGain));
    }
    qCamSetDepth(handle, static_cast<uint8_t>(cooled::intOf(record, cooled::kColorDepth)));
    if (cooled::boolOf(record, cooled::kCooling)) {
        qCamBeginCooling(handle);
        qCamSetTargetTemperature(handle, cooled::doubleOf(record, cooled::kTemperature));
    } else {
        qCamStopCooling(handle);
    }
    const double sharpness = cooled::doubleOf(record, cooled::kCameraSharpness);
    // A sharpness of 0 is not sent, so the camera keeps the value it had.
    if (sharpness != 0.0) qCamSetSharpness(handle, sharpness);
    qCamSetThermalNoiseRmv(handle, cooled::boolOf(record, cooled::kIsCameraDenoise) ? 1 : 0);
    // The test is the one that shows or hides the speed buttons in loadSettings: a camera without
    // them gets 10 whatever the profile says.
    qCamSetReadoutSpeed(handle, static_cast<uint8_t>(isDisplayReadoutSpeed(type) ? record.FrameSpeed : 10));
}

// Rebuilds the list without blocking signals itself, so a caller that must not trigger
// onImageTypeChanged has to silence the combo box first. A code other than 10 or 20 leaves the
// list empty.
void NarvoDeviceWidget::fillImageTypes(int bits, const CameraSettings& record)
{
    QComboBox* types = form->imageTypeComboBox;
    types->clear();
    if (bits == 10) {
        // Only the formats the image writer can produce: a snapshot in any other would fail.
        const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
        for (const char* type : kEightBitTypes)
            if (writable.contains(QByteArray(type))) types->addItem(QString::fromLatin1(type));
        // findText gives -1 for a type that is not offered, and max turns that into the first
        // entry.
        types->setCurrentIndex(std::max(0, types->findText(record.ImageType)));
    } else if (bits == 20) {
        types->addItems(cooled::kDeepImageTypes);
        types->setCurrentIndex(std::max(0, types->findText(cooled::textOf(record, cooled::kImageType16))));
    }
}

// The maximum is set before the values so that a 16-bit limit has room. The stored fractions are
// scaled to it: 0.2 gives 51 with a top of 255.
void NarvoDeviceWidget::setStretchRange(int top, const CameraSettings& record)
{
    NarvoDeviceForm& ui = *form;
    ui.grayStrechingMinSlider->setMaximum(top);
    ui.grayStrechingMaxSlider->setMaximum(top);
    ui.grayStrechingMinSlider->setValue(static_cast<int>(top * cooled::doubleOf(record, cooled::kGrayStrechMinValue)));
    ui.grayStrechingMaxSlider->setValue(static_cast<int>(cooled::doubleOf(record, cooled::kGrayStrechMaxValue) * top));
}

// The slider's range is in tenths, so a maximum of 1000 becomes 10000 there. Narrowing a range
// also pulls the present value down to the new maximum.
void NarvoDeviceWidget::setExposureRange(bool longExposure)
{
    const double maximum = getMaxExposureTime(device->currentCameraType(), longExposure);
    form->etSlider->setRange(0, static_cast<int>(maximum * 10));
    form->etDoubleSpinBox->setRange(0, maximum);
}

// The two groups are exclusive: time and gain can be edited in manual mode, the target in
// automatic mode.
void NarvoDeviceWidget::enableExposureControls(bool automatic)
{
    NarvoDeviceForm& ui = *form;
    for (QWidget* manual : std::initializer_list<QWidget*>{ui.etDoubleSpinBox, ui.etSlider, ui.agSpinBox, ui.agSlider})
        manual->setEnabled(!automatic);
    ui.aeTargetSlider->setEnabled(automatic);
    ui.aeTargetSpinBox->setEnabled(automatic);
}

// Slider and spin box of a pair get the same range, as link needs. The signals are silenced
// because a narrower range can change a value and would report a half-updated region.
void NarvoDeviceWidget::setClipRanges(int width, int height, int minimumSize)
{
    NarvoDeviceForm& ui = *form;
    const Silence silence(ui.clipRegionControls());
    ui.clipLeftHorizontalSlider->setRange(0, width);
    ui.clipLeftSpinBox->setRange(0, width);
    ui.clipTopHorizontalSlider->setRange(0, height);
    ui.clipTopSpinBox->setRange(0, height);
    ui.clipWidthHorizontalSlider->setRange(minimumSize, width);
    ui.clipWidthSpinBox->setRange(minimumSize, width);
    ui.clipHeightHorizontalSlider->setRange(minimumSize, height);
    ui.clipHeightSpinBox->setRange(minimumSize, height);
}

// Only shows the region: values are clamped to the ranges set earlier, and with the signals
// silenced nothing is stored, so a caller such as onSelectClipRect saves afterwards.
void NarvoDeviceWidget::showClipRegion(const QRect& region)
{
    NarvoDeviceForm& ui = *form;
    const Silence silence(ui.clipRegionControls());
    ui.clipLeftHorizontalSlider->setValue(region.left());
    ui.clipLeftSpinBox->setValue(region.left());
    ui.clipTopHorizontalSlider->setValue(region.top());
    ui.clipTopSpinBox->setValue(region.top());
    ui.clipWidthHorizontalSlider->setValue(region.width());
    ui.clipWidthSpinBox->setValue(region.width());
    ui.clipHeightHorizontalSlider->setValue(region.height());
    ui.clipHeightSpinBox->setValue(region.height());
}

// Disabled combo boxes keep their selection, so collectSettings still stores the bit depth and
// capture size while fast snapshots are on.
void NarvoDeviceWidget::setSnapSpeedControls(bool fast)
{
    NarvoDeviceForm& ui = *form;
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui.imageBitsComboBox, ui.imageBitsLabel, ui.captureModeLabel, ui.captureModeComboBox})
        control->setEnabled(!fast);
}

// Shows the time the camera has chosen, and only in automatic mode, so a time set by hand is not
// overwritten.
void NarvoDeviceWidget::refreshExposure()
{
    NarvoDeviceForm& ui = *form;
    if (!ui.aeCheckBox->isChecked()) return;
    const double exposure = qCamGetExposure(device->currentCameraDevice());
    {
        // Blocked so that the measured time is not handled as if the user had entered it.
        const QSignalBlocker slider(ui.etSlider);
        const QSignalBlocker spin(ui.etDoubleSpinBox);
        ui.etSlider->setValue(static_cast<int>(exposure * 10));
        ui.etDoubleSpinBox->setValue(exposure);
    }
    saveCurrentSettings();
}

void NarvoDeviceWidget::refreshCoolerStatus()
{
    NarvoDeviceForm& ui = *form;
    double temperature = 0;
    uint8_t power = 0;
    // With cooling off the camera is not asked at all; if the query fails, the last readings stay
    // on display.
    if (!ui.coolingGroupBox->isChecked() ||
        !qCamGetCoolerStatus(device->currentCameraDevice(), &temperature, &power))
        return;
    ui.currentStateEdit->setText(QString::number(temperature, 'g', 6));
    // The uint8_t is promoted to int here, so the power appears as digits and not as a character.
    ui.currentPowerEdit->setText(QString::number(power));
}

void NarvoDeviceWidget::refreshWhiteBalance()
{
    NarvoDeviceForm& ui = *form;
    // Starting values of 1 stand in for the factors if the call writes nothing.
    double redFactor = 1, blueFactor = 1;
    qCamGetWhiteBalanceParams(device->currentCameraDevice(), &redFactor, &blueFactor);
    const double red = channelGainOf(redFactor), blue = channelGainOf(blueFactor);
    {
        // All four controls are silenced so that showing the camera's gains does not run the red
        // and blue slots; the pairs are therefore filled by hand, 1.25 as 125 on the slider.
        const Silence silence({ui.redSlider, ui.redSpinBox, ui.blueSlider, ui.blueSpinBox});
        ui.redSlider->setValue(static_cast<int>(red * 100));
        ui.redSpinBox->setValue(red);
        ui.blueSlider->setValue(static_cast<int>(blue * 100));
        ui.blueSpinBox->setValue(blue);
    }
    // The blocked signals saved nothing, so the new gains reach the profile here, read from the
    // sliders in hundredths.
    saveCurrentSettings();
}

}  // namespace CameraDevice
