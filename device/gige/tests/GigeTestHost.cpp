#include "GigeTestHost.h"

#include "ShownFrames.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <Base/CameraDeviceInterface.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Gui/ImageDocument.h>

namespace GigeTest {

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

outside::gige::SimulatedCamera::Settings camera(const std::string& model, double framesPerSecond)
{
    outside::gige::SimulatedCamera::Settings settings;
    settings.model = model;
    settings.frameCounter = false;
    settings.framesPerSecond = framesPerSecond;
    settings.heartbeatMs = 100;
    return settings;
}

Cameras::Cameras(const std::vector<outside::gige::SimulatedCamera::Settings>& cameras, const QString& description)
    : network(std::make_shared<yrgige::MemoryNetwork>())
{
    previousSleep = platform::setSleepFunction([](uint32_t) {});
    for (const auto& settings : cameras) {
        const std::array<uint8_t, 6> mac = {0x02, 0, 0, 0, 0x20, uint8_t(adapters)};
        auto farEnd = network->plug("sim" + std::to_string(adapters), description.toStdString(), mac);
        simulated.push_back(std::make_unique<outside::gige::SimulatedCamera>(farEnd, settings));
        ++adapters;
    }
    yrgige::setNetwork(network);
}

Cameras::~Cameras()
{
    simulated.clear();
    yrgige::setNetwork(nullptr);
    platform::setSleepFunction(previousSleep);
}

void Cameras::plugAdapter(const QString& description)
{
    const std::array<uint8_t, 6> mac = {0x02, 0, 0, 0, 0x21, uint8_t(adapters)};
    network->plug("sim" + std::to_string(adapters), description.toStdString(), mac);
    ++adapters;
}

QString profileFilePath()
{
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4), QStringLiteral("Device/GigE-Settings.ini"));
}

void writeProfileFile(const QVariantMap& values)
{
    const QString path = profileFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Settings/SettingsList"), QStringList{QStringLiteral("Test")});
    file.setValue(QStringLiteral("Settings/CurrentSettings"), QStringLiteral("Test"));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        file.setValue(QStringLiteral("Test/") + value.key(), value.value());
    file.sync();
}

Host::Host() : loader(std::make_unique<Gui::DevicePluginLoader>())
{
    loader->load(QStringLiteral(OVIK_TEST_DEVICE_DIR));
    for (Base::CameraDeviceInterface* candidate : loader->devices())
        if (candidate->deviceType() == QLatin1String("GigE"))
            gigeDevice = candidate;
}

Host::~Host()
{
    close();
    loader->unloadAll();
}

bool Host::open(const QString& name)
{
    close();
    if (!gigeDevice)
        return false;
    cameraSession = openSession(gigeDevice, name);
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

}  // namespace GigeTest
