// Snapshots: the frame loop is held, the camera takes one frame at the capture size and
// depth, the frame is post-processed on an 8-bit (QImage) or 16-bit (cv::Mat) road and
// written, and live capture comes back.

#include <QApplication>
#include <QElapsedTimer>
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
// a single frame of several large sensor frames is waited for while its data keeps coming,
// however slowly, up to the library's bound for it; a camera pulled out frees the window this
// soon.
constexpr std::uint32_t kSilenceMarginMs = 4000;
const QString kNoFrame = QStringLiteral("the camera gave no frame");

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

QString eightBitFrames(int cameraType, DeepSnapshotFrames frames)
{
    const QString kind = frames == DeepSnapshotFrames::EightBitColour ? QStringLiteral("colour") : QStringLiteral("grey");
    return QStringLiteral("%1 gives 8-bit %2 frames, not 16-bit ones").arg(typeName(cameraType), kind);
}

// Why the type's 16-bit snapshots cannot be written, known before a frame is taken; empty
// when they can.
QString deepFramesProblem(int cameraType)
{
    const DeepSnapshotFrames frames = deepSnapshotFrames(cameraType);
    return frames == DeepSnapshotFrames::SixteenBit ? QString() : eightBitFrames(cameraType, frames);
}

// A frame that comes at 8 bits all the same (colour ones demosaiced to 24 bits) makes no
// 16-bit file.
QString writeDeep(unsigned char* buffer, int w, int h, int bits, int cameraType, const CameraSettings& profile,
                  const QString& fileName)
{
    int type = -1;
    switch (bits) {
    case 8: return eightBitFrames(cameraType, DeepSnapshotFrames::EightBitGrey);
    case 24: return eightBitFrames(cameraType, DeepSnapshotFrames::EightBitColour);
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

struct Frame {
    std::uint32_t width = 0, height = 0, bits = 0;
};

QString seconds(std::uint32_t milliseconds)
{
    return QString::number(milliseconds / 1000.0, 'f', 1);
}

// Polls for the single frame the capture just begun takes while the camera keeps sending, up
// to the library's bound for it; why none came, empty when it did.
QString takeSingleFrame(qCamHandle handle, unsigned char* buffer, Frame& frame)
{
    const auto allowedMs =
        static_cast<std::uint32_t>(std::clamp(qCamGetExposure(handle), 0.0, 1.0e9)) + kSilenceMarginMs;
    std::uint32_t boundMs = 0;
    qCamGetParam(handle, QCAM_PARAM_SINGLE_FRAME_BOUND, &boundMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (qCamGetFrame(handle, buffer, &frame.width, &frame.height, &frame.bits)) return QString();
        std::uint32_t silenceMs = 0;
        // A capture that is over may have handed its frame on since the look above.
        if (qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &silenceMs) != 0)
            return qCamGetFrame(handle, buffer, &frame.width, &frame.height, &frame.bits) ? QString() : kNoFrame;
        if (silenceMs > allowedMs)
            return kNoFrame + QStringLiteral(": it sent nothing for %1 s").arg(seconds(silenceMs));
        if (clock.elapsed() > boundMs)
            return kNoFrame + QStringLiteral(" within %1 s, the longest its frame takes here, though data kept coming")
                                  .arg(seconds(boundMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Whether a capture of the camera runs (its threads have not all ended).
bool captureRuns(qCamHandle handle)
{
    std::uint32_t silenceMs = 0;
    return qCamGetParam(handle, QCAM_PARAM_CAMERA_SILENCE, &silenceMs) == 0;
}

// Begins a single frame. The library refuses a start while a capture of the camera still runs
// (its threads have not all ended): the start is asked for again while one runs, within the
// library's bound for a single frame, and once more when none runs (it may have ended between
// the refusal and the look). False when the library refuses it all the same.
bool beginSingleFrame(qCamHandle handle)
{
    std::uint32_t boundMs = 0;
    qCamGetParam(handle, QCAM_PARAM_SINGLE_FRAME_BOUND, &boundMs);
    QElapsedTimer clock;
    clock.start();
    while (!qCamBeginCapture(handle, 0)) {
        if (!captureRuns(handle)) return qCamBeginCapture(handle, 0) != 0;
        if (clock.elapsed() > boundMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}

// Takes a single frame; one that lacked packets is taken again, once. Why no whole frame came,
// empty when one did.
QString takeWholeFrame(qCamHandle handle, unsigned char* buffer, Frame& frame)
{
    std::uint32_t lackedFirst = 0;
    for (bool again = false;; again = true) {
        if (!beginSingleFrame(handle)) {
            return again ? QStringLiteral("the camera's frame lacked %1 packets, and it could not be taken again")
                               .arg(lackedFirst)
                         : kNoFrame + QStringLiteral(": its capture could not begin");
        }
        const QString problem = takeSingleFrame(handle, buffer, frame);
        if (!problem.isEmpty()) return problem;
        std::uint32_t lacked = 0;
        qCamGetParam(handle, QCAM_PARAM_PACKETS_MISSING, &lacked);
        if (lacked == 0) return QString();
        if (again)
            return QStringLiteral("the camera's frame lacked %1 packets, and %2 when taken again")
                .arg(lackedFirst)
                .arg(lacked);
        lackedFirst = lacked;
    }
}

}  // namespace

bool NarvoDevice::snapPhoto(const QString& fileName)
{
    CameraData* camera = currentCameraData();
    // A camera that is not capturing has nothing to come back to.
    if (camera == nullptr || !camera->opened)
        return reportSnapshotOutcome(fileName, QStringLiteral("no camera is open"));
    const CameraSettings profile = currentSettings();
    if (profile.IsFastSnap) return reportSnapshotOutcome(fileName, QStringLiteral("fast snapshots write no file"));
    const int bits = snapshotImageBits(profile);
    // A file type that cannot be written, or a camera type whose frames are 8-bit at 16 bits,
    // leaves the live view alone.
    const QString typeProblem = bits == 20 ? deepTypeProblem(fileName)
                                           : snapshotTypeProblem(QFileInfo(fileName).suffix(), QSize());
    if (!typeProblem.isEmpty()) return reportSnapshotOutcome(fileName, typeProblem);
    if (bits == 20) {
        if (const QString framesProblem = deepFramesProblem(camera->type); !framesProblem.isEmpty())
            return reportSnapshotOutcome(fileName, framesProblem);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    camera->notSnapping.reset();
    camera->passDone.wait();
    const QString problem = snapOneFrame(*camera, profile, bits, fileName);
    camera->notSnapping.set();
    QApplication::restoreOverrideCursor();
    return reportSnapshotOutcome(fileName, problem);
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
    std::vector<unsigned char> buffer(qCamGetFrameBufferSize(handle));
    Frame frame;
    QString problem = takeWholeFrame(handle, buffer.data(), frame);
    if (problem.isEmpty()) {
        const int w = static_cast<int>(frame.width), h = static_cast<int>(frame.height);
        const int b = static_cast<int>(frame.bits);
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
