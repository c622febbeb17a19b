#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>
#include <vector>

#include <outside/usb2/SimulatedCamera.h>

#include "DeviceTestHost.h"
#include "MeanColour.h"

namespace Usb2Test {

// One USB2 plug-in with the simulated camera model its library drives.
struct ModelUnderTest {
    const char* plugin;
    const char* typeWord;
    const outside::usb2::ModelFirmware* firmware;
    int smallResolution;  // the 640 x 480 index, quick under sanitizers
};

const std::vector<ModelUnderTest>& allModels();
const ModelUnderTest& model(const char* plugin);

inline constexpr int kFrameTimeoutMs = kDeviceTestFrameTimeoutMs;

// A profile file written before the host starts: group "Settings" naming one profile
// "Test", which holds exactly these keys (the others take the model's defaults).
void writeProfileFile(const ModelUnderTest& model, bool kit, const QVariantMap& values);
QString profileFilePath(const ModelUnderTest& model, bool kit);

// Profile values under which the scene's colours come out unchanged: the model's own
// white-balance gains, neutral tones and saturation of the chosen mode, auto exposure off,
// analog gain 0, the small resolution.
QVariantMap neutralProfile(const ModelUnderTest& model, bool kit);

// The host side of a test: the kit switch, and the USB2 plug-ins of bin/Device through the
// host's loader once the test starts it, one plug-in per model.
class Host : public DeviceTestHost {
public:
    explicit Host(bool kit);

    Base::CameraDeviceInterface* device(const ModelUnderTest& model) const;
    bool open(const ModelUnderTest& model, const QString& name);
    // The first frame shown that the camera began after this call, so after everything the
    // test changed so far; null, with a failure naming the step that did not come, when the
    // frames stop. The camera's session is the host's own, or one the test opened elsewhere
    // (a host window's).
    QImage settledFrame(const outside::usbcamera::CameraPlug& camera);
    QImage settledFrame(const outside::usbcamera::CameraPlug& camera, Gui::CameraSession* cameraSession);

    bool kitMode() const { return kit; }

private:
    bool kit;
};

// A camera of the model plugged into the simulated bus, streaming at twice its real pace:
// quick, yet slow enough that a loaded machine still reads whole frames. It has its model's
// sensor and looks at the application's specimen, the chart on its grey card.
std::unique_ptr<outside::usb2::SimulatedCamera> plugCamera(const ModelUnderTest& model, int index);

// Scales the scene so that the sensor's current exposure shows it at `level` of its values.
void exposeSceneAt(outside::usb2::SimulatedCamera& camera, double level, outside::usb2::Scene scene = {});

// The white-balance gains (red, green, blue) in force in the model's camera library, read
// from the library the plug-in has loaded.
std::array<int, 3> libraryGains(const ModelUnderTest& model);

double meanLuminance(const QImage& frame);

// Where the scene's colour patches (kScenePatches order) lie in the camera's current
// frames, found from the raw frame the camera renders: a row of the patch band and the
// middle column of each patch that the sensor window shows (-1 for a patch out of view).
struct PatchLayout {
    int row = -1;
    int centre[6] = {-1, -1, -1, -1, -1, -1};
    int halfWidth[6] = {0, 0, 0, 0, 0, 0};
};
PatchLayout findPatches(const outside::usb2::SimulatedCamera& camera, int width, int height);
// The 2010 cameras' six patches side by side over the middle half of the sensor's width, in
// its upper half: at a quarter of the frame's height, or three quarters when the frame is
// shown turned over.
PatchLayout patches2010(QSize frame, bool turnedOver);
// The 2010 cameras' scene shown upright (its band of colour patches in the upper half) or
// turned over: the red patch stands out red in the band where the scene's top belongs, and
// the same columns of the other half, the grey ramp, are far less red.
void expectSceneTop2010(const QImage& picture, bool upright);
// The mean colour of a patch in a frame; all zero for a patch out of view.
MeanColour patchColour(const QImage& frame, const PatchLayout& layout, int patch);

// A still file decoded by OpenCV, as an RGB888 image; null when OpenCV cannot read it.
QImage readStill(const QString& path);

// The check of a live frame against the scene: chromatic patches show their colour, neutral
// ones stay neutral, black, grey and white keep their order. Patches out of view are not
// checked; at least four must be in view.
void expectScenePatches(const QImage& frame, const PatchLayout& layout);

}  // namespace Usb2Test
