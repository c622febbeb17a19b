#include <outside/usb2/Specimen.h>

#include <outside/usb2/SimulatedCamera.h>
#include <outside/usb2/SimulatedCamera2010.h>

namespace outside::usb2 {

namespace {

// The chart on its grey card, dim enough that the cameras' default exposure lies near the
// auto-exposure target, where its row steps are fine adjustments.
constexpr double kSpecimenBrightness = 0.15;
// The same for the 2010 cameras' default exposure and analog gain.
constexpr double kSpecimenBrightness2010 = 3.5;

Scene specimen(double brightness)
{
    Scene scene;
    scene.brightness = brightness;
    scene.chartWidth = kHalfWidthChart;
    return scene;
}

}  // namespace

void showApplicationSpecimen(SimulatedCamera& camera)
{
    camera.setSensorResponse(sensorResponse(camera.model()));
    camera.setScene(specimen(kSpecimenBrightness));
}

void showApplicationSpecimen(SimulatedCamera2010& camera)
{
    camera.setSensorResponse(sensorResponse2010(camera.model()));
    camera.setScene(specimen(kSpecimenBrightness2010));
}

}  // namespace outside::usb2
