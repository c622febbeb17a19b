/*
 * Carries a settings record to the camera library, to the panel's controls and back again, and
 * follows the exposure the camera picks by itself. The kit pipeline decides the path: when it
 * processes the frames, the colour values are not sent to the library and the colour controls get
 * other ranges. Two units are converted on the way: exposure is milliseconds in the record and
 * rows in the library, and the region's y counts from opposite edges in record and controls. The
 * signals of the controls are blocked while they are filled, so that showing a profile does not
 * store or send it again.
 */
#include <QSignalBlocker>
#include <iterator>
#include <vector>

#include <Controls/SpinBoxSlider.h>

#include "CameraSettingWidget.h"
#include "CameraSettingWidgetPrivate.h"
#include "CameraSettingsManager.h"
#include "Form2010.h"
#include "LibraryCalls.h"

namespace CameraDevice {

namespace {

// Working ranges of the colour controls while the kit pipeline processes the frames:
// hundredths of the kit's factors.
struct ColourRange {
    QSpinBox* spinBox;
    QSlider* slider;
    // Both controls of a pair get the same limits, since they show one value. Gamma's 50 to 1000
    // stands for factors from 0.5 to 10.
    int minimum;
    int maximum;
};

// A value that no item carries gives index -1 and clears the selection. readSelection then skips
// the list, so the stored value survives being shown and read back.
void selectByData(QComboBox* list, int data)
{
    list->setCurrentIndex(list->findData(data));
}

// A list without a current item (a stored value that no item carries, such as the
// region-of-interest resolution) leaves the value as it is.
void readSelection(const QComboBox* list, int& value)
{
    if (list->currentIndex() >= 0)
        value = list->currentData().toInt();
}

// The maximum exposure in rows at the current resolution and speed.
int maxExposureRows(const KorrinDevice& device)
{
    // The caller gets 1050 when the library call writes nothing.
    std::uint16_t rows = 1050;
    callLibrary<Usb2::CameraGetUInt16Fn>(device, "CameraGetMaxExposureTime", &rows);
    return rows;
}

// The exposure time and the auto exposure target are enabled in turn, never both. In kit mode the
// gain controls are not touched, so auto exposure does not lock them.
void setAutoExposureControls(Ui::CameraSettingWidget& ui, bool autoExposure, bool kitMode)
{
    if (!kitMode) {
        ui.agScrollBar->setEnabled(!autoExposure);
        ui.agSpinBox->setEnabled(!autoExposure);
    }
    ui.etScrollBar->setEnabled(!autoExposure);
    ui.etDoubleSpinBox->setEnabled(!autoExposure);
    ui.aeTargetScrollBar->setEnabled(autoExposure);
    ui.aeTargetSpinBox->setEnabled(autoExposure);
}

}  // namespace

// Sends the record without changing it or the controls. The frame speed goes first, so that the
// row time asked for further down is read with the new speed already sent.
void CameraSettingWidget::applyToCamera(const CameraSettings& record)
{
    const KorrinDevice& device = *d->device;
    setValue(device, "CameraSetFrameSpeed", record.FrameSpeed);
    if (d->device->kitPipeline()) {
        // The device object's software auto exposure works instead of the library's.
        setValue(device, "CameraSetAeState", 0);
    } else {
        callLibrary<Usb2::CameraSetGainFn>(device, "CameraSetGain", asWord(record.RedGain),
                                           asWord(record.GreenGain), asWord(record.BlueGain));
        // A white balance the library's stored parameters ask for on the first frame would
        // replace the profile's gains.
        if (libraryWhiteBalancePending(device))
            setValue(device, "CameraSetAWBState", 0);
        setValue(device, "CameraSetGamma", asByte(record.Gamma));
        setValue(device, "CameraSetContrast", asByte(record.Contrast));
        setValue(device, "CameraSetColorEnhancement", record.ColorEnhancementEnable ? 1 : 0);
        setValue(device, "CameraSetSaturation", asByte(record.Saturation));
        setValue(device, "CameraSetAeState", record.AeState ? 1 : 0);
        setValue(device, "CameraSetAeTarget", asByte(record.AeTarget));
    }
    // Without a row time the exposure cannot be converted; the camera keeps its own.
    if (const std::uint32_t rowMicroseconds = rowTime(device))
        setValue(device, "CameraSetExposureTime", exposureRows(record.ExposureTime, rowMicroseconds));
    setValue(device, "CameraSetAnalogGain", asWord(record.AnalogGain));
    setValue(device, "CameraSetMonochrome", record.Monochrome ? 1 : 0);
    // The first number picks the axis: 0 is the horizontal flip, 1 the vertical one, as in onHFlip
    // and onVFlip.
    callLibrary<Usb2::CameraSetMirrorFn>(device, "CameraSetMirror", 0, record.Horizontal ? 1 : 0);
    callLibrary<Usb2::CameraSetMirrorFn>(device, "CameraSetMirror", 1, record.Vertical ? 1 : 0);
    setValue(device, "CameraSetLightFrquency", record.LightFrquency);
    setValue(device, "CameraSetB2RGBMode", record.B2RGBMode);
}

// Shows the record in the panel and sends nothing to the camera. Ranges are set before values
// throughout, because Qt clamps a value to the range in force when it is set.
void CameraSettingWidget::writeToControls(const CameraSettings& record)
{
    Ui::CameraSettingWidget& ui = d->ui;
    const bool kitMode = d->device->kitPipeline();
    const KorrinDevice& device = *d->device;

    // A control filled below but left out of this list would emit its change signal. A slot
    // connected to it would then store a half-filled panel into the current profile, so add new
    // controls here too.
    QObject* const controls[] = {
        ui.imageTypeComboBox, ui.redSpinBox, ui.redScrollBar, ui.greenSpinBox, ui.greenScrollBar,
        ui.blueSpinBox, ui.blueScrollBar, ui.brightnessSpinBox, ui.brightnessScrollBar,
        ui.gammaSpinBox, ui.gammaScrollBar, ui.contrastSpinBox, ui.contrastScrollBar,
        ui.saturationSpinBox, ui.saturationScrollBar, ui.aeChkBox, ui.aeTargetSpinBox,
        ui.aeTargetScrollBar, ui.agSpinBox, ui.agScrollBar, ui.etScrollBar, ui.etDoubleSpinBox,
        ui.normalFSRadioButton, ui.highFSRadioButton, ui.superFSRadioButton, ui.lf50RadioButton,
        ui.lf60RadioButton, ui.awbMethodComboBox, ui.demosaicMethodComboBox,
        ui.monochromeCheckBox, ui.hFlipCheckBox, ui.vFlipCheckBox, ui.previewComboBox,
        ui.captureComboBox, ui.xSpinBoxSlider, ui.ySpinBoxSlider, ui.wSpinBoxSlider,
        ui.hSpinBoxSlider, ui.configCombo, ui.usmSharpenGroupBox, ui.usmRadiusDoubleSpinBox,
        ui.usmRadiusHorizontalSlider, ui.usmAmountDoubleSpinBox, ui.usmAmountHorizontalSlider,
        ui.usmThresholdSpinBox, ui.usmThresholdHorizontalSlider, ui.denoiseGroupBox,
        ui.denoiseMethodComboBox, ui.lensDistortGroupBox, ui.lensBrightenDoubleSpinBox,
        ui.lensBrightenHorizontalSlider, ui.lensParam1DoubleSpinBox, ui.lensParam1HorizontalSlider,
        ui.lensParam2DoubleSpinBox, ui.lensParam2HorizontalSlider};
    // The blockers last until the method returns, which also covers the call to
    // showLibraryForm2010 at the end. Their destruction gives each control its former signal state
    // back.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(std::size(controls));
    for (QObject* control : controls)
        blockers.emplace_back(control);

    // A type the list does not hold gives -1 and leaves the combo box without a selection.
    ui.imageTypeComboBox->setCurrentIndex(
        ui.imageTypeComboBox->findText(record.ImageType, Qt::MatchExactly | Qt::MatchCaseSensitive));

    const ColourRange colours[] = {
        {ui.redSpinBox, ui.redScrollBar, 0, 1000},       {ui.greenSpinBox, ui.greenScrollBar, 0, 1000},
        {ui.blueSpinBox, ui.blueScrollBar, 0, 1000},     {ui.brightnessSpinBox, ui.brightnessScrollBar, -100, 100},
        {ui.gammaSpinBox, ui.gammaScrollBar, 50, 1000},  {ui.contrastSpinBox, ui.contrastScrollBar, 0, 200},
        {ui.saturationSpinBox, ui.saturationScrollBar, 0, 200}};
    // This has to come before the values are set: a gain of 800 put into a spin box that still
    // ends at 255 would be cut to 255. Outside kit mode the ranges stay as they are.
    if (kitMode) {
        for (const ColourRange& c : colours) {
            c.spinBox->setRange(c.minimum, c.maximum);
            c.slider->setRange(c.minimum, c.maximum);
        }
    }
    // The order must match the colours array above, since the loop pairs the two by index. A new
    // colour value needs an entry in both arrays and a higher loop limit.
    const int colourValues[] = {record.RedGain, record.GreenGain, record.BlueGain, record.Brightness,
                                record.Gamma,   record.Contrast,  record.Saturation};
    for (int i = 0; i < 7; ++i) {
        colours[i].spinBox->setValue(colourValues[i]);
        colours[i].slider->setValue(colourValues[i]);
    }

    ui.aeChkBox->setChecked(record.AeState);
    // onAutoExposure does not run while the check box is blocked, so the dependent controls are
    // enabled or disabled here directly.
    setAutoExposureControls(ui, record.AeState, kitMode);
    ui.aeTargetSpinBox->setValue(record.AeTarget);
    ui.aeTargetScrollBar->setValue(record.AeTarget);
    ui.agSpinBox->setValue(record.AnalogGain);
    ui.agScrollBar->setValue(record.AnalogGain);

    const int maxRows = maxExposureRows(device);
    // The slider counts rows and starts at 1, the shortest exposure it can show.
    ui.etScrollBar->setRange(1, maxRows);
    if (const std::uint32_t rowMicroseconds = rowTime(device)) {
        // The lower limit is the time of one row: with a row time of 50 microseconds it is 50 /
        // 1000.0 = 0.05 ms. The divisor is a floating-point number because whole-number division
        // would give 0.
        ui.etDoubleSpinBox->setRange(rowMicroseconds / 1000.0,
                                     exposureMilliseconds(maxRows, rowMicroseconds));
        ui.etScrollBar->setValue(exposureRows(record.ExposureTime, rowMicroseconds));
    } else if (ui.etDoubleSpinBox->maximum() < record.ExposureTime) {
        // No row time: keep the rows shown and let the time show unclipped.
        ui.etDoubleSpinBox->setMaximum(record.ExposureTime);
    }
    // Set after the range, so that a long exposure is not cut to the limits of the profile or
    // speed shown before.
    ui.etDoubleSpinBox->setValue(record.ExposureTime);

    const bool superSpeed = device.model().hasSuperSpeed;
    ui.superFSRadioButton->setEnabled(superSpeed);
    // Any other case shows the normal speed, including a stored 2 on a model without super speed.
    if (record.FrameSpeed == 1)
        ui.highFSRadioButton->setChecked(true);
    else if (record.FrameSpeed == 2 && superSpeed)
        ui.superFSRadioButton->setChecked(true);
    else
        ui.normalFSRadioButton->setChecked(true);
    // The value 1 selects 60 Hz and any other value 50 Hz. For a 2010 model this step leaves both
    // buttons alone.
    if (!device.model().is2010())
        (record.LightFrquency == 1 ? ui.lf60RadioButton : ui.lf50RadioButton)->setChecked(true);

    selectByData(ui.awbMethodComboBox, record.AwbMethod);
    // The white balance method is of use in kit mode only, so its list and group are hidden
    // otherwise. The selection above is made even so, which lets readFromControls read the stored
    // method back.
    if (!kitMode) {
        ui.awbMethodComboBox->hide();
        ui.awbMethodGroupBox->hide();
    }
    selectByData(ui.demosaicMethodComboBox, record.B2RGBMode);
    ui.monochromeCheckBox->setChecked(record.Monochrome);
    ui.hFlipCheckBox->setChecked(record.Horizontal);
    ui.vFlipCheckBox->setChecked(record.Vertical);
    selectByData(ui.previewComboBox, record.Resolution);
    selectByData(ui.captureComboBox, record.CaptureResolution);

    // The region of interest index has no size of its own; the full frame bounds it.
    int width = 0;
    int height = 0;
    // The second call is made only when the stored resolution has no size. Index 0 then gives the
    // limits for the four region sliders.
    if (device.resolutionSize(record.Resolution, width, height) || device.resolutionSize(0, width, height)) {
        ui.xSpinBoxSlider->setRange(0, width);
        ui.wSpinBoxSlider->setRange(0, width);
        ui.ySpinBoxSlider->setRange(0, height);
        ui.hSpinBoxSlider->setRange(0, height);
    }
    // The controls count y from the top, the profile from the bottom.
    ui.xSpinBoxSlider->setValue(record.ROI.x());
    // With a height of 1200, a region with y 100 and height 400 shows at 1200 - 100 - 400 = 700.
    // readFromControls reverses this: 1200 - 400 - 700 = 100.
    ui.ySpinBoxSlider->setValue(height - record.ROI.y() - record.ROI.height());
    ui.wSpinBoxSlider->setValue(record.ROI.width());
    ui.hSpinBoxSlider->setValue(record.ROI.height());
    ui.roiGroupBox->hide();

    // The name comes from the manager's current profile and not from the record, so the list shows
    // the profile in force whatever record is passed.
    ui.configCombo->setCurrentIndex(ui.configCombo->findText(
        d->settingsManager->currentSettings().name, Qt::MatchExactly | Qt::MatchCaseSensitive));

    ui.usmSharpenGroupBox->setChecked(record.UsmSharpen);
    ui.usmRadiusDoubleSpinBox->setValue(record.UsmRadius);
    // The radius and amount sliders count hundredths: a radius of 1.5 puts the slider at 150. The
    // threshold is a whole number and goes to both of its controls unscaled.
    ui.usmRadiusHorizontalSlider->setValue(static_cast<int>(record.UsmRadius * 100));
    ui.usmAmountDoubleSpinBox->setValue(record.UsmAmount);
    ui.usmAmountHorizontalSlider->setValue(static_cast<int>(record.UsmAmount * 100));
    ui.usmThresholdSpinBox->setValue(record.UsmThreshold);
    ui.usmThresholdHorizontalSlider->setValue(record.UsmThreshold);

    ui.denoiseGroupBox->setChecked(record.isDenoise);
    selectByData(ui.denoiseMethodComboBox, record.DenoiseMethod);

    ui.lensDistortGroupBox->setChecked(record.LensDistort);
    const std::pair<QDoubleSpinBox*, QSlider*> lens[] = {
        {ui.lensBrightenDoubleSpinBox, ui.lensBrightenHorizontalSlider},
        {ui.lensParam1DoubleSpinBox, ui.lensParam1HorizontalSlider},
        {ui.lensParam2DoubleSpinBox, ui.lensParam2HorizontalSlider}};
    // The order must match the lens pairs above, because the loop joins the two arrays by index.
    const double lensValues[] = {record.LensDistortBrighten, record.LensDistortParam1,
                                 record.LensDistortParam2};
    for (int i = 0; i < 3; ++i) {
        lens[i].first->setValue(lensValues[i]);
        lens[i].second->setValue(static_cast<int>(lensValues[i] * 100));
    }
    // Runs last, so what it sets for a 2010 model stands over the general values set above.
    if (device.model().is2010())
        showLibraryForm2010(ui, device, kitMode);
}

// Overwrites the record passed in, which must already hold the stored values: a field whose
// control gives no answer keeps what it had. With the camera closed, the image type is the one
// field taken.
void CameraSettingWidget::readFromControls(CameraSettings& record)
{
    Ui::CameraSettingWidget& ui = d->ui;
    record.ImageType = ui.imageTypeComboBox->currentText();
    if (!d->device->isOpen(d->device->cameraName()))
        return;
    // Copied after the image type is read and before anything else changes, so that
    // keepUnreadValues2010 can compare old and new values at the end.
    const CameraSettings before = record;

    record.RedGain = ui.redScrollBar->value();
    record.GreenGain = ui.greenScrollBar->value();
    record.BlueGain = ui.blueScrollBar->value();
    record.Brightness = ui.brightnessScrollBar->value();
    record.Gamma = ui.gammaScrollBar->value();
    record.Contrast = ui.contrastScrollBar->value();
    record.Saturation = ui.saturationScrollBar->value();
    record.AeState = ui.aeChkBox->isChecked();
    record.AeTarget = ui.aeTargetScrollBar->value();
    // Taken from the spin box because the record keeps milliseconds; the slider beside it counts
    // rows.
    record.ExposureTime = ui.etDoubleSpinBox->value();
    record.AnalogGain = ui.agScrollBar->value();

    // If no button applies, the stored speed stays. Super speed counts only on a model that has
    // it.
    if (ui.highFSRadioButton->isChecked())
        record.FrameSpeed = 1;
    else if (ui.normalFSRadioButton->isChecked())
        record.FrameSpeed = 0;
    else if (ui.superFSRadioButton->isChecked() && d->device->model().hasSuperSpeed)
        record.FrameSpeed = 2;

    record.Monochrome = ui.monochromeCheckBox->isChecked();
    record.Horizontal = ui.hFlipCheckBox->isChecked();
    record.Vertical = ui.vFlipCheckBox->isChecked();
    if (ui.lf50RadioButton->isChecked())
        record.LightFrquency = 0;
    else if (ui.lf60RadioButton->isChecked())
        record.LightFrquency = 1;

    readSelection(ui.awbMethodComboBox, record.AwbMethod);
    readSelection(ui.demosaicMethodComboBox, record.B2RGBMode);
    readSelection(ui.previewComboBox, record.Resolution);
    readSelection(ui.captureComboBox, record.CaptureResolution);

    const int h = ui.hSpinBoxSlider->value();
    // The maximum of the y slider serves as the frame height. It must therefore have been set for
    // the current resolution, as writeToControls and onPreviewResolutionChanged do.
    record.ROI = QRect(ui.xSpinBoxSlider->value(),
                       ui.ySpinBoxSlider->maximum() - h - ui.ySpinBoxSlider->value(),
                       ui.wSpinBoxSlider->value(), h);

    record.UsmSharpen = ui.usmSharpenGroupBox->isChecked();
    record.UsmRadius = ui.usmRadiusDoubleSpinBox->value();
    record.UsmAmount = ui.usmAmountDoubleSpinBox->value();
    record.UsmThreshold = ui.usmThresholdSpinBox->value();
    record.isDenoise = ui.denoiseGroupBox->isChecked();
    readSelection(ui.denoiseMethodComboBox, record.DenoiseMethod);
    record.LensDistort = ui.lensDistortGroupBox->isChecked();
    record.LensDistortBrighten = ui.lensBrightenDoubleSpinBox->value();
    record.LensDistortParam1 = ui.lensParam1DoubleSpinBox->value();
    record.LensDistortParam2 = ui.lensParam2DoubleSpinBox->value();
    if (d->device->model().is2010())
        keepUnreadValues2010(*d->device, before, record, d->device->kitPipeline());
}

// Brings the gain and exposure that auto exposure has reached into the panel and the current
// profile. With auto exposure off the controls hold the user's own values, so nothing is read.
void CameraSettingWidget::updateExposure()
{
    Ui::CameraSettingWidget& ui = d->ui;
    if (!ui.aeChkBox->isChecked())
        return;
    const KorrinDevice& device = *d->device;
    std::uint16_t gain = 0;
    callLibrary<Usb2::CameraGetUInt16Fn>(device, "CameraGetAnalogGain", &gain);
    if (!d->device->kitPipeline()) {
        // Without the blockers the new value would run onAgSpinChanged and be sent straight back
        // to the camera. In kit mode the gain controls stay under the user's hand and are not
        // overwritten.
        const QSignalBlocker sliderBlocker(ui.agScrollBar);
        const QSignalBlocker spinBlocker(ui.agSpinBox);
        ui.agScrollBar->setValue(gain);
        ui.agSpinBox->setValue(gain);
    }
    const std::uint32_t rowMicroseconds = rowTime(device);
    int rows = 0;
    callLibrary<Usb2::CameraGetIntFn>(device, "CameraGetExposureTime", &rows);
    // Rows cannot be shown as a time without a row time, so slider and spin box both keep their
    // values and stay in step.
    if (rowMicroseconds) {
        const QSignalBlocker sliderBlocker(ui.etScrollBar);
        const QSignalBlocker spinBlocker(ui.etDoubleSpinBox);
        ui.etScrollBar->setValue(rows);
        ui.etDoubleSpinBox->setValue(exposureMilliseconds(rows, rowMicroseconds));
    }
    updateCurrentSettings();
}

}  // namespace CameraDevice
