#pragma once

#include <QMutex>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Base/CameraDeviceInterface.h>
#include <platform/capture/CaptureDevice.h>

#include "CameraSettings.h"

namespace CameraDevice {

class CaptureGraph;
class CameraSettingsManager;
class DShowSettingWidget;

// The stream-capture device: every video-input device of the capture layer (web cameras,
// capture cards, microscope cameras that present themselves as standard video devices)
// as a camera, listed as "<friendly name>_<n>". Opening one builds its capture graph;
// frames arrive on the device's streaming thread, are counted, post-processed with the
// current profile and handed to the host with updateFrame. One profile file per camera.
class StreamCameraDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)

public:
    StreamCameraDevice();
    ~StreamCameraDevice() override;

    QString deviceType() override;
    QStringList scanDevice() override;
    void cameraSetting(const QString& name, const QWidget* parent) override;
    void cameraResolution(const QString& name, const QWidget* parent) override;
    bool startCapture(const QString& name, QWidget* widget) override;
    // Releases every camera of the plug-in, whatever the name.
    bool stopCapture(const QString& name) override;
    bool startRecord(const QString& name, const QString& path, double fps) override;
    bool stopRecord(const QString& name) override;
    bool isOpen(const QString& name) override;
    bool isRecord(const QString& name) override;
    QWidget* cameraSettingsWidget() override;
    bool snapPhoto(const QString& path) override;
    double fps(const QString& name) override;
    long frames(const QString& name) override;
    QString imageType() override;
    QString cameraName() override;

    // A copy of the store's current profile; stores a profile under its own name.
    CameraSettings currentSettings() const;
    void setSettings(const CameraSettings& profile);

    // Called by a capture graph's frame callback for every sample (streaming thread): makes
    // the frame image of it, counts it against the current camera, post-processes it and
    // emits it. Frames of a graph other than the current camera's are made and dropped.
    void handleSample(CaptureGraph* graph, const std::uint8_t* sample, int stride, QImage& image);

private:
    void enumerateDevices();
    int setupCamera(const QString& name, CaptureGraph* graph);
    void releaseAllCameras();
    void removeCamera(const QString& name);
    int showFilterPropertyPages(CaptureGraph* graph, const QWidget* owner);
    void replaceSettingsPanel();

    // The camera list is changed on the GUI thread under `mutex`; the GUI thread reads it
    // without the lock.
    std::map<QString, std::unique_ptr<CaptureGraph>> cameras;
    QString currentName;
    CaptureGraph* currentCamera = nullptr;
    QPointer<DShowSettingWidget> settingsPanel;
    std::vector<QPointer<DShowSettingWidget>> earlierPanels;
    std::unique_ptr<CameraSettingsManager> settingsStore;
    platform::capture::PropertyFrameHandler previousPageHandler;
    mutable QMutex mutex;  // guards cameras, currentName, currentCamera and every graph's counters
};

}  // namespace CameraDevice

// Writes "WDM Camera" and its terminator into a buffer of at least 11 wide characters.
extern "C" __attribute__((visibility("default"))) void DeviceType(wchar_t* buffer);
