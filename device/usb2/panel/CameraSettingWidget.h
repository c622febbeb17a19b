#pragma once

#include <Controls/TaskPanel.h>

#include <QImage>
#include <QPointF>
#include <array>
#include <memory>

#include "CameraSettings.h"

namespace CameraDevice {

class KorrinDevice;
class CameraSettingsManager;
class CameraSettingWidgetPrivate;

// The settings panel of a USB2 camera: profiles, resolutions and region of interest,
// exposure, colour and white balance, sharpening, noise reduction, lens correction, frame
// speed, light frequency, flips and monochrome. It reaches the camera library only through
// the device object's table of bound functions. Kit mode (the host's kit switch on) keeps
// the colour values as hundredths of the kit's factors and a profile file of its own; the
// switch is read once at construction for the lists and the file, and at every operation
// otherwise.
class CameraSettingWidget : public Controls::TaskPanel {
    Q_OBJECT
public:
    explicit CameraSettingWidget(KorrinDevice* device, QWidget* parent = nullptr);
    ~CameraSettingWidget() override;

    // Sends a profile to the camera through the library's setters.
    void applyToCamera(const CameraSettings& record);
    // Shows a profile in the controls without calling any slot or library function.
    void writeToControls(const CameraSettings& record);
    // Fills a record from the controls; while no camera is open only ImageType is read.
    void readFromControls(CameraSettings& record);
    // Copies the controls into the current profile.
    void updateCurrentSettings();
    void updateHistogramWidget(const QImage& frame);
    // Refreshes exposure and gain from the camera while auto exposure is on.
    void updateExposure();
    // The profile store. The device object may keep it beyond the panel's life.
    std::shared_ptr<CameraSettingsManager> settingsManager() const;

    // Point callback of region picking: moves the second corner of the rectangle shown.
    static void measureRectCallback(const QPointF& point, void* context);

protected slots:
    void onImageTypeChanged(int index);
    void onAutoExposure(bool on);
    void onAWB();
    void onManualWB();
    void onDefault();
    void onColorDefault();
    void onAddSettings();
    void onRemoveSettings();
    void onConfigChanged(int index);
    void onAwbMethodChanged(int index);
    void onDemosaicMethodChanged(int index);
    void onRedSpinChanged(int value);
    void onGreenSpinChanged(int value);
    void onBlueSpinChanged(int value);
    void onBrightnessSliderChanged(int value);
    void onGammaSpinChanged(int value);
    void onContrastSpinChanged(int value);
    void onSaturationSpinChanged(int value);
    void onAeTargetSpinChanged(int value);
    void onAgSpinChanged(int value);
    void onEtScrollBarChanged(int rows);
    void onEtDoubleSpinChanged(double milliseconds);
    void onNormal(bool checked);
    void onHigh(bool checked);
    void onSuper(bool checked);
    void on50Hz(bool checked);
    void on60Hz(bool checked);
    void onVFlip(bool checked);
    void onHFlip(bool checked);
    void onMonochrome(bool checked);
    void onPreviewResolutionChanged(int index);
    void onCaptureResolutionChanged(int index);
    void onROIChanged(int value);
    void onManualROI();
    void onResetROI();
    void onStopCamera(bool checked);
    void onDenoiseChecked(bool checked);
    void onDenoiseMethodChanged(int index);
    void onUsmSharpenCheckBoxChanged(bool checked);
    void onUsmThresholdSliderChanged(int value);
    void onLensDistortCheckBoxChanged(bool checked);
    void onUsmRadiusDoubleSpinBoxChanged(double value);
    void onUsmAmountDoubleSpinBoxChanged(double value);
    void onLensBrightenDoubleSpinBoxChanged(double value);
    void onLensParam1DoubleSpinBoxChanged(double value);
    void onLensParam2DoubleSpinBoxChanged(double value);
    void onUsmRadiusSliderChanged(int value);
    void onUsmAmountSliderChanged(int value);
    void onLensBrightenSliderChanged(int value);
    void onLensParam1SliderChanged(int value);
    void onLensParam2SliderChanged(int value);
    void onLine(bool checked);
    void onHamilton(bool checked);
    void onLaroche(bool checked);
    void onApply();
    void onMultiSnap();
    void onTestTimer();

private:
    // Shows white-balance gains in the colour controls and stores them.
    void showGains(const std::array<int, 3>& gains);
    // Sets the region controls to the rectangle picked in the region shown.
    void setPickedRegion(const QPointF& first, const QPointF& second);

    std::unique_ptr<CameraSettingWidgetPrivate> d;
};

}  // namespace CameraDevice
