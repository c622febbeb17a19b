#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

#include <outside/capture/SimulatedCaptureCamera.h>

#include "DeviceTestHost.h"

namespace StreamTest {

inline constexpr int kFrameTimeoutMs = kDeviceTestFrameTimeoutMs;
// Simulated cameras stream quickly, yet slowly enough for sanitizer builds.
inline constexpr double kTestFramesPerSecond = 60.0;

std::shared_ptr<outside::capture::SimulatedCaptureCamera> plugCamera(std::optional<std::string> friendlyName);

// The profile file of a listed camera, and one written before the camera is opened: one
// profile "Test" holding exactly these keys.
QString profileFilePath(const QString& displayName);
void writeProfileFile(const QString& displayName, const QVariantMap& values);

// Everything written to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    // What was written so far, and stops capturing.
    std::string finish();

private:
    int savedStdout = -1;
    std::string path;
};

// The stream-capture plug-in of bin/Device through the host's loader; the simulated
// capture devices are unplugged once the plug-ins are gone.
class Host : public DeviceTestHost {
public:
    Host();
    ~Host();
};

}  // namespace StreamTest
