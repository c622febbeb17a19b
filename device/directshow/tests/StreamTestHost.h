#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <string>

#include <Gui/CameraSession.h>
#include <Gui/DevicePluginLoader.h>
#include <outside/capture/SimulatedCaptureCamera.h>

namespace Base {
class CameraDeviceInterface;
}

namespace StreamTest {

// Generous bound for anything that waits on frames on a loaded machine.
inline constexpr int kFrameTimeoutMs = 30000;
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

// The host side: the device plug-ins of bin/Device through the host's loader, and at most
// one camera session.
class Host {
public:
    Host();
    ~Host();

    Base::CameraDeviceInterface* device() const { return streamDevice; }
    bool open(const QString& name);
    void close();
    Gui::CameraSession* session() const { return cameraSession.get(); }
    // Waits for `count` more frames shown by the host and returns the newest; null on time-out.
    QImage nextFrame(int count = 1);

private:
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    Base::CameraDeviceInterface* streamDevice = nullptr;
    std::unique_ptr<Gui::CameraSession> cameraSession;
};

}  // namespace StreamTest
