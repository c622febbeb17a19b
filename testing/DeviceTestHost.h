#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>

#include <Gui/CameraSession.h>
#include <Gui/DevicePluginLoader.h>

namespace Base {
class CameraDeviceInterface;
}

// The host side of a device plug-in's end-to-end tests: the plug-ins of one folder loaded by
// the host's loader, the plug-in of one device type, and at most one camera session. Every
// test of a program that links this starts without profile files.

// Generous bound for anything that waits on frames on a loaded machine.
inline constexpr int kDeviceTestFrameTimeoutMs = 30000;

// Writes a profile file before the camera is opened: one profile "Test" holding exactly
// these keys.
void writeTestProfileFile(const QString& path, const QVariantMap& values);

class DeviceTestHost {
public:
    // The plug-in whose device type this is, from the plug-ins in `deviceDir`.
    DeviceTestHost(const QString& deviceDir, const QString& deviceType);
    ~DeviceTestHost();
    DeviceTestHost(const DeviceTestHost&) = delete;
    DeviceTestHost& operator=(const DeviceTestHost&) = delete;

    Base::CameraDeviceInterface* device() const { return testedDevice; }
    bool open(const QString& name);
    void close();
    Gui::CameraSession* session() const { return cameraSession.get(); }
    // Waits for `count` more frames shown by the host and returns the newest; null on time-out.
    QImage nextFrame(int count = 1);

protected:
    // Closes the session and unloads the plug-ins; a host that tears down more after
    // the plug-ins are gone calls this first.
    void unload();

private:
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    Base::CameraDeviceInterface* testedDevice = nullptr;
    std::unique_ptr<Gui::CameraSession> cameraSession;
};
