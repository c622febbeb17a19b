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

int FastlinkDevice::handleFrame(int id, unsigned char* frame, HalixFrameInfo* info)
{
    QMutexLocker lock(&mutex);
    if (instance.load() != this)
        return 1;
    const auto found = cameras.find(currentName);
    if (found == cameras.end() || !found->open)
        return 1;
    if (takeFrame(*found, id, frame, info)) {
        ++found->frameCount;
        addArrivalTime(found->arrivalTimes, found->frameClock.elapsed());
        emit updateFrame(found->frame);
    }
    return 1;
}

// The library's result is bottom-up BGR in packed rows; the image is top-down RGB with
// padded rows. One pass swaps, flips and copies. The image is reused unless the host still
// holds the last one, which would make writing into it copy it first.
bool FastlinkDevice::takeFrame(CameraItem& item, int id, unsigned char* frame, HalixFrameInfo* info)
{
    const unsigned char* rgb = CameraISP(id, frame, info);
    if (!rgb || !info)
        return false;
    const int width = info->word[HALIX_FRAME_WIDTH];
    const int height = info->word[HALIX_FRAME_HEIGHT];
    if (width <= 0 || height <= 0)
        return false;
    if (item.frame.size() != QSize(width, height) || !item.frame.isDetached())
        item.frame = QImage(width, height, QImage::Format_RGB888);
    if (item.frame.isNull())
        return false;
    bottomUpBgrToRgb(rgb, width * 3, item.frame);
    return true;
}

}  // namespace CameraDevice
