#pragma once

#include <Controls/TaskPanel.h>

#include <QPointF>
#include <memory>

#include "CameraSettings.h"

namespace CameraDevice {

class NarvoDevice;
class CameraSettingsManager;
struct NarvoDeviceForm;

// The settings panel of the cooled cameras: profiles, preview and capture sizes,
// exposure, colour, enhancement, clip and flip, frame speed and cooling. It owns the
// profile store, shows a profile in its controls, sends one to the current camera, and
// copies its controls back into the current profile after every change.
class NarvoDeviceWidget : public Controls::TaskPanel {
    Q_OBJECT
public:
    explicit NarvoDeviceWidget(NarvoDevice* device, QWidget* parent = nullptr);
    ~NarvoDeviceWidget() override;

    // Opens the store on "Device/<settings type>-Settings.ini" (the first time it creates it).
    void setDeviceType(const QString& settingsType);
    CameraSettingsManager* settingsManager() const;

    void loadSettings(const CameraSettings& record);
    void collectSettings(CameraSettings& record) const;
    void saveCurrentSettings();
    void applySettings(const CameraSettings& record);

    // The 500 ms refresh of what the camera changes by itself.
    void refreshExposure();
    void refreshCoolerStatus();
    void refreshWhiteBalance();

protected slots:
    void onStopCamera(bool checked);
    void onRestartCamera(bool checked);
    void onCameraSettingsChanged(int index);
    void onAddSettings();
    void onRemoveSettings();
    void onDefaultSettings();
    void onImageBitsChanged(int index);
    void onImageTypeChanged(int index);
    void onPreviewMode(int index);
    void onCaptureMode(int index);
    void onSceneChanged(int index);
    void onColorDepthChanged(int index);
    void onDemosaicMethodChanged(int index);
    void onEtDoubleSpinChanged(double value);
    void onEtSliderChanged(int value);
    void onGainChanged(int value);
    void onAutoExposure(bool on);
    void onLongExposure(bool on);
    void onAutoWhiteBalance();
    void onCompensationChanged(int value);
    void onRedDoubleSpinBoxChanged(double value);
    void onBlueDoubleSpinBoxChanged(double value);
    void onGammaDoubleSpinBoxChanged(double value);
    void onSaturationSpinBoxChanged(double value);
    void onContrastSpinBoxChanged(double value);
    void onRedSliderChanged(int value);
    void onBlueSliderChanged(int value);
    void onGammaSliderChanged(int value);
    void onSaturationSliderChanged(int value);
    void onContrastSliderChanged(int value);
    void onPseudoColor(bool on);
    void onPseudoRedChanged(int value);
    void onPseudoGreenChanged(int value);
    void onPseudoBlueChanged(int value);
    void onSnapDenoiseChecked(bool on);
    void onSnapSharpnessChecked(bool on);
    void onSharpnessSliderChanged(int value);
    void onSharpnessDoubleSpinBoxChanged(double value);
    void onDenoiseChecked(bool on);
    void onDenoiseMethodChanged(int index);
    void onUsmSharpenCheckBoxChanged(bool on);
    void onUsmRadiusDoubleSpinBoxChanged(double value);
    void onUsmAmountDoubleSpinBoxChanged(double value);
    void onUsmRadiusSliderChanged(int value);
    void onUsmAmountSliderChanged(int value);
    void onUsmThresholdSliderChanged(int value);
    void onGrayStrechGroupBoxChanged(bool on);
    void onGrayStrechMinChanged(int value);
    void onGrayStrechMaxChanged(int value);
    void onSetCooling(bool on);
    void onTemperatureDoubleSpinBoxChanged(double value);
    void onSetClip(bool on);
    void onLeftClipChanged(int value);
    void onTopClipChanged(int value);
    void onRightClipChanged(int value);
    void onBottomClipChanged(int value);
    void onResetClip();
    void onSelectClipRect();
    void onFlip();
    void onDigitalZoomDoubleSpinBoxChanged(double value);
    void onDigitalZoomSliderChanged(int value);
    void onManualWhiteBalance();
    void onNormalSpeed(bool on);
    void onHighSpeed(bool on);
    void onSupperSpeed(bool on);
    void onNormalSnapSpeed();
    void onHighSnapSpeed();

private:
    void connectForm();
    void fillImageTypes(int bits, const CameraSettings& record);
    void setStretchRange(int top, const CameraSettings& record);
    void setExposureRange(bool longExposure);
    void enableExposureControls(bool automatic);
    // The ranges and the values of the clip region's sliders and spin boxes (frame pixels),
    // set without their signals.
    void setClipRanges(int width, int height, int minimumSize);
    void showClipRegion(const QRect& region);
    void setSnapSpeedControls(bool fast);
    void restartWithSpeed(int speed);
    void sendWhiteBalanceFactors();
    // Maps a point of the image shown (clipped and mirrored) back onto the camera's frame.
    QPointF framePoint(const QPointF& shown) const;

    NarvoDevice* const device;
    std::unique_ptr<NarvoDeviceForm> form;
    CameraSettingsManager* store = nullptr;  // owned by the panel (its child)
};

}  // namespace CameraDevice
