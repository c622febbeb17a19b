/*
 * Runs the live view of one open camera: each pass polls the library for a frame, brings it to 24
 * bits, enhances, clips and mirrors it, and pushes it to the host's image queue. The loop and a
 * snapshot keep off each other through two events of the camera: notSnapping lets a pass begin,
 * passDone tells that none is under way. The settings are read again for each pass, so a changed
 * profile shows from the next frame on.
 */
#include "NarvoProcThread.h"

#include <Base/ImageQueue.h>
#include <platform/Clock.h>
#include <qImg/qImg.h>

#include "CameraSettings.h"
#include "PostProcess.h"

namespace CameraDevice {

namespace {

// More waiting images than this and the display lags behind the camera.
constexpr int kQueueLimit = 3;
constexpr int kStampsKept = 15;
constexpr int kFramesToSettleBalance = 2;

}  // namespace

NarvoProcThread::NarvoProcThread(NarvoDevice* device, NarvoDevice::CameraData* camera)
    : device(device), camera(camera)
{
}

void NarvoProcThread::run()
{
    while (camera->opened) {
        // A snapshot holds the loop here; it learns through passDone that no pass runs.
        camera->passDone.set();
        camera->notSnapping.wait();
        camera->passDone.reset();
        // A snapshot may have begun between the wait and the reset above and already seen passDone
        // set. This second look sends the loop back to set it again, before it touches the camera.
        if (camera->notSnapping.wait(0) != platform::WaitResult::Signalled) continue;
        if (!camera->opened) break;
        processFrame(device->currentSettings());
    }
    camera->passDone.set();
}

void NarvoProcThread::processFrame(const CameraSettings& profile)
{
    std::uint32_t width = 0, height = 0, bits = 0;
    if (!qCamGetFrame(camera->handle, camera->frameBuffer.data(), &width, &height, &bits)) {
        platform::sleepMs(1);
        return;
    }
    // With 3 images waiting a fourth is still pushed; with 4 the frame just taken is dropped.
    if (YrBaseImageQueue()->count() > kQueueLimit) {
        device->frameQueued();
        return;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    unsigned char* frame = camera->frameBuffer.data();
    if (bits != 24) {
        qImgAdaptBpp(frame, w, h, static_cast<int>(bits), camera->displayBuffer.data(), 24);
        frame = camera->displayBuffer.data();
    }
    camera->width = w;
    camera->height = h;
    // This image only borrows the frame buffer, which the next pass overwrites; the copy below
    // gives it pixels of its own.
    QImage image(frame, w, h, strideOf(w, 24), QImage::Format_RGB888);
    camera->bitsPerPixel = image.depth();
    // The library's frames are red first, as RGB888 lays its pixels out.
    image = image.copy();
    enhance(image, profile);
    const QRect clip = clipWithin(profile, image.size());
    if (!clip.isNull()) image = image.copy(clip);
    image = mirrored(image, profile);
    camera->image = image;
    YrBaseImageQueue()->pushOne(image);
    device->frameQueued();
    {
        QMutexLocker lock(&camera->statsMutex);
        ++camera->frameCount;
        camera->stamps.append(camera->clock.elapsed());
        while (camera->stamps.size() > kStampsKept) camera->stamps.removeFirst();
    }
    if (camera->whiteBalancePending && ++framesSinceBalance >= kFramesToSettleBalance) {
        camera->whiteBalanceSettled = true;
        framesSinceBalance = 0;
    }
}

}  // namespace CameraDevice
