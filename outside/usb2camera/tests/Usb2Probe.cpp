// Lists, one per line, the USB2 camera devices that open, the way the application finds
// them: through the driver stand-in, which plugs in the outside modules beside this
// program.

#include <cstdio>
#include <string>

#include <outside/usb2/FirmwareWords.h>
#include <platform/usb/KernelDriver.h>

int main()
{
    for (const outside::usb2::ModelFirmware* model : outside::usb2::kModels) {
        for (int index = 0; index < 8; ++index) {
            const std::string name = std::string(model->deviceWord) + "-" + std::to_string(index);
            const auto handle = platform::usb::openDevice((platform::usb::kDeviceNamePrefix + name).c_str());
            if (handle == platform::usb::kInvalidDeviceHandle) continue;
            std::printf("%s\n", name.c_str());
            platform::usb::closeDevice(handle);
        }
    }
    return 0;
}
