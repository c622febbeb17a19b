#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Base/CameraDeviceInterface.h>
#include <Controls/TaskPanel.h>

// One USB2 device plug-in loaded from the build's Device folder with the kit switch set
// as asked. Its camera library is the recording stand-in beside the test program. The
// device object (and with it the panel and its profile store) goes with this object.
class LoadedDevice {
public:
    // prepareProfiles, when given, writes the profile file before the plug-in reads it.
    LoadedDevice(const QString& pluginName, bool useKit,
                 const std::function<void(QSettings&)>& prepareProfiles = {});
    ~LoadedDevice();
    LoadedDevice(const LoadedDevice&) = delete;
    LoadedDevice& operator=(const LoadedDevice&) = delete;

    Base::CameraDeviceInterface* device() const { return deviceObject; }
    Controls::TaskPanel* panel() const { return settingsPanel; }

    template <typename Control>
    Control* control(const char* name) const
    {
        return settingsPanel->findChild<Control*>(QString::fromLatin1(name));
    }

    // Lists the cameras and opens the first; returns its name.
    QString openCamera();
    // The library calls made since the last time they were taken.
    std::vector<std::string> takeCalls();

    // Destroys the device object, which writes the profile file, and returns the file.
    std::unique_ptr<QSettings> closeAndReadProfiles();

private:
    QString storeName;
    Base::CameraDeviceInterface* deviceObject = nullptr;
    Controls::TaskPanel* settingsPanel = nullptr;
    void (*takeLibraryCalls)(std::vector<std::string>*) = nullptr;
};

// The profile file of a store name under the host's system directory.
QString profileFilePath(const QString& storeName);
