#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "GuiExport.h"

class QPluginLoader;

namespace Base {
class CameraDeviceInterface;
}

namespace Gui {

// Loads the device plug-ins ("*.dev") of a folder and keeps them loaded until unloaded.
// A file that is no plug-in, or a plug-in with another interface id, is skipped with a
// log line.
class GUI_EXPORT DevicePluginLoader {
public:
    DevicePluginLoader();
    ~DevicePluginLoader();
    DevicePluginLoader(const DevicePluginLoader&) = delete;
    DevicePluginLoader& operator=(const DevicePluginLoader&) = delete;

    // The "Device" folder beside the executable.
    static QString defaultFolder();

    // Returns the number of device objects loaded from the folder.
    int load(const QString& folder);
    QList<Base::CameraDeviceInterface*> devices() const;
    // Unloads every plug-in, which destroys its device object.
    void unloadAll();

private:
    bool loadOne(const QString& path);

    std::vector<std::unique_ptr<QPluginLoader>> loaders;
    QList<Base::CameraDeviceInterface*> loadedDevices;
};

}  // namespace Gui
