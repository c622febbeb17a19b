#pragma once

// A client's view of the USB3 library loaded from a folder of its own, beside the
// simulated drivers (legacy logic drivers "*.tqcam", new-model drivers "*.tqcam.dll"),
// image-processing module and encoder, as an installation has it. Each instance loads a
// fresh copy of the library (its IDs, driver lists and mode start anew) and unloads it when
// destroyed.

#include <vantri/CameraApi.h>

#include <functional>
#include <string>
#include <vector>

#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/NewModelCamera.h>

namespace vantri::testing {

class Usb3Library {
    // First: the bindings below are made from them.
    std::string libraryFolder;
    void* handle;

public:
    // The library folder gets the simulated drivers of these file names (from the tests'
    // module folder), "Procimo.dll" and "Encoder.dll".
    explicit Usb3Library(const std::vector<std::string>& drivers = {"Sim.tqcam"});
    ~Usb3Library();
    Usb3Library(const Usb3Library&) = delete;
    Usb3Library& operator=(const Usb3Library&) = delete;

    const std::string& folder() const { return libraryFolder; }
    void* symbol(const char* name) const;

#define VANTRI_BIND(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(symbol(#name))
#define VANTRI_BIND_ALL(result, name, parameters, arguments) \
    VANTRI_BIND(Halix1_Camera##name);                        \
    VANTRI_BIND(Halix2_Camera##name);                        \
    VANTRI_BIND(Camera##name);
    VANTRI_CAMERA_FUNCTIONS(VANTRI_BIND_ALL)
#undef VANTRI_BIND_ALL
    VANTRI_BIND(CameraSetExposureTime);
#undef VANTRI_BIND
};

// A folder for a test's files under the test's state root, emptied first.
std::string freshFolder(const std::string& name);
// Copies (or links) a module into a folder under a file name.
void placeModule(const std::string& source, const std::string& folder, const std::string& fileName);

// Frame callbacks reach the test through this: one receiver per camera ID.
using FrameReceiver = std::function<void(int cameraId, unsigned char* frame, HalixFrameInfo* info)>;
void setFrameReceiver(int cameraId, FrameReceiver receiver);
// Takes every receiver away and waits for those still running on camera threads.
void clearFrameReceivers();
int receiveFrame(int cameraId, unsigned char* frame, HalixFrameInfo* info);

// A camera's receiver for as long as the object lives. Declared after what the receiver
// uses, it goes first: its end takes the receiver away and waits for a call still running on
// a camera thread, so that a test that returns early (a failed assertion, the camera still
// streaming) leaves no receiver working on its locals.
class FrameReceiverScope {
public:
    FrameReceiverScope(int cameraId, FrameReceiver receiver);
    ~FrameReceiverScope();
    FrameReceiverScope(const FrameReceiverScope&) = delete;
    FrameReceiverScope& operator=(const FrameReceiverScope&) = delete;

private:
    const int cameraId;
};

// A simulated camera of the test's driver ("Sim"): small frames at a fast pace.
outside::usb3::LegacyCameraConfig testCamera(const std::string& friendlyName = "USB3 Camera@0");
// A simulated new-model camera of the test's driver ("Sim.tqcam.dll"), small and fast.
outside::usb3::NewModelCameraConfig testNewCamera(const std::string& friendlyName = "Dravo-A@0");

}  // namespace vantri::testing
