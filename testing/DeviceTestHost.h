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
inline constexpr int kDeviceTestFrameTimeoutMs = 120000;

// Writes a profile file before the camera is opened: one profile "Test" holding exactly
// these keys.
void writeTestProfileFile(const QString& path, const QVariantMap& values);

class DeviceTestHost {
public:
    // The plug-in whose device type this is, from the plug-ins in `deviceDir`, loaded at once.
    DeviceTestHost(const QString& deviceDir, const QString& deviceType);
    ~DeviceTestHost();
    DeviceTestHost(const DeviceTestHost&) = delete;
    DeviceTestHost& operator=(const DeviceTestHost&) = delete;

    // Loads the plug-ins (again), as the host does when it starts.
    void start();
    // Closes the session and unloads the plug-ins, as the host does when it ends.
    void stop();
    // Unloads the plug-ins and leaves the session as it is.
    void unloadPlugins();

    // The plug-in of the tested device type, or of another; null while the host is stopped.
    Base::CameraDeviceInterface* device() const { return device(testedType); }
    Base::CameraDeviceInterface* device(const QString& deviceType) const;
    // Opens the camera of the tested device, or of another device, in a live session.
    bool open(const QString& name) { return open(device(), name); }
    bool open(Base::CameraDeviceInterface* cameraDevice, const QString& name);
    void close();
    Gui::CameraSession* session() const { return cameraSession.get(); }
    // Waits for `count` more frames shown by the host and returns the newest; null on time-out.
    QImage nextFrame(int count = 1);

protected:
    // A host whose plug-ins first load at start(): its tests plug cameras, write files or set
    // the environment before that.
    struct LoadOnStart {};
    DeviceTestHost(const QString& deviceDir, const QString& deviceType, LoadOnStart);

private:
    QString pluginDir;
    QString testedType;
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    std::unique_ptr<Gui::CameraSession> cameraSession;
};
