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
        QDir(Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4), QStringLiteral("Device")))
            .removeRecursively();
    }
};

const bool freshProfilesListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfiles);
    return true;
}();

}  // namespace

void writeTestProfileFile(const QString& path, const QVariantMap& values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Settings/SettingsList"), QStringList{QStringLiteral("Test")});
    file.setValue(QStringLiteral("Settings/CurrentSettings"), QStringLiteral("Test"));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setValue(QStringLiteral("Test/") + value.key(), value.value());
    file.sync();
}

DeviceTestHost::DeviceTestHost(const QString& deviceDir, const QString& deviceType)
    : loader(std::make_unique<Gui::DevicePluginLoader>())
{
    loader->load(deviceDir);
    for (Base::CameraDeviceInterface* candidate : loader->devices()) {
        if (candidate->deviceType() == deviceType)
            testedDevice = candidate;
    }
}

DeviceTestHost::~DeviceTestHost()
{
    unload();
}

void DeviceTestHost::unload()
{
    close();
    loader->unloadAll();
    testedDevice = nullptr;
}

bool DeviceTestHost::open(const QString& name)
{
    close();
    if (!testedDevice)
        return false;
    cameraSession = openSession(testedDevice, name);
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
