#include "StreamTestHost.h"

#include "ShownFrames.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include <Base/CameraDeviceInterface.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Base/StateRoot.h>
#include <Gui/ImageDocument.h>

namespace StreamTest {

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

std::shared_ptr<outside::capture::SimulatedCaptureCamera> plugCamera(std::optional<std::string> friendlyName)
{
    return outside::capture::SimulatedCaptureCamera::plug(std::move(friendlyName), kTestFramesPerSecond);
}

QString profileFilePath(const QString& displayName)
{
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                    QStringLiteral("Device/WDM Camera-%1-Settings.ini").arg(displayName));
}

void writeProfileFile(const QString& displayName, const QVariantMap& values)
{
    const QString path = profileFilePath(displayName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Settings/SettingsList"), QStringList{QStringLiteral("Test")});
    file.setValue(QStringLiteral("Settings/CurrentSettings"), QStringLiteral("Test"));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setValue(QStringLiteral("Test/") + value.key(), value.value());
    file.sync();
}

StdoutCapture::StdoutCapture()
    : path(QDir(Base::stateRoot()).filePath(QStringLiteral("stdout.txt")).toStdString())
{
    std::fflush(stdout);
    savedStdout = dup(STDOUT_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    ::close(file);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

std::string StdoutCapture::finish()
{
    if (savedStdout >= 0) {
        std::fflush(stdout);
        dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);
        savedStdout = -1;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Host::Host()
    : loader(std::make_unique<Gui::DevicePluginLoader>())
{
    loader->load(QStringLiteral(OVIK_TEST_DEVICE_DIR));
    for (Base::CameraDeviceInterface* candidate : loader->devices()) {
        if (candidate->deviceType() == QLatin1String("WDM Camera"))
            streamDevice = candidate;
    }
}

Host::~Host()
{
    close();
    loader->unloadAll();
    platform::capture::SimulatedSources::instance().unplugAll();
}

bool Host::open(const QString& name)
{
    close();
    if (!streamDevice)
        return false;
    cameraSession = openSession(streamDevice, name);
    return cameraSession != nullptr;
}

void Host::close()
{
    if (cameraSession)
        cameraSession->close();
    cameraSession.reset();
}

QImage Host::nextFrame(int count)
{
    return nextShownFrame(cameraSession.get(), count, kFrameTimeoutMs);
}

}  // namespace StreamTest
