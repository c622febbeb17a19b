/*
 * Takes a still picture: the library captures into a temporary folder, and the capture is read
 * back, finished and saved under the wanted path. snapPhoto chooses the capture format, and
 * writeSnapshot then goes one of three ways: a raw file behind a size header, a raw capture
 * developed by the zel kit, or the library's bitmap finished here. Noise reduction and the Zath
 * camera's turn apply to the two picture ways but not to raw files. A still developed by the kit
 * can also answer a pending white balance request.
 */
#include "KorrinDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdint>

#include <Base/Log.h>
#include <zel/finishing.h>

#include "CameraLibrary.h"
#include "CameraLibrary2010.h"
#include "CameraSettings.h"
#include "Denoise.h"
#include "FrameMath.h"
#include "KitParameters.h"

namespace CameraDevice {

namespace {

void logSnapshotFailure(const char* code)
{
    YrBaseLog(8, QStringLiteral("Snap image failed! error code: %1").arg(QLatin1String(code)));
}

bool readWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// Sharpens and corrects the library's bitmap in place. The kit's way gets the same two steps
// through its pipeline parameters, so running this on its result would apply them twice.
void finishLibrarySnapshot(QImage& image, const CameraSettings& profile)
{
    // Bytes a pixel: 3 for a 24-bit image, 4 for a 32-bit one.
    const int channels = image.depth() / 8;
    if (profile.UsmSharpen) {
        zel::UnsharpMask(image.bits(), image.width(), image.height(), channels, zel::PixelFormatRGB,
                         static_cast<float>(profile.UsmRadius), static_cast<float>(profile.UsmAmount),
                         profile.UsmThreshold, nullptr);
    }
    if (profile.LensDistort) {
        zel::LensDistort(image.bits(), image.width(), image.height(), channels, zel::PixelFormatRGB,
                         image.width() / 2, image.height() / 2,
                         static_cast<float>(profile.LensDistortParam1),
                         static_cast<float>(profile.LensDistortParam2),
                         static_cast<float>(profile.LensDistortBrighten), nullptr);
    }
}

// The upper bytes of 16-bit little-endian samples: the 8 bits a 12-bit sample shows.
QByteArray highBytes(const QByteArray& wide)
{
    // The little-endian sample 0x1234 is stored as 34 12, and the second byte, 12, is kept, so the
    // result is half as long.
    QByteArray narrow(wide.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < narrow.size(); ++i)
        narrow[i] = wide[2 * i + 1];
    return narrow;
}

}  // namespace

bool KorrinDevice::snapPhoto(const QString& path)
{
    if (refusedWhileWaiting("snapPhoto"))
        return false;
    // A raw file is wanted when everything after the first dot of the file name is exactly "raw".
    const bool rawTarget = QFileInfo(path).completeSuffix() == QLatin1String("raw");
    CameraSettings profile;
    // Checking for the capture function here is what lets the call further down go without a null
    // test.
    if (!currentProfile(profile) || !cameraLibraryFunction(QStringLiteral("CameraCaptureFile"))) {
        logSnapshotFailure("002");
        return false;
    }
    // The capture resolution is set apart from the live one, so the region is sent again just
    // before the capture.
    if (profile.CaptureResolution == cameraModel.roiIndex()) {
        if (auto setRoi = libraryFunction<Usb2::CameraRectFn>("CameraSetROI"))
            setRoi(profile.ROI.x(), profile.ROI.y(), profile.ROI.width(), profile.ROI.height());
    }
    // A private folder, removed with everything the library wrote into it on every path.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        logSnapshotFailure("002");
        return false;
    }
    const QString base = folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The kit develops from raw samples, so it needs a raw capture even when an ordinary picture
    // is to be saved.
    const bool captureRaw = kitPipeline() || rawTarget;
    const int typeFlags = captureRaw ? Usb2::kCaptureRaw : Usb2::kCaptureBmp;
    bool captured = false;
    if (cameraModel.is2010()) {
        captured = captureFile2010(base, typeFlags, profile);
    } else {
        auto capture = libraryFunction<Usb2::CameraCaptureFileFn>("CameraCaptureFile");
        captured = capture(QFile::encodeName(base).constData(), typeFlags, Usb2::kCaptureJpegQuality,
                           profile.CaptureResolution) == 1;
    }
    if (!captured) {
        logSnapshotFailure("002");
        return false;
    }
    const char* rawSuffix = cameraModel.is2010() ? Usb2::kCaptureRawSuffix2010 : Usb2::kCaptureRawSuffix;
    // The library was given a name without a suffix; the file is looked for under the suffix that
    // belongs to the kind of capture and the library's form.
    const QString capturedFile = base + QLatin1String(captureRaw ? rawSuffix : Usb2::kCaptureBmpSuffix);
    return writeSnapshot(path, capturedFile, rawTarget, profile);
}

// Listed resolutions come from the model table. For another index, a model that is not from 2010
// is asked for its region; without that function the size stays 0 x 0, and writeSnapshot then
// fails.
QSize KorrinDevice::capturedSize(int resolution) const
{
    int width = 0;
    int height = 0;
    if (resolutionSize(resolution, width, height))
        return {width, height};
    if (cameraModel.is2010())
        return {};
    // The region of interest, as the library applied it to the capture.
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t roiWidth = 0;
    std::uint16_t roiHeight = 0;
    if (auto getRoi = libraryFunction<Usb2::CameraGetROIFn>("CameraGetROI"))
        getRoi(&x, &y, &roiWidth, &roiHeight);
    return {roiWidth, roiHeight};
}

bool KorrinDevice::writeSnapshot(const QString& path, const QString& capturedFile, bool rawTarget,
                                 const CameraSettings& profile)
{
    QImage image;
    if (rawTarget || kitPipeline()) {
        QByteArray raw;
        if (!readWholeFile(capturedFile, raw))
            return false;
        const QSize size = capturedSize(profile.CaptureResolution);
        // A 2560 x 1944 capture has 4,976,640 samples, so a file of 9,953,280 bytes is recognised
        // as two bytes a sample.
        const qint64 samples = qint64(size.width()) * size.height();
        // A 2010 camera at high bit depth captures two bytes a sample; the raw file and the
        // kit take one.
        if (samples > 0 && cameraModel.is2010() && raw.size() == 2 * samples)
            raw = highBytes(raw);
        if (rawTarget) {
            // The header must describe the data that follows it.
            if (samples == 0 || samples != raw.size()) {
                logSnapshotFailure("001");
                return false;
            }
            QFile target(path);
            if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            const QByteArray header = rawSnapshotHeader(size.width(), size.height());
            // A short write of either part counts as failure. The raw file ends here, so its
            // samples get no noise reduction or turning.
            return target.write(header) == header.size() && target.write(raw) == raw.size();
        }
        // Bytes beyond the samples are tolerated here, unlike for the raw file. Too few leave the
        // image null, which the check before saving reports.
        if (samples > 0 && raw.size() >= samples)
            image = developKitSnapshot(raw, size, profile);
    } else {
        image = QImage(capturedFile);
        if (!image.isNull())
            finishLibrarySnapshot(image, profile);
    }
    if (profile.isDenoise && !image.isNull()) {
        // Deeper images, such as 32-bit bitmaps, are brought down to three bytes a pixel before
        // the noise reduction.
        if (image.depth() > 24)
            image = image.convertToFormat(QImage::Format_RGB888);
        reduceNoise(image, profile.DenoiseMethod);
    }
    // The Zath camera's stills, from its library or the kit, are turned over before they
    // are saved.
    if (cameraModel.form == LibraryForm::Zath2010 && !image.isNull())
        image = std::move(image).mirrored(false, true);
    if (image.isNull() || !image.save(path)) {
        logSnapshotFailure("001");
        return false;
    }
    YrBaseLog(8, QStringLiteral("Snap image successfully! [%1]").arg(path));
    return true;
}

// A failed allocation or pipeline run gives a null image, which writeSnapshot reports as a failed
// snapshot.
QImage KorrinDevice::developKitSnapshot(const QByteArray& raw, QSize size, const CameraSettings& profile)
{
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    zel::CameraPipelineParameters parameters = kitParameters(profile, kitBayerCode(cameraModel.snapshotBayerCode));
    // A white point picked on the live frame may lie outside a smaller capture.
    WhiteBalancePass whiteBalance = pendingWhiteBalance();
    if (whiteBalance.active && whiteBalance.mode == 1
        && !QRect(QPoint(0, 0), size).contains(QPoint(whiteBalance.pointX, whiteBalance.pointY)))
        whiteBalance.active = false;
    if (whiteBalance.active)
        requestKitWhiteBalance(parameters, whiteBalance.mode, profile.AwbMethod, whiteBalance.pointX, whiteBalance.pointY);
    // The pipeline reads its raw input without writing it.
    auto* input = reinterpret_cast<unsigned char*>(const_cast<char*>(raw.constData()));
    if (zel::CameraPipelineProcess(parameters, input, image.bits(), size.width(), size.height(), nullptr)
        != zel::ReturnSuccess)
        return {};
    // The gains are read from the parameters after the pipeline has run, so a failed run leaves
    // the request unanswered.
    if (whiteBalance.active)
        answerWhiteBalance(whiteBalance, {parameters.redGain, parameters.greenGain, parameters.blueGain});
    return image;
}

}  // namespace CameraDevice
