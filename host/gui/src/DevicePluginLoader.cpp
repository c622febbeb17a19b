/*
 * Finds camera plug-ins in a folder, loads those whose metadata carries the expected interface id
 * and keeps their device objects for the host. load hands each matching file to loadOne, which
 * adds to two lists in step: the device pointers and the loaders that hold their libraries.
 * Pointers obtained from devices must not be used after unloadAll, which the destructor also runs.
 */
#include "Gui/DevicePluginLoader.h"

#include <Base/CameraDeviceInterface.h>
#include <Base/Log.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>

namespace Gui {

DevicePluginLoader::DevicePluginLoader() = default;

DevicePluginLoader::~DevicePluginLoader()
{
    unloadAll();
}

QString DevicePluginLoader::defaultFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Device");
}

int DevicePluginLoader::load(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        YrBaseLog(Base::kLogLevelHost, QStringLiteral("No device plug-in folder %1").arg(folder));
        return 0;
    }
    int count = 0;
    // Sorting by name makes the load order, and with it the order of devices(), follow the file
    // names.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.dev")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (loadOne(file.absoluteFilePath()))
            ++count;
    }
    return count;
}

bool DevicePluginLoader::loadOne(const QString& path)
{
    auto loader = std::make_unique<QPluginLoader>(path);
    // The interface id is read from the plug-in's metadata without loading the library.
    const QString iid = loader->metaData().value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(OVIK_CAMERA_DEVICE_INTERFACE_IID)) {
        const QString reason = iid.isEmpty() ? QStringLiteral("not a Qt plug-in")
                                             : QStringLiteral("interface id \"%1\"").arg(iid);
        YrBaseLog(Base::kLogLevelHost, QStringLiteral("Skipping device plug-in %1: %2").arg(path, reason));
        return false;
    }
    QObject* instance = loader->instance();
    auto* device = qobject_cast<Base::CameraDeviceInterface*>(instance);
    // For a library that is already loaded, Qt returns the same root object again, so a repeated
    // file shows up as a device the list already holds.
    if (!device || loadedDevices.contains(device)) {
        const QString reason = !instance ? loader->errorString()
                                         : !device ? QStringLiteral("no camera-device interface")
                                                   : QStringLiteral("already loaded");
        YrBaseLog(Base::kLogLevelHost, QStringLiteral("Skipping device plug-in %1: %2").arg(path, reason));
        if (instance && !device)
            loader->unload();
        return false;
    }
    YrBaseLog(Base::kLogLevelHost, QStringLiteral("Loaded device plug-in %1").arg(path));
    loadedDevices.append(device);
    loaders.push_back(std::move(loader));
    return true;
}

QList<Base::CameraDeviceInterface*> DevicePluginLoader::devices() const
{
    return loadedDevices;
}

void DevicePluginLoader::unloadAll()
{
    // The pointers go first, because unloading a library deletes the root object they point to.
    loadedDevices.clear();
    while (!loaders.empty()) {
        // Destroying a QPluginLoader does not unload its library, so unload is called before the
        // loader is dropped. Going from the back takes the plug-ins in reverse load order.
        loaders.back()->unload();
        loaders.pop_back();
    }
}

}  // namespace Gui
