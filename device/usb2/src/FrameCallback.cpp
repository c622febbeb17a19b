#include "KorrinDevice.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstdint>

#include <Base/Log.h>
#include <platform/Event.h>
#include <zel/finishing.h>

#include "AutoExposure.h"
#include "CameraLibrary.h"
#include "CameraSettings.h"
#include "Denoise.h"
#include "Frame2010.h"
#include "FrameMath.h"
#include "KitParameters.h"

namespace CameraDevice {

namespace {

// The longest exposure assumed when the library does not say.
constexpr std::uint16_t kDefaultMaxExposureRows = 1050;

}  // namespace

int KorrinDevice::handleFrame(unsigned char* raw)
{
    int width = 0;
    int height = 0;
    if (auto getSize = libraryFunction<Usb2::CameraGetImageSizeFn>("CameraGetImageSize"))
        getSize(&width, &height);
    // The library's frame never exceeds the sensor's full frame; anything else is not a frame.
    const QSize fullFrame = cameraModel.resolutions.value(0);
    if (width <= 0 || height <= 0 || width > fullFrame.width() || height > fullFrame.height())
        return 1;
    CameraSettings profile;
    if (!currentProfile(profile))
        return 1;
    const bool kitPath = kitPipeline();
    const bool converted = kitPath ? convertWithKit(raw, width, height, profile, cameraModel.liveBayerCode)
                                   : convertWithLibrary(raw, width, height);
    if (converted)
        publishFrame(finishFrame(frameImage, profile, kitPath), kitPath);
    return 1;
}

bool KorrinDevice::convertWithKit(unsigned char* raw, int width, int height, const CameraSettings& profile,
                                  int bayerCode)
{
    // The previous frame may still be shown by the host: take a fresh image rather than have
    // bits() copy a frame that the pipeline overwrites anyway.
    if (frameImage.size() != QSize(width, height) || frameImage.format() != QImage::Format_RGB888 ||
        !frameImage.isDetached())
        frameImage = QImage(width, height, QImage::Format_RGB888);
    zel::CameraPipelineParameters parameters = kitParameters(profile, bayerCode);
    WhiteBalancePass whiteBalance = pendingWhiteBalance();
    if (whiteBalance.active && whiteBalance.mode == 1 && !QRect(0, 0, width, height).contains(whiteBalance.pointX, whiteBalance.pointY))
        whiteBalance.active = false;
    if (whiteBalance.active)
        requestKitWhiteBalance(parameters, whiteBalance.mode, profile.AwbMethod, whiteBalance.pointX, whiteBalance.pointY);
    if (zel::CameraPipelineProcess(parameters, raw, frameImage.bits(), width, height, nullptr) != zel::ReturnSuccess)
        return false;
    if (whiteBalance.active)
        answerWhiteBalance(whiteBalance, {parameters.redGain, parameters.greenGain, parameters.blueGain});
    if (profile.AeState)
        runAutoExposure(parameters.meanLuminance, profile.AeTarget);
    return true;
}

bool KorrinDevice::convertWithLibrary(unsigned char* raw, int width, int height)
{
    auto isp = libraryFunction<Usb2::CameraISPFn>("CameraISP");
    const unsigned char* bgr = isp ? isp(raw) : nullptr;
    if (!bgr)
        return false;
    copyLibraryRgb(bgr, width, height, frameImage);
    return true;
}

QImage KorrinDevice::finishFrame(QImage& frame, const CameraSettings& profile, bool kitPath)
{
    if (profile.isDenoise)
        reduceNoise(frame, profile.DenoiseMethod);
    if (kitPath) {
        // Sharpening and lens correction were part of the kit pipeline.
        const Qt::Orientations mirrors = shownMirrors(profile);
        return mirrors ? frame.mirrored(mirrors & Qt::Horizontal, mirrors & Qt::Vertical) : frame;
    }
    if (profile.UsmSharpen) {
        zel::UnsharpMask(frame.bits(), frame.width(), frame.height(), 3, zel::PixelFormatRGB,
                         static_cast<float>(profile.UsmRadius), static_cast<float>(profile.UsmAmount),
                         profile.UsmThreshold, nullptr);
    }
    if (profile.LensDistort) {
        zel::LensDistort(frame.bits(), frame.width(), frame.height(), 3, zel::PixelFormatRGB, frame.width() / 2,
                         frame.height() / 2, static_cast<float>(profile.LensDistortParam1),
                         static_cast<float>(profile.LensDistortParam2),
                         static_cast<float>(profile.LensDistortBrighten), nullptr);
    }
    // The library delivers its rows bottom first (top first with its own vertical flip);
    // the Zath library's image stage holds them in readout order. The Ombr camera's library
    // delivers them in the order they are shown.
    return cameraModel.form == LibraryForm::Ombr2010 ? frame : frame.mirrored(false, true);
}

// The mirrors the live view's picture carries over the frame whose colours the white
// balance measures (the demosaiced frame, rows in readout order, unmirrored), in either
// pipeline: the profile's, the Zath camera's picture turned over once more (its stills are
// turned over before they are saved, and its live view agrees with them). The libraries
// measure before they mirror their rows and order them for display; what the plug-in does
// to their rows then leaves the picture with these same mirrors.
Qt::Orientations KorrinDevice::shownMirrors(const CameraSettings& profile) const
{
    Qt::Orientations mirrors;
    mirrors.setFlag(Qt::Horizontal, profile.Horizontal);
    mirrors.setFlag(Qt::Vertical, profile.Vertical != (cameraModel.form == LibraryForm::Zath2010));
    return mirrors;
}

void KorrinDevice::publishFrame(const QImage& display, bool kitPath)
{
    bool fitView = false;
    {
        QMutexLocker lock(&mutex);
        auto record = cameraRecords.find(currentCameraName);
        if (record != cameraRecords.end()) {
            ++record->frames;
            addFrameStamp(record->stamps, record->clock.isValid() ? record->clock.elapsed() : 0);
        }
        displayFrame = display;
        frameSize = display.size();
        // After a new region of interest on the library path; the kit path keeps it pending.
        fitView = !kitPath && zoomFitPending;
        if (fitView)
            zoomFitPending = false;
    }
    emit updateFrame(display);
    if (fitView)
        emit zoomFit();
}

KorrinDevice::WhiteBalancePass KorrinDevice::pendingWhiteBalance()
{
    QMutexLocker lock(&mutex);
    return {wbRequest, wbSerial, wbMode, wbPointX, wbPointY};
}

void KorrinDevice::answerWhiteBalance(const WhiteBalancePass& pass, const std::array<float, 3>& gains)
{
    QMutexLocker lock(&mutex);
    if (!wbRequest || wbSerial != pass.serial)
        return;
    wbGains = gains;
    if (wbEvent)
        wbEvent->set();
}

void KorrinDevice::runAutoExposure(int meanLuminance, int target)
{
    std::uint16_t maxRows = kDefaultMaxExposureRows;
    // The 2010 form's auto exposure assumes its own longest exposure.
    if (auto getMax = libraryFunction<Usb2::CameraGetUInt16Fn>("CameraGetMaxExposureTime"); getMax && !cameraModel.is2010())
        getMax(&maxRows);
    int rows = 0;
    if (auto getRows = libraryFunction<Usb2::CameraGetIntFn>("CameraGetExposureTime"))
        getRows(&rows);
    const AutoExposureDecision decision = cameraModel.is2010()
                                              ? decideAutoExposure2010(meanLuminance, target, rows)
                                              : decideAutoExposure(meanLuminance, target, maxRows, rows);
    if (decision.runOver)
        YrBaseLog("Error, exposure run over");
    if (decision.gainChange != 0) {
        std::uint16_t gain = 0;
        if (auto getGain = libraryFunction<Usb2::CameraGetUInt16Fn>("CameraGetAnalogGain"))
            getGain(&gain);
        const int newGain = std::max(0, gain + decision.gainChange);
        if (auto setGain = libraryFunction<Usb2::CameraSetIntFn>("CameraSetAnalogGain"))
            setGain(newGain);
    }
    if (decision.step != 0) {
        if (auto setRows = libraryFunction<Usb2::CameraSetIntFn>("CameraSetExposureTime"))
            setRows(decision.newRows);
    }
    YrBaseLog(1, QStringLiteral("Adjust exposure. Luminance: %1,  adjust exposure to: %2, step: %3")
                     .arg(meanLuminance)
                     .arg(decision.newRows)
                     .arg(decision.step));
}

}  // namespace CameraDevice
