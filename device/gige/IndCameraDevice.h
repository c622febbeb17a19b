#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

#include <Base/CameraDeviceInterface.h>

struct YR_FrameInfo;

namespace CameraDevice {

class IndCameraDeviceWidget;

// The GigE camera device: lists one camera per network adapter through the GigE camera
// library, opens each once, turns every frame the library delivers into an image for the
// host (8-bit indexed grey or RGB888) and takes snapshots. Its settings panel keeps the
// profiles and applies them.
class IndCameraDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)

public:
    // One listed camera.
    struct CameraData {
        QString name;
        int deviceIndex = 0;
        bool libraryOpened = false;  // YR_OpenDevice succeeded
        bool opened = false;         // opened and prepared for capture
        bool capturing = false;
        int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
        int frameCount = 0;
        QImage frameImage;
        QVector<QRgb> greyTable;
        // The frame buffer of YR_GetFrameBuffer, passed back on the next call.
        uint8_t* libraryBuffer = nullptr;
    };

    IndCameraDevice();
    ~IndCameraDevice() override;

    QString deviceType() override;
    QStringList scanDevice() override;
    void cameraSetting(const QString& name, const QWidget* parent) override;
    void cameraResolution(const QString& name, const QWidget* parent) override;
    bool startCapture(const QString& name, QWidget* widget) override;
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

    virtual bool readFrame(const QString& name, QImage& image);
    virtual bool writeFrame(const QString& name, const QImage& image);
    virtual QSize cameraSize(const QString& name);
    virtual const unsigned char* cameraFrame(const QString& name);

    // For the panel.
    void previewResolutionList(const QString& name, QMap<int, QSize>& list);
    void getResolution(const QString& name, int index, int& width, int& height);
    CameraData* currentCameraData();
    int currentDeviceIndex();
    QString currentCameraName();
    // Sets the window the current camera's record holds.
    void setCurrentWindow(int x, int y, int width, int height);

    // The library's frame callback; reaches the device through its one instance.
    static void frameCallback(YR_FrameInfo* frame);
    // The work of the callback: 1 when the frame's camera is capturing, -1 otherwise.
    int handleFrame(const YR_FrameInfo& frame);

private:
    CameraData* record(const QString& name);
    bool openCamera(CameraData& camera);
    bool takeFrame(CameraData& camera, int deviceIndex, QImage& image);

    QPointer<IndCameraDeviceWidget> panel;
    QMap<QString, CameraData*> cameras;  // owned; changed on the GUI thread under frameMutex
    QString currentCamera;
    int currentIndex = 0;
    QMutex frameMutex;  // guards cameras' frame state, currentCamera and currentIndex for the callback
};

}  // namespace CameraDevice
