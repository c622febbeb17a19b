/*
 * Sets up one camera plug-in for a test, with a fresh profile file and a hook into the camera
 * library's record of calls. The constructor's order matters: the kit switch and the profile file
 * are in place before the plug-in is instantiated, and a missing model, library, plug-in or panel
 * throws. Tests then drive the device, drain the recorded calls and may close it early to read the
 * profile back.
 */
#include "LoadedDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <dlfcn.h>
#include <stdexcept>

#include <Base/DeviceType.h>
#include <Base/FileInfo.h>
#include <Base/KitSwitch.h>
#include <Base/PathDirManager.h>

#include "Usb2Model.h"


QString profileFilePath(const QString& storeName)
{
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                    QString("Device/%1-Settings.ini").arg(storeName));
}

LoadedDevice::LoadedDevice(const QString& pluginName, bool useKit,
                           const std::function<void(QSettings&)>& prepareProfiles)
{
    YrBaseSetUseZel(useKit);
    const CameraDevice::Usb2Model* model = CameraDevice::findUsb2Model(pluginName);
    if (!model)
        throw std::runtime_error("no USB2 model " + pluginName.toStdString());
    const QString word = model->deviceTypeWord;
    // In kit mode a type word "Abc" gives the store "Abc_ZEL" and so the file
    // "Abc_ZEL-Settings.ini".
    storeName = useKit ? word + "_ZEL" : YrBaseDeviceTypeName(word);
    QFile::remove(profileFilePath(storeName));
    if (prepareProfiles) {
        // Leaving this block destroys the QSettings object, which writes pending values to disk
        // before the plug-in is loaded.
        QSettings profiles(profileFilePath(storeName), QSettings::IniFormat);
        prepareProfiles(profiles);
    }

    // The same library the device binds; kept loaded for the whole test program.
    const QString libraryPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(model->libraryFile);
    void* library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error("cannot load " + libraryPath.toStdString());
    takeLibraryCalls = reinterpret_cast<void (*)(std::vector<std::string>*)>(dlsym(library, "fakeCameraTakeCalls"));

    QPluginLoader loader(QString(OVIK_DEVICE_DIR "/%1.dev").arg(pluginName));
    // The loader may go out of scope, since QPluginLoader unloads nothing unless told to. Once the
    // root object is deleted, a later instance() call creates a new one.
    deviceObject = qobject_cast<Base::CameraDeviceInterface*>(loader.instance());
    if (!deviceObject)
        throw std::runtime_error("cannot load the plug-in: " + loader.errorString().toStdString());
    settingsPanel = qobject_cast<Controls::TaskPanel*>(deviceObject->cameraSettingsWidget());
    if (!settingsPanel)
        throw std::runtime_error("the device offers no settings panel");
    // The library outlives a device, so calls left over from an earlier one are dropped here.
    takeCalls();
}

LoadedDevice::~LoadedDevice()
{
    delete deviceObject;
}

QString LoadedDevice::openCamera()
{
    const QStringList names = deviceObject->scanDevice();
    if (names.isEmpty() || !deviceObject->startCapture(names.first(), nullptr))
        return QString();
    return names.first();
}

std::vector<std::string> LoadedDevice::takeCalls()
{
    std::vector<std::string> calls;
    takeLibraryCalls(&calls);
    return calls;
}

std::unique_ptr<QSettings> LoadedDevice::closeAndReadProfiles()
{
    delete deviceObject;
    // With a null pointer the destructor's delete does nothing.
    deviceObject = nullptr;
    settingsPanel = nullptr;
    return std::make_unique<QSettings>(profileFilePath(storeName), QSettings::IniFormat);
}
