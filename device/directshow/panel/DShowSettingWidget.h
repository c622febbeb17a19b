#pragma once

#include <QImage>
#include <memory>

#include "SettingsPanel.h"

namespace CameraDevice {

class StreamCameraDevice;
struct CameraSettings;
class DShowSettingWidgetPrivate;

// The stream camera's settings panel: stop and restart, the host's snap, record and
// camera-setting commands, the snapshot file type, and the post-processing of the current
// profile (unsharp mask, noise reduction, lens brightness correction). Every change goes
// into the current profile in memory at once.
class DShowSettingWidget : public SettingsPanel {
    Q_OBJECT
public:
    DShowSettingWidget(StreamCameraDevice* device, QWidget* parent = nullptr);
    ~DShowSettingWidget() override;

    void loadSettings(const CameraSettings& profile);
    void collectSettings(CameraSettings& profile) const;

private slots:
    void onStopCamera(bool checked);
    void updateHistogramWidget(const QImage& image);
    void saveCurrentSettings();

private:
    void connectControls();
    void storeControls() override;

    std::unique_ptr<DShowSettingWidgetPrivate> d;
};

}  // namespace CameraDevice
