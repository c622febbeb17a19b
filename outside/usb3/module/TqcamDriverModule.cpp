// A simulated new-model driver ("<title>.tqcam.dll"): lists and creates the simulated cameras
// plugged in under its own file title.

#include <outside/usb3/NewModelCamera.h>
#include <platform/Module.h>

#if defined(OVIK_USB3_DEMO_CAMERAS)
#include <outside/usb3/Simulation.h>
#endif

namespace {

std::string driverTitle()
{
    // The function passes its own address, so the path is that of the loaded library holding this
    // code, and a copy under another title lists its own cameras.
    const std::string path = platform::modulePathOf(reinterpret_cast<const void*>(&driverTitle));
    // Without a slash rfind gives npos, which wraps to 0 when 1 is added, so the whole path is
    // taken as the name.
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t suffix = name.find(kTqcamDriverSuffix);
    return suffix == std::string::npos ? name : name.substr(0, suffix);
}

}  // namespace

#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

DRIVER_EXPORT int EnumDevice(void* records, int maxCount)
{
#if defined(OVIK_USB3_DEMO_CAMERAS)
    // Has to come before the listing, or the first enumeration would miss the cameras from the
    // environment.
    outside::usb3::plugCamerasFromEnvironment();
#endif
    return outside::usb3::newModelEnumDevice(driverTitle(), records, maxCount);
}

#if !defined(OVIK_USB3_WITHOUT_CREATE)
DRIVER_EXPORT TqcamDevice* CreateDeviceObj(const char* creationText)
{
    return outside::usb3::newModelCreateDevice(driverTitle(), creationText);
}
#endif

DRIVER_EXPORT void DeleteDeviceObj(TqcamDevice* device)
{
    outside::usb3::newModelDeleteDevice(device);
}
