#pragma once

// CTQCamera: one legacy logic driver and the logic device it made for one camera. Loads
// the driver, creates, opens and initialises the device, keeps the camera's paired values
// (a state and its level) and forwards device operations one at a time under its lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include <platform/CriticalSection.h>
#include <platform/Module.h>
#include <vantri/LogicDriver.h>

namespace vantri {

class CTQCamera {
public:
    CTQCamera();
    virtual ~CTQCamera();
    CTQCamera(const CTQCamera&) = delete;
    CTQCamera& operator=(const CTQCamera&) = delete;

    // Loads "<folder>/<title>.tqcam" and creates the device: 1, -1 (driver not loadable),
    // -4 (no title or name), -1100 (no device made) or -1101 (no CreateLogicDevice).
    int CreateLogicDevice(const std::string& folder, const std::string& title, const std::string& friendlyName);
    // Checks the interface version, opens the device with the link name, hands it the
    // image-processing object and loads the start-up parameters: 1 or the failing step's
    // result, -1 on a version mismatch, -3 when an exception is raised inside.
    int InitCamera(const std::string& friendlyName, ImgpObject* processing, const std::string& linkName);
    int LoadParameters(uint8_t team);
    int LoadParameterFromIni();
    int OpenVideo();
    int CloseVideo();
    int PauseVideo();
    int SnapTrigger();
    int GetCapability(HalixCapability* out);
    int currentWidth();
    int currentHeight();
    // Calls the device's close operation under the lock.
    void closeDevice();

    // Setters that keep the value passed in the cache; -3 before InitCamera.
    int setExposureTime(uint64_t exposure);
    int setAeState(int state);
    int setAeTarget(uint8_t target);
    int setAntiFlickerState(int state);
    int setLightFrequency(uint8_t frequency);
    int setGamma(uint8_t gamma);
    int setGammaState(int state);
    int setContrast(uint8_t contrast);
    int setContrastState(int state);
    int setSaturation(uint8_t saturation);
    int setSaturationState(int state);
    int setSharpness(uint8_t sharpness);
    int setSharpnessState(int state);
    int setBlackLevel(int red, int green, int blue, int maximum);
    int setBlackLevelState(int state);

    // Getters that refresh the cache from the device.
    int getAe(int* state, uint8_t* target);
    int getAntiFlicker(int* state, uint8_t* frequency);
    int getGamma(int* state, uint8_t* gamma);
    int getContrast(int* state, uint8_t* contrast);
    int getSaturation(int* state, uint8_t* saturation);
    int getSharpness(int* state, uint8_t* sharpness);
    int getBlackLevel(int* state, int* red, int* green, int* blue);
    int getExposureTime(uint64_t* exposure, uint64_t* maximum, uint64_t* minimum);

    // One device operation under the lock; -3 without a device.
    template <typename... Params, typename... Args>
    int call(int (*TqcamLogicDeviceOps::*operation)(TqcamLogicDevice*, Params...), Args&&... arguments)
    {
        platform::CriticalSectionLock guard(lock);
        if (!device)
            return -3;
        return (device->ops->*operation)(device, std::forward<Args>(arguments)...);
    }
    // The same, -3 also before InitCamera.
    template <typename... Params, typename... Args>
    int callInitialised(int (*TqcamLogicDeviceOps::*operation)(TqcamLogicDevice*, Params...), Args&&... arguments)
    {
        platform::CriticalSectionLock guard(lock);
        if (!initialised || !device)
            return -3;
        return (device->ops->*operation)(device, std::forward<Args>(arguments)...);
    }

    // The logic device itself, for the calls made without the wrapper's lock (frame get and
    // release on the image thread, requests); null when none.
    TqcamLogicDevice* logicDevice() const { return device; }
    bool isInitialised() const { return initialised; }
    bool isRunning() const { return running; }
    int videoState() const { return state; }
    const std::string& driverFolder() const { return folder; }
    const std::string& driverPath() const { return path; }
    platform::CriticalSection& deviceLock() { return lock; }

private:
    void rereadCache();

    std::atomic<int> state{2};  // 2 stopped, 0 running, 1 paused
    std::atomic<bool> running{false};
    bool initialised = false;
    std::string folder;
    std::string path;
    platform::Module driver;
    DeleteDeviceFunction deleteDevice = nullptr;
    TqcamLogicDevice* device = nullptr;
    platform::CriticalSection lock;  // guards the device calls and the cached values below
    uint64_t exposureTime = 0;
    int aeState = 0;
    uint8_t aeTarget = 0;
    int aeThird = 0;
    int antiFlickerState = 0;
    uint8_t lightFrequency = 0;
    int saturationState = 0;
    uint8_t saturation = 0;
    int sharpnessState = 0;
    uint8_t sharpness = 0;
    int gammaState = 0;
    uint8_t gamma = 0;
    int contrastState = 0;
    uint8_t contrast = 0;
    int blackLevelState = 0;
    int blackLevel[3] = {0, 0, 0};
};

}  // namespace vantri
