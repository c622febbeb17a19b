/*
 * Sets up the simulated GigE surroundings of the tests: camera settings, an in-memory network with
 * one adapter per camera, the profile file and the plug-in's host. A Cameras object replaces the
 * library's network and the platform's sleep function for its lifetime, so the tests build it
 * before the Host and let the Host end first. Adapters are numbered by one running count, whether
 * they carry a camera or not.
 */
#include "GigeTestHost.h"

#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>

namespace GigeTest {

outside::gige::SimulatedCamera::Settings camera(const std::string& model, double framesPerSecond)
{
    outside::gige::SimulatedCamera::Settings settings;
    settings.model = model;
    settings.frameCounter = false;
    settings.framesPerSecond = framesPerSecond;
    settings.heartbeatMs = 100;
    settings.unitExposureMs = kProfileExposureMs;
    return settings;
}

Cameras::Cameras(const std::vector<outside::gige::SimulatedCamera::Settings>& cameras, const QString& description)
    : network(std::make_shared<yrgige::MemoryNetwork>())
{
    previousSleep = platform::setSleepFunction([](uint32_t) {});
    for (const auto& settings : cameras) {
        // The running count in the last byte gives every camera adapter its own address.
        const std::array<uint8_t, 6> mac = {0x02, 0, 0, 0, 0x20, uint8_t(adapters)};
        auto farEnd = network->plug("sim" + std::to_string(adapters), description.toStdString(), mac);
        simulated.push_back(std::make_unique<outside::gige::SimulatedCamera>(farEnd, settings));
        ++adapters;
    }
    yrgige::setNetwork(network);
}

Cameras::~Cameras()
{
    // The cameras hold the far ends of the network's links, so they end before the library lets go
    // of the network.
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
    writeTestProfileFile(profileFilePath(), values);
}

Host::Host()
    : DeviceTestHost(QStringLiteral(OVIK_TEST_DEVICE_DIR), QStringLiteral("GigE"))
{
}

}  // namespace GigeTest
