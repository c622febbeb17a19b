#pragma once

#include <QElapsedTimer>
#include <QFunctionPointer>
#include <QImage>
#include <QLibrary>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <Base/CameraDeviceInterface.h>

#include "Usb2Model.h"

namespace platform {
class Event;
}

namespace CameraDevice {

class CameraSettingWidget;
class CameraSettingsManager;
struct CameraSettings;
class MessageWindow;

// The device object's record of one listed camera.
struct CameraRecord {
    QString name;
    int index = 0;
    bool open = false;
    int frames = 0;
    QElapsedTimer clock;
    QList<qint64> stamps;  // arrival times (clock milliseconds), oldest first, at most 15
};

// The USB2 camera device: binds its model's camera library by name, lists and opens the
// cameras, turns every frame into an RGB888 image for the host and snaps stills. One
// object per plug-in library; the settings panel it owns keeps the profile store.
class KorrinDevice : public Base::CameraDeviceInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Ovik.Base.CameraDeviceInterface/2012.0")
    Q_INTERFACES(Base::CameraDeviceInterface)

public:
    KorrinDevice();
    ~KorrinDevice() override;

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

    virtual QSize cameraSize(const QString& name);
    virtual const unsigned char* cameraFrame(const QString& name);
    virtual bool readFrame(const QString& name, QImage& image);
    virtual bool writeFrame(const QString& name, const QImage& image);

    // The camera model this plug-in was built for.
    const Usb2Model& model() const { return cameraModel; }
    // The kit pipeline or the library's, as the host's switch stood when the device was
    // made: the panel, its profiles and the frames follow it until the next start.
    bool kitPipeline() const { return kitMode; }

    // Writes width and height of a listed resolution index and returns true; leaves both
    // untouched and returns false for any other index (the region of interest included).
    bool resolutionSize(int index, int& width, int& height) const;

    // The bound library function of that name, or null when the library lacks it.
    QFunctionPointer cameraLibraryFunction(const QString& name) const;
    template <typename Function>
    Function libraryFunction(const char* name) const
    {
        return reinterpret_cast<Function>(cameraLibraryFunction(QString::fromLatin1(name)));
    }

    // One-shot white balance on the kit path: mode 0 the whole frame, 1 the white point
    // (image coordinates as shown in the live view). The next frame measures it; waits at
    // most timeoutMs on the GUI thread. False when no camera streams, the point lies outside
    // the frame or no frame answered; the gains (kit factors, red, green, blue) are then
    // left unchanged.
    bool runWhiteBalance(int mode, QPoint whitePoint, std::array<float, 3>& gains,
                         int timeoutMs = 3000);
    // A region of the live view's picture, a frame of that size, as a region of the frame
    // the white balance is measured on, which lacks the picture's mirrors (shownMirrors).
    QRect measuredRegion(const QRect& shown, QSize frame) const;

    // Asks for zoomFit() after the next library-path frame (a new region of interest).
    void requestZoomFit();

    // Runs work that waits on the camera off the GUI thread while the GUI keeps turning
    // (ResponsiveWait.h). What the event loop runs meanwhile cannot re-enter the device:
    // opening, closing, rescanning, snapping and white balance are refused (false, with a
    // log line), the panel's timer skips its turns and a deleteLater waits for the end.
    int waitResponsively(const std::function<int()>& work);
    bool waitingOnCamera() const { return responsiveWaits > 0; }

    // The library's frame callback; reaches the device through the plug-in's one instance.
    static int frameCallback(unsigned char* raw);
    // The same for the 2010 form, called once before (stage 0) and once after (stage 1)
    // the library's own pipeline.
    static int stagedFrameCallback(unsigned char* frame, int stage);

protected:
    bool event(QEvent* event) override;

private slots:
    void onUpdateMiscTimer();

private:
    // True, with a log line, while a responsive wait runs.
    bool refusedWhileWaiting(const char* call) const;
    // KorrinDevice.cpp
    void bindCameraLibrary();
    QStringList librarySearchFolders() const;
    bool currentProfile(CameraSettings& profile) const;
    bool openCamera(const CameraRecord& record, const CameraSettings& profile);
    // keepGuiTurning: the GUI thread runs its events (not user input) while it waits.
    bool closeCamera(const QString& name, bool keepGuiTurning);
    // FrameCallback.cpp (library callback thread). The pixel work runs without the mutex,
    // which is taken only to exchange state, so the GUI thread never waits for a frame.
    struct WhiteBalancePass {
        bool active = false;
        quint64 serial = 0;
        int mode = 0;
        int pointX = 0;
        int pointY = 0;
    };
    int handleFrame(unsigned char* raw);
    bool convertWithKit(unsigned char* raw, int width, int height, const CameraSettings& profile, int bayerCode);
    bool convertWithLibrary(unsigned char* raw, int width, int height);
    QImage finishFrame(QImage& frame, const CameraSettings& profile, bool kitPath);
    Qt::Orientations shownMirrors(const CameraSettings& profile) const;
    void publishFrame(const QImage& display, bool kitPath);
    void runAutoExposure(int meanLuminance, int target);
    WhiteBalancePass pendingWhiteBalance();
    void answerWhiteBalance(const WhiteBalancePass& pass, const std::array<float, 3>& gains);
    // Device2010.cpp: the 2010 form of the library interface.
    QStringList scanOneCamera();
    bool openCamera2010(int resolution, bool liveFrames);
    void resumeStream2010();
    int handleStagedFrame(unsigned char* frame, int stage);
    bool convertStageZero(unsigned char* frame, int width, int height, const CameraSettings& profile);
    bool captureFile2010(const QString& base, int typeFlags, const CameraSettings& profile);
    void closeRecordAfterLostStream();
    int kitBayerCode(int modelCode) const;
    // Snapshot.cpp (GUI thread)
    bool writeSnapshot(const QString& path, const QString& capturedFile, bool rawTarget,
                       const CameraSettings& profile);
    QSize capturedSize(int resolution) const;
    QImage developKitSnapshot(const QByteArray& raw, QSize size, const CameraSettings& profile);

    const Usb2Model& cameraModel;
    const bool kitMode;
    QPointer<CameraSettingWidget> settingWidget;
    // The panel's profile store, kept here as well so the frame callback never reaches it
    // through a panel the host may have destroyed; it has a lock of its own.
    std::shared_ptr<CameraSettingsManager> settingsStore;
    QLibrary* cameraLibrary = nullptr;  // child of the device object
    QMap<QString, QFunctionPointer> cameraLibraryFunctions;
    std::unique_ptr<MessageWindow> hiddenWindow;
    int userDefMsg = 0;

    QMutex mutex;  // guards currentCameraName, displayFrame, frameSize, cameraRecords' frame
                   // state, the white-balance exchange and zoomFitPending
    QString currentCameraName;
    QMap<QString, CameraRecord> cameraRecords;
    QTimer miscTimer;
    QImage frameImage;  // the library callback thread's own
    std::vector<std::uint8_t> stageMosaic;  // the same: a 2010 raw frame at the output size
    QImage displayFrame;
    QSize frameSize;    // of the last frame handed to the host

    bool wbRequest = false;
    quint64 wbSerial = 0;  // counts requests, so an answer is never taken for a later one
    int wbMode = 0;
    int wbPointX = 0;
    int wbPointY = 0;
    std::array<float, 3> wbGains{1.0F, 1.0F, 1.0F};
    // Manual reset; exists exactly while a camera is open. Shared with a white balance that
    // waits for it.
    std::shared_ptr<platform::Event> wbEvent;
    bool zoomFitPending = false;

    int responsiveWaits = 0;  // GUI thread only
    bool deleteAfterWait = false;
};

}  // namespace CameraDevice
