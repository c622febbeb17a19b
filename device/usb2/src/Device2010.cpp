// The device object on the 2010 form of the camera library (the Zath and Ombr plug-ins):
// one camera, a four-argument CameraInit, a frame callback called before and after the
// library's own pipeline, and the snapshot forms of the two libraries.

#include "KorrinDevice.h"

#include <QFile>
#include <QMutexLocker>

#include <Base/DeviceType.h>
#include <platform/Event.h>

#include "CameraLibrary2010.h"
#include "CameraSettings.h"
#include "Frame2010.h"
#include "FrameMath.h"
#include "MessageWindow.h"

namespace CameraDevice {

namespace {

// Handed to CameraInit while the Zath camera captures a still: the frames it processes
// meanwhile are not shown.
int ignoreFrame(unsigned char*, int)
{
    return 1;
}

}  // namespace

// The library cannot count its cameras: one is listed, whether or not it is attached.
QStringList KorrinDevice::scanOneCamera()
{
    QMutexLocker lock(&mutex);
    cameraRecords.clear();
    CameraRecord record;
    record.name = QStringLiteral("%1-0").arg(deviceType());
    cameraRecords.insert(record.name, record);
    return cameraRecords.keys();
}

// liveFrames false opens the camera for a still, without showing what it streams.
bool KorrinDevice::openCamera2010(int resolution, bool liveFrames)
{
    auto init = libraryFunction<Usb2::CameraInit2010Fn>("CameraInit");
    if (!init)
        return false;
    void* window = hiddenWindow->handle();
    const Usb2::StagedFrameCallback callback = liveFrames ? &KorrinDevice::stagedFrameCallback : &ignoreFrame;
    if (init(callback, resolution, window, window) == 1)
        return true;
    if (auto unInit = libraryFunction<Usb2::CameraVoidFn>("CameraUnInit"))
        unInit();
    return false;
}

// Starts the stream. The library takes its own auto exposure's state only while it
// streams, so the state is sent once more now: off in kit mode, where the device's
// software auto exposure works instead, else the profile's.
void KorrinDevice::resumeStream2010()
{
    if (auto play = libraryFunction<Usb2::CameraVoidFn>("CameraPlay"))
        play();
    CameraSettings profile;
    if (!currentProfile(profile))
        return;
    if (auto setAeState = libraryFunction<Usb2::CameraSetIntFn>("CameraSetAeState"))
        setAeState(!kitPipeline() && profile.AeState ? 1 : 0);
}

// Kit mode takes the raw frame before the library's pipeline, library mode its image after
// it; the other stage of each frame is not shown.
int KorrinDevice::handleStagedFrame(unsigned char* frame, int stage)
{
    const bool kitPath = kitPipeline();
    if (stage != (kitPath ? Usb2::kRawStage : Usb2::kImageStage))
        return 1;
    int width = 0;
    int height = 0;
    if (auto getSize = libraryFunction<Usb2::CameraGetImageSizeFn>("CameraGetImageSize"))
        getSize(&width, &height);
    const QSize largest = cameraModel.largestFrame();
    if (width <= 0 || height <= 0 || width > largest.width() || height > largest.height())
        return 1;
    CameraSettings profile;
    if (!currentProfile(profile))
        return 1;
    if (kitPath) {
        if (convertStageZero(frame, width, height, profile))
            publishFrame(finishFrame(frameImage, profile, true), true);
        return 1;
    }
    copyLibraryRgb(frame, width, height, frameImage);
    // The Zath library's image stage holds its rows in readout order, before its own vertical
    // flip: the profile's flip is applied here, and finishing turns the frame over once more,
    // so it shows as the library shows it. The Ombr library flips before this stage.
    if (cameraModel.form == LibraryForm::Zath2010 && profile.Vertical)
        frameImage = std::move(frameImage).mirrored(false, true);
    publishFrame(finishFrame(frameImage, profile, false), false);
    return 1;
}

// The raw stage holds whole sensor rows at the mode's height, one byte a sample or two at
// high bit depth; the kit gets them binned to the mode's width in 8 bits.
bool KorrinDevice::convertStageZero(unsigned char* frame, int width, int height, const CameraSettings& profile)
{
    int dataWide = 0;
    if (auto getDataWide = libraryFunction<Usb2::CameraGetIntFn>("CameraGetDataWide"))
        getDataWide(&dataWide);
    if (!stageZeroMosaic(frame, cameraModel.stageZeroWidth, height, dataWide == 1, width, stageMosaic))
        return false;
    return convertWithKit(stageMosaic.data(), width, height, profile, kitBayerCode(cameraModel.liveBayerCode));
}

// The Zath camera's mosaic follows its frame speed; the other models keep theirs.
int KorrinDevice::kitBayerCode(int modelCode) const
{
    if (cameraModel.form != LibraryForm::Zath2010)
        return modelCode;
    auto getSpeed = libraryFunction<Usb2::CameraGetByteFn>("CameraGetFrameSpeed");
    std::uint8_t speed = 0;
    if (!getSpeed || getSpeed(&speed) != 1)
        return modelCode;
    return zathBayerCode(speed);
}

// The Zath library captures in the mode it was opened with: the camera is opened at the
// capture resolution for the still and then as it was before, streaming again only when
// it streamed. The Ombr library captures while it streams.
bool KorrinDevice::captureFile2010(const QString& base, int typeFlags, const CameraSettings& profile)
{
    const QByteArray path = QFile::encodeName(base);
    if (cameraModel.form == LibraryForm::Ombr2010) {
        auto capture = libraryFunction<Usb2::CameraCaptureFileOmbrFn>("CameraCaptureFile");
        return capture(path.constData(), typeFlags) == 1;
    }
    auto capture = libraryFunction<Usb2::CameraCaptureFileZathFn>("CameraCaptureFile");
    const auto call = [this](const char* name) {
        if (auto function = libraryFunction<Usb2::CameraVoidFn>(name))
            function();
    };
    const bool streaming = isOpen(cameraName());
    call("CameraStop");
    call("CameraUnInit");
    int result = 0;
    if (openCamera2010(profile.CaptureResolution, false)) {
        call("CameraPlay");
        result = capture(path.constData(), typeFlags, Usb2::kCaptureJpegQuality);
        call("CameraStop");
        call("CameraUnInit");
    }
    if (streaming) {
        if (openCamera2010(profile.Resolution, true))
            resumeStream2010();
        else
            closeRecordAfterLostStream();
    }
    return result == 1;
}

// The camera could not be opened again after a still: its record is closed, so that the
// host can close and open it as usual.
void KorrinDevice::closeRecordAfterLostStream()
{
    miscTimer.stop();
    QMutexLocker lock(&mutex);
    wbEvent.reset();
    auto record = cameraRecords.find(currentCameraName);
    if (record == cameraRecords.end())
        return;
    record->open = false;
    record->frames = 0;
    record->stamps.clear();
}

}  // namespace CameraDevice
