/*
 * Runs the host's plug-in loader and a camera session for device tests, and clears the profile
 * folder before each test. start() fills the loader, device() searches it by type, open() makes a
 * session from a device, and nextFrame() waits on that session. A session is built on a device
 * that the loader supplied, so stop() closes it before unloading the plug-ins.
 */
#include "DeviceTestHost.h"

#include "ShownFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <Base/CameraDeviceInterface.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>

namespace {

// Every test starts without profile files, also when the tests share one process.
class FreshProfiles : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // GoogleTest calls this before it constructs the fixture, so profiles written by the
        // fixture or the test body survive.
        QDir(Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4), QStringLiteral("Device")))
            .removeRecursively();
    }
};

// The constant exists for its initialiser, which registers the listener without a call from
// main(). GoogleTest owns and deletes the listener.
const bool freshProfilesListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfiles);
    return true;
}();

}  // namespace

void writeTestProfileFile(const QString& path, const QVariantMap& values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSettings merges into a file that exists, so the old one goes first or its keys would
    // remain.
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Settings/SettingsList"), QStringList{QStringLiteral("Test")});
    file.setValue(QStringLiteral("Settings/CurrentSettings"), QStringLiteral("Test"));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setValue(QStringLiteral("Test/") + value.key(), value.value());
    file.sync();
}

DeviceTestHost::DeviceTestHost(const QString& deviceDir, const QString& deviceType)
    : DeviceTestHost(deviceDir, deviceType, LoadOnStart{})
{
    // The delegated constructor has finished by now, so the destructor still runs if loading
    // throws.
    start();
}

DeviceTestHost::DeviceTestHost(const QString& deviceDir, const QString& deviceType, LoadOnStart)
    : pluginDir(deviceDir), testedType(deviceType)
{
}

DeviceTestHost::~DeviceTestHost()
{
    stop();
}

void DeviceTestHost::start()
{
    loader = std::make_unique<Gui::DevicePluginLoader>();
    loader->load(pluginDir);
}

void DeviceTestHost::stop()
{
    close();
    unloadPlugins();
}

void DeviceTestHost::unloadPlugins()
{
    if (loader)
        loader->unloadAll();
    loader.reset();
}

Base::CameraDeviceInterface* DeviceTestHost::device(const QString& deviceType) const
{
    if (!loader)
        return nullptr;
    for (Base::CameraDeviceInterface* candidate : loader->devices()) {
        if (candidate->deviceType() == deviceType)
            return candidate;
    }
    return nullptr;
}

bool DeviceTestHost::open(Base::CameraDeviceInterface* cameraDevice, const QString& name)
{
    // The earlier session ends even if the new camera then fails to open, which leaves session()
    // null.
    close();
    cameraSession = openSession(cameraDevice, name);
    return cameraSession != nullptr;
}

void DeviceTestHost::close()
{
    if (cameraSession)
        cameraSession->close();
    cameraSession.reset();
}

QImage DeviceTestHost::nextFrame(int count)
{
    return nextShownFrame(cameraSession.get(), count, kDeviceTestFrameTimeoutMs);
}
