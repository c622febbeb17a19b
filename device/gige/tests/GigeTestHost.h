#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include <outside/gige/SimulatedCamera.h>
#include <platform/Clock.h>
#include <yrgige/Link.h>

#include "DeviceTestHost.h"

namespace GigeTest {

inline constexpr int kFrameTimeoutMs = kDeviceTestFrameTimeoutMs;

// The default profile's exposure, under which the tests' cameras render the scene at its levels.
inline constexpr double kProfileExposureMs = 130.0;

// A simulated camera of the model with a still scene, streaming quickly.
outside::gige::SimulatedCamera::Settings camera(const std::string& model, double framesPerSecond = 15.0);

// Simulated adapters with cameras on an in-memory network that the GigE library uses; the
// library's fixed pauses return at once.
class Cameras {
public:
    // One adapter per camera, each described as `description` (or "Test adapter").
    explicit Cameras(const std::vector<outside::gige::SimulatedCamera::Settings>& cameras,
                     const QString& description = QStringLiteral("Test adapter"));
    ~Cameras();
    outside::gige::SimulatedCamera& at(int index) { return *simulated.at(size_t(index)); }
    // Adds an adapter without camera.
    void plugAdapter(const QString& description);

private:
    std::shared_ptr<yrgige::MemoryNetwork> network;
    std::vector<std::unique_ptr<outside::gige::SimulatedCamera>> simulated;
    platform::SleepFunction previousSleep;
    int adapters = 0;
};

// The profile file of the GigE cameras, and one written before the host starts: one
// profile "Test" holding exactly these keys.
QString profileFilePath();
void writeProfileFile(const QVariantMap& values);

// The GigE plug-in of bin/Device through the host's loader.
class Host : public DeviceTestHost {
public:
    Host();
};

}  // namespace GigeTest
