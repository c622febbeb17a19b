#pragma once

#include <Controls/TaskPanel.h>

#include <QPointF>
#include <memory>

#include "CameraSettings.h"

namespace CameraDevice {

class FastlinkDevice;
class CameraSettingsManager;
class CameraSettingWidgetPrivate;

// The settings panel of a USB3 camera: every control change goes at once to the current
// camera through the camera library and into the current profile; choosing, adding,
// removing or resetting a profile reloads the controls and the camera. The profile store
// is created at the first successful open and lives as the panel's child.
class CameraSettingWidget : public Controls::TaskPanel {
    Q_OBJECT
public:
    explicit CameraSettingWidget(FastlinkDevice* device, QWidget* parent = nullptr);
    ~CameraSettingWidget() override;

    // Null until the first successful open.
    CameraSettingsManager* settingsManager() const;

    // Creates the store (or moves it to another file) and refreshes a never-written
    // current profile from the camera.
    void setSettingsName(const QString& storeName);
    // Shows a profile, the profile list and the camera's ranges and resolutions in the
    // controls; reaches the camera only to read its capabilities.
    void loadSettings(const CameraSettings& profile);
    // Sends a profile to the camera in one fixed order, ending with a restart of the stream
    // at its resolutions; answers the restart's result.
    int applySettings(const CameraSettings& profile);
    // Returns the camera to its own defaults and reads them into the profile.
    void readCameraDefaults(CameraSettings& profile);
    // The image type, and while the camera is open every camera value, from the controls.
    void collectSettings(CameraSettings& profile);
    void saveCurrentSettings();
    // While automatic exposure is on: shows the camera's exposure and analog gain and
    // keeps them in the profile.
    void refreshExposure();
    // While automatic white balance is on: shows the camera's colour gains and keeps them in
    // the profile.
    void refreshWhiteBalance();

    // Point callback of rectangle picking: the rectangle follows the pointer with the corner
    // that the context names.
    static void measureRectCallback(const QPointF& point, void* context);

protected slots:
    void onImageTypeChanged(int index);
    void onAutoExposure(bool on);
    void onAutoWB(bool on);
    void onOneShotWB();
    void onManualWB();
    void onDefault();
    void onColorDefault();
    void onAddSettings();
    void onRemoveSettings();
    void onRedDoubleSpinBoxChanged(double value);
    void onGreenDoubleSpinBoxChanged(double value);
    void onBlueDoubleSpinBoxChanged(double value);
    void onRedSliderChanged(int value);
    void onGreenSliderChanged(int value);
    void onBlueSliderChanged(int value);
    void onGammaSpinChanged(int value);
    void onContrastSpinChanged(int value);
    void onSaturationSpinChanged(int value);
    void onAeTargetSpinChanged(int value);
    void onAgDoubleSpinChanged(double value);
    void onAgScrollBarChanged(int value);
    void onEtDoubleSpinChanged(double milliseconds);
    void onEtScrollBarChanged(int value);
    void onSharpnessChecked(bool on);
    void onSharpnessValueChanged(int value);
    void onDenoiseChecked(bool on);
    void onDenoiseValueChanged(int value);
    void onNormal(bool checked);
    void onHigh(bool checked);
    void onSuper(bool checked);
    void on50Hz(bool checked);
    void on60Hz(bool checked);
    void onVFlip(bool on);
    void onHFlip(bool on);
    void onMonochrome(bool on);
    void onConfigChanged(int index);
    void onPreviewResolutionChanged(int index);
    void onCaptureResolutionChanged(int index);
    void onStopCamera(bool stop);

private:
    int cameraId() const;
    void setColourGainsFromSpinBoxes();
    void enableExposureControls(bool automatic);
    // Shows the camera's exposure and analog gain and keeps them in the profile.
    void showCameraExposure();
    // Shows the camera's colour gains and keeps them in the profile.
    void showCameraGains();
    void enableWhiteBalanceButtons(bool automatic);

    std::unique_ptr<CameraSettingWidgetPrivate> d;
};

}  // namespace CameraDevice
