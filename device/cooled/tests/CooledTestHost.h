#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>

#include <Gui/DevicePluginLoader.h>
#include <Gui/Dialogs.h>
#include <Gui/MainWindow.h>
#include <outside/cooled/SimulatedUsbCamera.h>
#include <qCam/qCam.h>

#include "MeanColour.h"

namespace Base {
class CameraDeviceInterface;
}

namespace CooledTest {

// Generous bound for anything that waits on camera frames on a loaded machine: a frame of the
// largest cameras, shown between snapshots of a series, has taken half a minute under the
// sanitizers on two busy cores.
inline constexpr int kFrameTimeoutMs = 300000;

// The profile file of a camera type ("Device/Cryocam-<type in decimal>-Settings.ini").
QString profileFilePath(std::uint32_t type);
// A profile file written before the host starts: group "Settings" naming one profile
// "Test", which holds exactly these keys (the others take the defaults).
void writeProfileFile(std::uint32_t type, const QVariantMap& values);
// Values under which frames come quickly: the smallest preview and capture sizes of the
// type whose sensor window shows the whole scene (quickSize), a fixed exposure of 20 ms.
QVariantMap quickProfile(std::uint32_t type);
QSize quickSize(std::uint32_t type);

// A simulated camera of the type plugged in at the index, streaming faster than its pace.
std::unique_ptr<outside::cooled::SimulatedUsbCamera> plugCamera(std::uint32_t type, int index = 0);

// The host side of a test: the host window with the device plug-ins of bin/Device loaded
// by the host's loader, and the cooled-camera device among them. The messages the host and
// the plug-ins show are recorded and answered at once.
class Host {
public:
    Host();
    ~Host();

    // Unloads the plug-ins (their panels write the profile files) and loads them again.
    void restart();

    Base::CameraDeviceInterface* device() const { return cooled; }
    Gui::MainWindow& window() { return *mainWindow; }
    QWidget* panel() const;
    template <typename Control>
    Control* control(const char* name) const
    {
        QWidget* settings = panel();
        return settings != nullptr ? settings->findChild<Control*>(QString::fromLatin1(name)) : nullptr;
    }
    // The library handle of the device's current camera.
    qCamHandle handle() const;
    // The device's size of a camera (its preview size; invalid for a name not listed).
    QSize cameraSize(const QString& name) const;

    QStringList scan();
    // Opens the camera in the host window, as the camera list's open button does.
    bool open(const QString& name);
    void close();
    // Waits for `count` more frames shown by the host and returns the newest; null on time-out.
    QImage nextFrame(int count = 1);
    // The first frame shown that the device made after everything the test changed so far;
    // null, with a failure, when the frames stop.
    QImage settledFrame();
    // Waits, processing events, until the condition holds; false on time-out.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = kFrameTimeoutMs);
    // The texts of the messages shown so far, oldest first.
    QStringList messagesShown() const;

private:
    void load();
    void unload();

    Gui::DialogScript dialogs;
    std::unique_ptr<Gui::MainWindow> mainWindow;
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    Base::CameraDeviceInterface* cooled = nullptr;
};


// The scene's upper half shows red, green, blue and grey patches from left to right:
// each chromatic patch shows its colour, the grey one stays grey.
void expectPatches(const QImage& frame);

// Runs a command and gives what it wrote.
std::string run(const std::string& command);

}  // namespace CooledTest
