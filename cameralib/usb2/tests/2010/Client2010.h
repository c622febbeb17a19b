#pragma once

// What the 2010-form tests share: a client's binding of a 2010 library build (dlopen by
// path, every name resolved as its device plug-in binds it), a recorder behind the
// two-stage frame callback, and a fixture with a simulated camera on the USB bus.

#include <tqvorere/CameraApi2010.h>

#include <outside/usb2/SimulatedCamera2010.h>
#include <platform/Clock.h>
#include <platform/MessageBox.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tqvorere2010::testing {

class Client {
    void* handle;  // first: the bindings below are made from it

public:
    explicit Client(const std::string& path);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The export that `boundName` resolves to; null when the build lacks it.
    void* symbol(const char* boundName) const;
    template <typename Function>
    Function bind(const char* boundName) const { return reinterpret_cast<Function>(symbol(boundName)); }

    CameraInitFn CameraInit = bind<CameraInitFn>("CameraInit");
    CameraVoidFn CameraUnInit = bind<CameraVoidFn>("CameraUnInit");
    CameraVoidFn CameraPlay = bind<CameraVoidFn>("CameraPlay");
    CameraVoidFn CameraPause = bind<CameraVoidFn>("CameraPause");
    CameraVoidFn CameraStop = bind<CameraVoidFn>("CameraStop");
    CameraSetIntFn CameraSetVideoMessage = bind<CameraSetIntFn>("CameraSetVideoMessage");
    CameraSetIntFn CameraDisplayEnable = bind<CameraSetIntFn>("CameraDisplayEnable");
    CameraCaptureFileFn CameraCaptureFile = bind<CameraCaptureFileFn>("CameraCaptureFile");
    CameraSaveCurrentImageFn CameraSaveCurrentImage = bind<CameraSaveCurrentImageFn>("CameraSaveCurrentImage");
    CameraGetImageDateFn CameraGetImageDate = bind<CameraGetImageDateFn>("CameraGetImageDate");
    CameraGetImageSizeFn CameraGetImageSize = bind<CameraGetImageSizeFn>("CameraGetImageSize");
    CameraSetIntFn CameraSetAeState = bind<CameraSetIntFn>("CameraSetAeState");
    CameraSetIntFn CameraSetExposureTime = bind<CameraSetIntFn>("CameraSetExposureTime");
    CameraGetIntFn CameraGetExposureTime = bind<CameraGetIntFn>("CameraGetExposureTime");
    CameraSetIntFn CameraSetAnalogGain = bind<CameraSetIntFn>("CameraSetAnalogGain");
    CameraGetUInt16Fn CameraGetAnalogGain = bind<CameraGetUInt16Fn>("CameraGetAnalogGain");
    CameraSetIntFn CameraSetFrameSpeed = bind<CameraSetIntFn>("CameraSetFrameSpeed");
    CameraSetIntFn CameraSetDataWide = bind<CameraSetIntFn>("CameraSetDataWide");
    CameraGetIntFn CameraGetDataWide = bind<CameraGetIntFn>("CameraGetDataWide");
    CameraSetIntFn CameraSetDataSel = bind<CameraSetIntFn>("CameraSetDataSel");
    CameraSetMirrorFn CameraSetMirror = bind<CameraSetMirrorFn>("CameraSetMirror");
    CameraGetIntFn CameraGetRowTime = bind<CameraGetIntFn>("CameraGetRowTime");
    CameraSetIntFn CameraSaveParameter = bind<CameraSetIntFn>("CameraSaveParameter");
    CameraSetIntFn CameraReadParameter = bind<CameraSetIntFn>("CameraReadParameter");
    CameraGetByteFn CameraGetCurrentParameterTeam = bind<CameraGetByteFn>("CameraGetCurrentParameterTeam");
    CameraGetByteFn CameraGetAeTarget = bind<CameraGetByteFn>("CameraGetAeTarget");
    CameraWriteSNFn CameraWriteSN = bind<CameraWriteSNFn>("_CameraWriteSN@8");
    CameraReadSNFn CameraReadSN = bind<CameraReadSNFn>("_CameraReadSN@8");
    CameraVoidFn CameraEnableDeadPixelCorrection = bind<CameraVoidFn>("CameraEnableDeadPixelCorrection");
    CameraSetIntFn CameraSetSaturation = bind<CameraSetIntFn>("CameraSetSaturation");
    CameraSetIntFn CameraSetColorEnhancement = bind<CameraSetIntFn>("CameraSetColorEnhancement");
    CameraSetGainFn CameraSetGain = bind<CameraSetGainFn>("CameraSetGain");
    CameraSetIntFn CameraSetAWBState = bind<CameraSetIntFn>("CameraSetAWBState");
    CameraSetIntFn CameraSetGamma = bind<CameraSetIntFn>("CameraSetGamma");
    CameraSetIntFn CameraSetContrast = bind<CameraSetIntFn>("CameraSetContrast");
};

// One frame as the callback saw it, and the thread that called.
struct StageFrame {
    int stage;
    std::vector<std::uint8_t> bytes;
    std::thread::id caller;
};

// Records the frames of the callback; the sizes of each stage are told beforehand.
class StageRecorder {
public:
    StageRecorder(std::size_t rawBytes, std::size_t rgbBytes);
    ~StageRecorder();

    static int callback(unsigned char* frame, int stage);
    bool waitForStage(int stage, std::size_t count, std::chrono::seconds limit = std::chrono::seconds(60));
    std::vector<StageFrame> frames() const;
    std::size_t count(int stage) const;
    // Most callbacks that ran at the same time.
    int mostAtOnce() const { return mostConcurrent.load(); }
    // Each call waits this long before it returns.
    void setCallbackDelay(std::chrono::milliseconds delay) { callbackDelay = delay; }
    // While held, calls wait inside the callback, before they record their frame, until
    // released.
    void holdCallbacks(bool hold);
    // Waits until a call waits inside the callback while callbacks are held.
    bool waitUntilHeld(std::chrono::seconds limit = std::chrono::seconds(30));

private:
    void record(const unsigned char* frame, int stage);

    const std::size_t rawBytes, rgbBytes;
    std::atomic<int> running{0};
    std::atomic<int> mostConcurrent{0};
    std::chrono::milliseconds callbackDelay{0};
    mutable std::mutex mutex;  // guards recorded, held, waitingHeld
    bool held = false;
    int waitingHeld = 0;
    std::condition_variable arrived;
    std::vector<StageFrame> recorded;
};

class Camera2010Test : public ::testing::Test {
protected:
    Camera2010Test();
    ~Camera2010Test() override;

    void plug(const CameraModel& model = kSorbat, int index = 0, double speedUp = 8.0);
    // A parameter team value written before the library reads it.
    static void writeTeamValue(const char* product, const char* team, const char* name, std::uint32_t value);
    static std::string stateFile(const std::string& name);
    // A still capture (1 when it succeeded).
    int captureFile(Client& library, const std::string& base, int flags);

    std::unique_ptr<outside::usb2::SimulatedCamera2010> camera;
    platform::MessageBoxCapture messages;
    platform::MessageSink window;

private:
    platform::SleepFunction previousSleep;
};

}  // namespace tqvorere2010::testing
