#pragma once

#include <QImage>
#include <QMutex>

#include <platform/capture/CaptureDevice.h>

namespace CameraDevice {

class CaptureGraph;
class StreamCameraDevice;

// The frame callback of one capture graph: turns every RGB24 sample into the top-down
// RGB888 frame image and hands it to the device object, on the streaming thread.
class SampleGrabberCallback {
public:
    SampleGrabberCallback(StreamCameraDevice* owner, CaptureGraph* graph);

    // Sizes the frame once; false when it already is. The frame image is made with the
    // first sample.
    bool setupBuffer(int height, int width);
    // One sample from the grabber (streaming thread).
    void sampleCB(double sampleTime, const platform::capture::Sample& sample);
    // A shared copy of the newest frame image, when it has the size of `image`; false
    // before the first frame.
    bool copyFrame(QImage& image);

private:
    StreamCameraDevice* const owner;
    CaptureGraph* const graph;
    int frameHeight = 0;
    int frameWidth = 0;
    bool allocated = false;
    QMutex mutex;  // guards frameImage, held while a frame is filled, post-processed and handed on
    QImage frameImage;
};

}  // namespace CameraDevice
