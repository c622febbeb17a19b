#pragma once

#include <QImage>
#include <memory>

#include <Controls/TaskPanel.h>

namespace CameraDevice {

class StreamCameraDevice;
struct CameraSettings;
class DShowSettingWidgetPrivate;

// The stream camera's settings panel: stop and restart, the host's snap, record and
// camera-setting commands, the snapshot file type, and the post-processing of the current
// profile (unsharp mask, noise reduction, lens brightness correction). Every change goes
// into the current profile in memory at once.
class DShowSettingWidget : public Controls::TaskPanel {
    Q_OBJECT
public:
    DShowSettingWidget(StreamCameraDevice* device, QWidget* parent = nullptr);
    ~DShowSettingWidget() override;

    void loadSettings(const CameraSettings& profile);
    void collectSettings(CameraSettings& profile) const;

private slots:
    void onStopCamera(bool checked);
    void onRestartCamera(bool checked);
    void updateHistogramWidget(const QImage& image);
    void saveCurrentSettings();
    void onImageTypeChanged(int index);
    void onDenoiseChecked(bool checked);
    void onDenoiseMethodChanged(int index);
    void onUsmSharpenCheckBoxChanged(bool checked);
    void onUsmRadiusDoubleSpinBoxChanged(double value);
    void onUsmAmountDoubleSpinBoxChanged(double value);
    void onUsmRadiusSliderChanged(int value);
    void onUsmAmountSliderChanged(int value);
    void onUsmThresholdSliderChanged(int value);
    void onLensDistortCheckBoxChanged(bool checked);
    void onLensBrightenDoubleSpinBoxChanged(double value);
    void onLensBrightenSliderChanged(int value);
    void onLensParam1DoubleSpinBoxChanged(double value);
    void onLensParam1SliderChanged(int value);
    void onLensParam2DoubleSpinBoxChanged(double value);
    void onLensParam2SliderChanged(int value);

private:
    void connectControls();
    void setDefaultActions();

    std::unique_ptr<DShowSettingWidgetPrivate> d;
};

}  // namespace CameraDevice
