#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include <Gui/CameraSession.h>
#include <Gui/DevicePluginLoader.h>
#include <outside/gige/SimulatedCamera.h>
#include <platform/Clock.h>
#include <yrgige/Link.h>

namespace Base {
class CameraDeviceInterface;
}

namespace GigeTest {

// Generous bound for anything that waits on frames on a loaded machine.
inline constexpr int kFrameTimeoutMs = 30000;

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

// The host side: the device plug-ins of bin/Device through the host's loader, and at most
// one camera session.
class Host {
public:
    Host();
    ~Host();

    Base::CameraDeviceInterface* device() const { return gigeDevice; }
    bool open(const QString& name);
    void close();
    Gui::CameraSession* session() const { return cameraSession.get(); }
    // Waits for `count` more frames shown by the host and returns the newest; null on time-out.
    QImage nextFrame(int count = 1);

private:
    std::unique_ptr<Gui::DevicePluginLoader> loader;
    Base::CameraDeviceInterface* gigeDevice = nullptr;
    std::unique_ptr<Gui::CameraSession> cameraSession;
};

}  // namespace GigeTest
