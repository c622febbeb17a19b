/*
 * Supplies the USB3 tests with simulated cameras, a host to open them in and the results to
 * compare against. A test plugs a camera of either driver model, starts the host, which then loads
 * the plug-in, and opens the camera by its scanned name. The simulation's plugged cameras are
 * shared by the whole process, so the host's destructor unplugs them. The remaining functions turn
 * a call journal, a profile location or the simulated scene into values a test can check.
 */
#include "Usb3TestHost.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <Base/CameraDeviceInterface.h>
#include <Base/DeviceType.h>
#include <Base/FileInfo.h>
#include <Base/PathDirManager.h>
#include <Gui/ImageDocument.h>
#include <outside/usb3/Simulation.h>
#include <vantri/HalixTypes.h>

namespace Usb3Test {

namespace sim = outside::usb3;

namespace {

// Driver titles of the simulated drivers beside the camera library.
constexpr const char* kNewModelDriver = "Dravo";
constexpr const char* kLegacyDriver = "Vantri";
// One hour: a paused camera keeps running, but its next frame is due far later than a test waits.
constexpr uint32_t kPausedFramePeriodMs = 3600000;
// Where a click toggles a checkable group box: on the check box of its title.
const QPoint kGroupBoxCheck(12, 8);

}  // namespace

// The index keeps several cameras of one model apart: "Dravo-A" with 0 gives the friendly name
// "Dravo-A@0", creation text "test-0" and parameter file "Test0".
sim::NewModelCameraConfig newModelCamera(const std::string& model, int index)
{
    sim::NewModelCameraConfig config;
    config.model = model;
    config.friendlyName = model + "@" + std::to_string(index);
    config.creationText = "test-" + std::to_string(index);
    config.parameterFile = "Test" + std::to_string(index);
    config.maxWidth = 640;
    config.maxHeight = 480;
    // The last choice is never offered.
    config.quickRoi = {{640, 480, 0, 0}, {320, 240, 0, 0}, {161, 121, 0, 0}, {16, 16, 0, 0}};
    config.framePeriodMs = kFramePeriodMs;
    return config;
}

sim::LegacyCameraConfig legacyCamera(const std::string& model, int index)
{
    sim::LegacyCameraConfig config;
    config.model = model;
    config.friendlyName = model + " Legacy@" + std::to_string(index);
    config.linkName = "\\\\.\\test-" + std::to_string(index);
    config.maxWidth = 640;
    config.maxHeight = 480;
    config.resolutions = {{640, 480, 0, 0, "640x480"}, {320, 240, 0, 0, "320x240"}, {161, 121, 0, 0, "161x121"}};
    config.framePeriodMs = kFramePeriodMs;
    return config;
}

std::shared_ptr<sim::SimulatedNewCamera> plugNew(const sim::NewModelCameraConfig& config)
{
    return sim::plugNewCamera(kNewModelDriver, config);
}

std::shared_ptr<sim::SimulatedLegacyCamera> plugLegacy(const sim::LegacyCameraConfig& config)
{
    return sim::plugLegacyCamera(kLegacyDriver, config);
}

// Resuming sets kFramePeriodMs, so a period chosen earlier through setFramePeriod must be set
// again.
void PluggedCamera::pause(bool paused) const
{
    setFramePeriod(paused ? kPausedFramePeriodMs : kFramePeriodMs);
}

// Needs one of the two pointers set, as plug() leaves them; with both null the legacy branch would
// dereference null.
void PluggedCamera::setFramePeriod(uint32_t milliseconds) const
{
    if (newModel)
        newModel->setFramePeriod(milliseconds);
    else
        legacy->setFramePeriod(milliseconds);
}

bool PluggedCamera::inUse() const
{
    return newModel ? newModel->deviceExists() : legacy->deviceExists();
}

PluggedCamera plug(DriverModel model, const std::string& modelText, int index)
{
    if (model == DriverModel::New)
        return {plugNew(newModelCamera(modelText, index)), nullptr};
    return {nullptr, plugLegacy(legacyCamera(modelText, index))};
}

Host::Host()
    : DeviceTestHost(QStringLiteral(OVIK_TEST_DEVICE_DIR), YrBaseDeviceTypeName(QStringLiteral("USB3")), LoadOnStart{})
{
    // The base constructor has already run, but loading waits for the start, so the variable is
    // empty before the camera library is loaded.
    qputenv(sim::kSimulatedCamerasVariable, QByteArray());
}

Host::~Host()
{
    // The base destructor runs after this body, so without this call the cameras would vanish
    // under a running host.
    stop();
    sim::unplugAllNewCameras();
    sim::unplugAllLegacyCameras();
}

Controls::TaskPanel* Host::panel() const
{
    return device() ? qobject_cast<Controls::TaskPanel*>(device()->cameraSettingsWidget()) : nullptr;
}

bool Host::open(const QString& name)
{
    close();
    Base::CameraDeviceInterface* cameraDevice = device();
    // Scans before opening; a name the scan does not list gives false without an open attempt.
    return cameraDevice && cameraDevice->scanDevice().contains(name) && DeviceTestHost::open(cameraDevice, name);
}

bool Host::keepSceneColours()
{
    auto* whiteBalance = control<QGroupBox>("autoWBGroupBox");
    auto* colourDefault = control<QPushButton>("colorDefaultBtn");
    if (!whiteBalance || !colourDefault)
        return false;
    if (whiteBalance->isChecked())
        QTest::mouseClick(whiteBalance, Qt::LeftButton, {}, kGroupBoxCheck);
    // Confirms the click took effect; a click on a disabled button would do nothing, yet true
    // would be returned.
    if (whiteBalance->isChecked() || !colourDefault->isEnabled())
        return false;
    QTest::mouseClick(colourDefault, Qt::LeftButton);
    return true;
}

std::vector<std::string> legacyCalls(const sim::SimulatedLegacyCamera& camera, const std::vector<int>& operations)
{
    std::vector<std::string> calls;
    for (const sim::JournalEntry& entry : camera.journal()) {
        if (std::find(operations.begin(), operations.end(), entry.slot) == operations.end())
            continue;
        // Numbers print with up to six significant digits: slot 76 with 1, 1.5, 1.2 and 0.9
        // becomes "76 1 1.5 1.2 0.9".
        QString text = QString::number(entry.slot);
        for (double argument : entry.arguments)
            text += QLatin1Char(' ') + QString::number(argument);
        calls.push_back(text.toStdString());
    }
    return calls;
}

QString profileFilePath(const QString& cameraName)
{
    const QString store = QStringLiteral("%1-%2").arg(YrBaseDeviceTypeName(QStringLiteral("USB3")), cameraName);
    return Base::FileInfo::pathJoin(YrBasePathDirManager()->getSystemDir(4),
                                    QStringLiteral("Device/%1-Settings.ini").arg(store));
}

QRgb sceneColour(int x, int y, int width, int height)
{
    const sim::Rgb colour = sim::Scene().at(x, y, width, height);
    return qRgb(colour.red, colour.green, colour.blue);
}

QImage expectedFrame(DriverModel model, int width, int height)
{
    std::vector<uint8_t> bgr = sim::expectedBgr(sim::Scene(), HALIX_BAYER_RG8, width, height);
    if (model == DriverModel::Legacy) {
        const std::vector<uint8_t> raw = sim::renderRaw(sim::Scene(), HALIX_BAYER_RG8, width, height);
        sim::demosaicToBgr(raw.data(), raw.size(), HALIX_BAYER_RG8, width, height, bgr.data());
    }
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // The buffer is bottom-up with unpadded rows: for 161 x 121, y 0 reads row 120 at byte 120
        // * 161 * 3 = 57960. QImage pads its rows to four bytes, so pixels are set singly,
        // swapping BGR to RGB.
        const uint8_t* row = bgr.data() + static_cast<size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]));
    }
    return image;
}

}  // namespace Usb3Test
