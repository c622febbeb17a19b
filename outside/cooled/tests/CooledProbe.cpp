// Lists, one per line, the simulated cooled cameras on the USB bus the way the application
// finds them: the bus plugs in the outside modules beside this program on the first look-up.

#include <cstdio>
#include <string>

#include <platform/usb/DeviceRegistry.h>

int main()
{
    auto& registry = platform::usb::DeviceRegistry::instance();
    registry.loadOutsideModulesOnce();
    for (const std::string& name : registry.names())
        if (name.rfind("cooled-", 0) == 0) std::printf("%s\n", name.c_str());
    return 0;
}
