#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include <Controls/TaskPanel.h>
#include <outside/usb3/LegacyCamera.h>
#include <outside/usb3/NewModelCamera.h>
#include <outside/usb3/Scene.h>

#include "DeviceTestHost.h"

namespace Usb3Test {

inline constexpr int kFrameTimeoutMs = kDeviceTestFrameTimeoutMs;

// Small, quick cameras of either driver model, plugged in under the titles of the drivers
// that lie beside the camera library. Resolution 0 is 640 x 480, 1 is 320 x 240 and 2 is
// 161 x 121 (rows of the host's image padded).
outside::usb3::NewModelCameraConfig newModelCamera(const std::string& model, int index);
outside::usb3::LegacyCameraConfig legacyCamera(const std::string& model, int index);
std::shared_ptr<outside::usb3::SimulatedNewCamera> plugNew(const outside::usb3::NewModelCameraConfig& config);
std::shared_ptr<outside::usb3::SimulatedLegacyCamera> plugLegacy(const outside::usb3::LegacyCameraConfig& config);

enum class DriverModel { New, Legacy };
inline constexpr uint32_t kFramePeriodMs = 15;

// One plugged camera of either model.
struct PluggedCamera {
    std::shared_ptr<outside::usb3::SimulatedNewCamera> newModel;
    std::shared_ptr<outside::usb3::SimulatedLegacyCamera> legacy;
    // Holds back or resumes the camera's frames.
    void pause(bool paused) const;
    void setFramePeriod(uint32_t milliseconds) const;
    // Whether the library holds the camera's device (opened and not yet closed).
    bool inUse() const;
};
PluggedCamera plug(DriverModel model, const std::string& modelText, int index);

// The USB3 plug-in of bin/Device through the host's loader (which loads the camera library
// and its drivers) once the test starts it. No camera is plugged in from the environment;
// tests plug their own, and every camera is unplugged once the plug-ins are gone.
class Host : public DeviceTestHost {
public:
    Host();
    ~Host();

    Controls::TaskPanel* panel() const;
    template <typename Control>
    Control* control(const char* name) const
    {
        return panel()->findChild<Control*>(QString::fromLatin1(name));
    }

    // Scans and opens the camera in a live session.
    bool open(const QString& name);
    // As a user does: switches the panel's automatic white balance off and returns the
    // colour gains to the camera's own (the colour Default), so that the frames that follow
    // show the scene in its own colours.
    bool keepSceneColours();
};

// The calls of the given operations (slots) that a legacy camera's logic device received,
// oldest first, each as "<slot> <argument> ...".
std::vector<std::string> legacyCalls(const outside::usb3::SimulatedLegacyCamera& camera, const std::vector<int>& operations);

// The profile file of the store that the first camera opened names.
QString profileFilePath(const QString& cameraName);

// The scene's colour at a point of a width x height image, as RGB.
QRgb sceneColour(int x, int y, int width, int height);
// The image the model's processing makes of the scene (the legacy image-processing module
// demosaics the raw frame, whose last column of an odd width has no blue sample), top-down
// RGB888 as the host shows it.
QImage expectedFrame(DriverModel model, int width, int height);

}  // namespace Usb3Test
