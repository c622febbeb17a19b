// Snapshots: the frame loop is held, the camera takes one frame at the capture size and
// depth, the frame is post-processed on an 8-bit (QImage) or 16-bit (cv::Mat) road and
// written, and live capture comes back.

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <qCam/OwnParameters.h>
#include <qImg/qImg.h>

#include "CameraSettingsManager.h"
#include "CooledModels.h"
#include "CooledSettings.h"
#include "NarvoDevice.h"
#include "PostProcess.h"
#include "SnapshotFile.h"

namespace CameraDevice {

namespace {

constexpr int kPollMs = 10;
// How long the camera may send nothing besides its exposure before the snapshot gives up:
// a single frame of several large sensor frames is waited for as long as its data keeps
// coming, however slowly; a camera pulled out frees the window this soon.
constexpr std::uint32_t kSilenceMarginMs = 4000;

void programSize(qCamHandle handle, int type, int key, bool snap)
{
    if (usesReadoutModes(type)) {
        qCamSetMode(handle, static_cast<uint8_t>(key));
        return;
    }
    int width = 0, height = 0, binX = 1, binY = 1;
    snap ? getSnapResolution(type, key, width, height, binX, binY)
         : getPreviewResolution(type, key, width, height, binX, binY);
    qCamSetBinning(handle, static_cast<uint8_t>(binX), static_cast<uint8_t>(binY));
    qCamSetResolution(handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// The area at the zoom's centre, 1 / zoom of the frame.
cv::Rect zoomArea(int width, int height, double zoom)
{
    const double f = (zoom - 1) / (2 * zoom);
    return cv::Rect(static_cast<int>(width * f), static_cast<int>(height * f), static_cast<int>(width / zoom),
                    static_cast<int>(height / zoom));
}

// Why a 16-bit snapshot cannot be written as the path's type; empty when it can.
QString deepTypeProblem(const QString& fileName)
{
    const QString type = QFileInfo(fileName).suffix();
    if (cooled::kDeepImageTypes.contains(type.toLower())) return QString();
    return QStringLiteral("the image type \"%1\" cannot hold 16-bit samples (16-bit snapshots are %2)")
        .arg(type, cooled::kDeepImageTypes.join(QStringLiteral(", ")));
}

// The camera's model word, or its type code where it has none.
QString typeName(int cameraType)
{
    const QString word = modelWord(cameraType);
    return word.isEmpty() ? QStringLiteral("the camera type %1").arg(cameraType) : word;
}

// Some types take 16 bits and still hand out 8-bit frames (colour ones demosaiced to 24
// bits): their samples make no 16-bit file.
QString writeDeep(unsigned char* buffer, int w, int h, int bits, int cameraType, const CameraSettings& profile,
                  const QString& fileName)
{
    int type = -1;
    switch (bits) {
    case 8: return QStringLiteral("%1 gives 8-bit grey frames, not 16-bit ones").arg(typeName(cameraType));
    case 24: return QStringLiteral("%1 gives 8-bit colour frames, not 16-bit ones").arg(typeName(cameraType));
    case 16: type = CV_16UC1; break;
    case 48: type = CV_16UC3; break;
    default: return QStringLiteral("a frame of %1 bits a pixel has no 16-bit image").arg(bits);
    }
    qImgGamma(buffer, w, h, bits, profile.Gamma / 100.0);
    cv::Mat frame(h, w, type, buffer, static_cast<std::size_t>(strideOf(w, bits)));
    cv::Mat work = frame.clone();
    if (profile.DigitalZoom != 1.0 && profile.DigitalZoom > 1.0) {
        cv::Mat zoomed;
        cv::resize(work(zoomArea(w, h, profile.DigitalZoom)), zoomed, work.size(), 0, 0, cv::INTER_LINEAR);
        work = zoomed;
    }
    const QRect clip = clipWithin(profile, QSize(w, h));
    cv::Mat area = clip.isNull() ? work : work(cv::Rect(clip.x(), clip.y(), clip.width(), clip.height())).clone();
    enhance(area, profile);
    if (const int code = flipCode(profile); code != 2) cv::flip(area, area, code);
    // The library's colour frames are red first; image files take blue first from OpenCV.
    if (area.channels() == 3) cv::cvtColor(area, area, cv::COLOR_RGB2BGR);
    const QString failure =
        QStringLiteral("the image type \"%1\" was not written to %2").arg(QFileInfo(fileName).suffix(), fileName);
    try {
        return cv::imwrite(QFile::encodeName(fileName).toStdString(), area) ? QString() : failure;
    } catch (const cv::Exception& error) {
        return failure + QStringLiteral(": ") + QString::fromStdString(error.msg);
    }
}

QString writeEight(unsigned char* buffer, int w, int h, int bits, const CameraSettings& profile, const QString& fileName)
{
    if (bits != 24) qImgAdaptBpp(buffer, w, h, bits, buffer, 24);
    qImgGamma(buffer, w, h, 24, profile.Gamma / 100.0);
    QImage image = QImage(buffer, w, h, strideOf(w, 24), QImage::Format_RGB888).copy();
    if (profile.DigitalZoom > 1.0) {
        const cv::Rect area = zoomArea(w, h, profile.DigitalZoom);
        image = image.copy(area.x, area.y, area.width, area.height)
                    .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QRect clip = clipWithin(profile, image.size());
    if (!clip.isNull()) image = image.copy(clip);
    enhance(image, profile);
    return writeSnapshotFile(mirrored(image, profile), fileName);
}

// Polls for the single frame as long as the camera keeps sending; false when it sent
// nothing for longer than its exposure and the margin, or the capture ended without a frame.
bool takeSingleFrame(qCamHandle handle, unsigned char* buffer, std::uint32_t& width, std::uint32_t& height,
                     std::uint32_t& bits)
{
    const auto allowedMs =
        static_cast<std::uint32_t>(std::clamp(qCamGetExposure(handle), 0.0, 1.0e9)) + kSilenceMarginMs;
    for (;;) {
        if (qCamGetFrame(handle, buffer, &width, &height, &bits)) return true;
        std::uint32_t silenceMs = 0;
        // A capture that is over may have handed its frame on since the look above.
        if (qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &silenceMs) != 0)
            return qCamGetFrame(handle, buffer, &width, &height, &bits);
        if (silenceMs > allowedMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

}  // namespace

bool NarvoDevice::snapPhoto(const QString& fileName)
{
    CameraData* camera = currentCameraData();
    // A camera that is not capturing has nothing to come back to.
    if (camera == nullptr || !camera->opened) return logSnapshotOutcome(fileName, QStringLiteral("no camera is open"));
    const CameraSettings profile = currentSettings();
    if (profile.IsFastSnap) return logSnapshotOutcome(fileName, QStringLiteral("fast snapshots write no file"));
    const int bits = snapshotImageBits(profile, camera->type);
    // A type that cannot be written leaves the live view alone.
    const QString typeProblem = bits == 20 ? deepTypeProblem(fileName)
                                           : snapshotTypeProblem(QFileInfo(fileName).suffix(), QSize());
    if (!typeProblem.isEmpty()) return logSnapshotOutcome(fileName, typeProblem);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    camera->notSnapping.reset();
    camera->passDone.wait();
    const QString problem = snapOneFrame(*camera, profile, bits, fileName);
    camera->notSnapping.set();
    QApplication::restoreOverrideCursor();
    return logSnapshotOutcome(fileName, problem);
}

QString NarvoDevice::snapOneFrame(CameraData& camera, const CameraSettings& profile, int bitsWanted,
                                  const QString& fileName)
{
    const qCamHandle handle = camera.handle;
    qCamStopCapture(handle);
    programSize(handle, camera.type, profile.CaptureResolution, true);
    // The depth is set before the capture starts: set after it, a frame already taken at
    // the live depth could be the one handed out.
    qCamSetDepth(handle, static_cast<uint8_t>(bitsWanted));
    qCamBeginCapture(handle, 0);
    std::vector<unsigned char> buffer(qCamGetFrameBufferSize(handle));
    std::uint32_t width = 0, height = 0, bits = 0;
    QString problem = QStringLiteral("the camera gave no frame");
    if (takeSingleFrame(handle, buffer.data(), width, height, bits)) {
        const int w = static_cast<int>(width), h = static_cast<int>(height), b = static_cast<int>(bits);
        problem = bitsWanted == 20 ? writeDeep(buffer.data(), w, h, b, camera.type, profile, fileName)
                                   : writeEight(buffer.data(), w, h, b, profile, fileName);
    }
    qCamStopCapture(handle);
    programSize(handle, camera.type, profile.Resolution, false);
    qCamSetDepth(handle, 10);
    qCamBeginCapture(handle, 1);
    return problem;
}

}  // namespace CameraDevice
