// The simulated video encoder ("Encoder.dll").

#include <outside/usb3/EncoderSim.h>

extern "C" __attribute__((visibility("default"))) AviEncoder* CreateEncoder()
{
    return outside::usb3::createSimulatedEncoder();
}
