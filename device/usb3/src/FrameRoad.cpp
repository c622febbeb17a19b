#include "FastlinkDevice.h"

#include <QMutexLocker>

#include <vantri/CameraApi.h>

#include "FrameClock.h"
#include "FrameImage.h"

// The frame road, on the library's image or grab thread: each frame of the current camera
// is processed by the library and becomes the camera's image, which the host is sent.

namespace CameraDevice {

int FastlinkDevice::frameCallback(int cameraId, unsigned char* frame, HalixFrameInfo* info)
{
    FastlinkDevice* device = instance.load();
    return device ? device->handleFrame(cameraId, frame, info) : 1;
}

// The library processes the frame, and the image is filled, without the device mutex, so
// that the GUI thread's calls that take it (frames, fps, cameraName) never wait for a frame's
// processing: a legacy camera's image thread runs at the highest priority and, holding the
// mutex across the processing, would leave it free only for moments between frames. The
// camera's image is borrowed meanwhile.
int FastlinkDevice::handleFrame(int id, unsigned char* frame, HalixFrameInfo* info)
{
    QString name;
    QImage image;
    {
        QMutexLocker lock(&mutex);
        CameraItem* item = openItem(currentName);
        if (!item)
            return 1;
        name = currentName;
        image = std::move(item->frame);
    }
    const bool taken = takeFrame(image, id, frame, info);
    QMutexLocker lock(&mutex);
    CameraItem* item = openItem(name);
    if (!item)
        return 1;
    item->frame = std::move(image);
    if (taken) {
        ++item->frameCount;
        addArrivalTime(item->arrivalTimes, item->frameClock.elapsed());
        emit updateFrame(item->frame);
    }
    return 1;
}

// Under the mutex: none once the device is going.
CameraItem* FastlinkDevice::openItem(const QString& name)
{
    if (instance.load() != this)
        return nullptr;
    const auto found = cameras.find(name);
    return found != cameras.end() && found->open ? &*found : nullptr;
}

// The library's result is bottom-up BGR in packed rows; the image is top-down RGB with
// padded rows. One pass swaps, flips and copies. The image is reused unless the host still
// holds the last one, which would make writing into it copy it first.
bool FastlinkDevice::takeFrame(QImage& image, int id, unsigned char* frame, HalixFrameInfo* info)
{
    const unsigned char* rgb = CameraISP(id, frame, info);
    if (!rgb || !info)
        return false;
    const int width = info->word[HALIX_FRAME_WIDTH];
    const int height = info->word[HALIX_FRAME_HEIGHT];
    if (width <= 0 || height <= 0)
        return false;
    if (image.size() != QSize(width, height) || !image.isDetached())
        image = QImage(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return false;
    bottomUpBgrToRgb(rgb, width * 3, image);
    return true;
}

}  // namespace CameraDevice
