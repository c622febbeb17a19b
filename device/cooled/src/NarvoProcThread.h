#pragma once

#include <QThread>

#include "NarvoDevice.h"

namespace CameraDevice {

// The frame loop of one open camera: takes finished frames from the library, post-
// processes them with the current profile and hands them to the host's image queue.
class NarvoProcThread : public QThread {
public:
    NarvoProcThread(NarvoDevice* device, NarvoDevice::CameraData* camera);

protected:
    void run() override;

private:
    void processFrame(const CameraSettings& profile);

    NarvoDevice* const device;
    NarvoDevice::CameraData* const camera;
    int framesSinceBalance = 0;
};

}  // namespace CameraDevice
