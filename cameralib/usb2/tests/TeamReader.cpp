// Loads a build of the camera library in a fresh process, opens a simulated camera and
// prints the parameters the camera object loaded from the registry: how tests see what
// another process left in the parameter teams.

#include "CameraLibrary.h"

#include <outside/usb2/SimulatedCamera.h>
#include <platform/Clock.h>

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <library> <device word>\n", argv[0]);
        return 2;
    }
    const outside::usb2::ModelFirmware* model = outside::usb2::modelByDeviceWord(argv[2]);
    if (!model) {
        std::fprintf(stderr, "unknown device word %s\n", argv[2]);
        return 2;
    }
    platform::setSleepFunction([](uint32_t) { std::this_thread::yield(); });
    outside::usb2::SimulatedCamera camera(*model, 0);
    camera.plug();
    tqvorere::testing::CameraLibrary library(argv[1]);
    if (library.CameraInit(nullptr, 0, nullptr, 1, nullptr) != 1) {
        std::fprintf(stderr, "CameraInit failed\n");
        return 1;
    }
    unsigned char team = 0, target = 0, gamma = 0, contrast = 0, saturation = 0, speed = 0;
    int ae = 0, red = 0, green = 0, blue = 0, hflip = 0;
    uint16_t gain = 0;
    library.CameraGetCurrentParameterTeam(&team);
    library.CameraGetAeState(&ae);
    library.CameraGetAeTarget(&target);
    library.CameraGetGamma(&gamma);
    library.CameraGetContrast(&contrast);
    library.CameraGetSaturation(&saturation);
    library.CameraGetFrameSpeed(&speed);
    library.CameraGetGain(&red, &green, &blue);
    library.CameraGetMirror(0, &hflip);
    library.CameraGetAnalogGain(&gain);
    std::printf("team=%d ae=%d target=%d gamma=%d contrast=%d saturation=%d speed=%d gains=%d,%d,%d hflip=%d gain=%d\n",
                team, ae, target, gamma, contrast, saturation, speed, red, green, blue, hflip, gain);
    library.CameraUnInit();
    return 0;
}
