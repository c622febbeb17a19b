// A simulated legacy logic driver ("<title>.tqcam"): lists and creates the simulated cameras
// plugged in under its own file title. Built without GetLogicCameraList or
// CreateLogicDevice for the tests of drivers that lack them.

#include <outside/usb3/LegacyCamera.h>
#include <platform/Module.h>

#if defined(OVIK_USB3_DEMO_CAMERAS)
#include <outside/usb3/Simulation.h>
#endif

namespace {

std::string driverTitle()
{
    const std::string path = platform::modulePathOf(reinterpret_cast<const void*>(&driverTitle));
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t suffix = name.find(kLogicDriverSuffix);
    return suffix == std::string::npos ? name : name.substr(0, suffix);
}

}  // namespace

#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

#if !defined(OVIK_USB3_WITHOUT_LIST)
DRIVER_EXPORT int GetLogicCameraList(HalixDeviceInfo* records, int* count)
{
#if defined(OVIK_USB3_DEMO_CAMERAS)
    outside::usb3::plugCamerasFromEnvironment();
#endif
    return outside::usb3::legacyGetLogicCameraList(driverTitle(), records, count);
}
#endif

#if !defined(OVIK_USB3_WITHOUT_CREATE)
DRIVER_EXPORT int CreateLogicDevice(const char* friendlyName, TqcamLogicDevice** device)
{
    return outside::usb3::legacyCreateLogicDevice(driverTitle(), friendlyName, device);
}
#endif

DRIVER_EXPORT void DeleteDevice(TqcamLogicDevice* device)
{
    outside::usb3::legacyDeleteDevice(device);
}
