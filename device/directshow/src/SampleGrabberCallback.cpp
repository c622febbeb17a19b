#include "SampleGrabberCallback.h"

#include <QMutexLocker>

#include <platform/capture/MediaFormat.h>

#include "SetupLog.h"
#include "StreamCameraDevice.h"

namespace CameraDevice {

SampleGrabberCallback::SampleGrabberCallback(StreamCameraDevice* device, CaptureGraph* capture)
    : owner(device)
    , graph(capture)
{
}

bool SampleGrabberCallback::setupBuffer(int height, int width)
{
    if (allocated)
        return false;
    frameHeight = height;
    frameWidth = width;
    allocated = true;
    return true;
}

void SampleGrabberCallback::sampleCB(double, const platform::capture::Sample& sample)
{
    if (sample.data == nullptr)
        return;
    // Rows of RGB24 samples are padded to 4 bytes; a sample of packed rows is taken too.
    const qint64 packedSize = qint64(frameWidth) * 3 * frameHeight;
    const qint64 paddedSize = qint64(platform::capture::dibStride(frameWidth)) * frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || (qint64(sample.length) != packedSize && qint64(sample.length) != paddedSize)) {
        printSetup("ERROR: SampleCB() - buffer sizes do not match\n");
        return;
    }
    const int stride = qint64(sample.length) == packedSize ? frameWidth * 3 : platform::capture::dibStride(frameWidth);
    QMutexLocker lock(&mutex);
    // A frame still held by a receiver is left to it: writing into it would copy it first.
    if (frameImage.width() != frameWidth || frameImage.height() != frameHeight || !frameImage.isDetached())
        frameImage = QImage(frameWidth, frameHeight, QImage::Format_RGB888);
    owner->handleSample(graph, sample.data, stride, frameImage);
}

bool SampleGrabberCallback::copyFrame(QImage& image)
{
    QMutexLocker lock(&mutex);
    if (frameImage.width() != image.width() || frameImage.height() != image.height())
        return false;
    image = frameImage;
    return true;
}

}  // namespace CameraDevice
