// Lists, one per line, the USB2 camera devices that open, the way the application finds
// them: through the driver stand-in, which plugs in the outside modules beside this
// program.

#include <cstdio>
#include <string>

#include <outside/usb2/Protocol.h>
#include <platform/usb/KernelDriver.h>
#include <tqvorere/Protocol2010.h>

namespace {

void listDevices(const char* deviceWord, int count)
{
    for (int index = 0; index < count; ++index) {
        const std::string name = std::string(deviceWord) + "-" + std::to_string(index);
        const auto handle = platform::usb::openDevice((platform::usb::kDeviceNamePrefix + name).c_str());
        if (handle == platform::usb::kInvalidDeviceHandle) continue;
        std::printf("%s\n", name.c_str());
        platform::usb::closeDevice(handle);
    }
}

}  // namespace

int main()
{
    for (const outside::usb2::ModelFirmware* model : outside::usb2::kModels)
        listDevices(model->deviceWord, 8);
    for (const tqvorere2010::CameraModel* model : {&tqvorere2010::kSorbat, &tqvorere2010::kOmbrel})
        listDevices(model->deviceWord, tqvorere2010::kDeviceNames);
    return 0;
}
