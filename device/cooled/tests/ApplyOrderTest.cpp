// The order in which a profile reaches the camera library. This program puts itself between
// the plug-in and libqCam.so: it exports the library's setters, which the plug-in binds to
// first, records each call and hands it on to the library's own function, taken from the
// library itself (the linker leaves the library out of this program when nothing in it
// calls the library directly, and the plug-in loads it privately).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QSettings>

#include <dlfcn.h>

#include <Base/CameraDeviceInterface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "CooledTestHost.h"

using namespace CooledTest;

namespace {

std::atomic<bool> refuseCapture{false};
std::mutex callsMutex;
std::vector<std::string> calls;

void* cameraLibrary()
{
    static void* const library = dlopen("libqCam.so", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The library's own function; a test that cannot find it fails here rather than call it.
template <typename Function>
Function next(const char* name)
{
    void* const library = cameraLibrary();
    void* const function = library != nullptr ? dlsym(library, name) : nullptr;
    if (function == nullptr) {
        std::fprintf(stderr, "%s not found in libqCam.so: %s\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<Function>(function);
}

// Calls from the plug-in only: the library's own capture threads call its setters too (the
// automatic exposure sets the exposure it found).
void record(const std::string& call)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.push_back(call);
}

std::vector<std::string> takeCalls()
{
    std::lock_guard<std::mutex> lock(callsMutex);
    return std::exchange(calls, {});
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

#define PASS_ON(name, ...) \
    static const auto real = next<decltype(&name)>(#name); \
    return real(__VA_ARGS__)

extern "C" {

uint8_t qCamSetMode(qCamHandle h, uint8_t mode)
{
    record("SetMode " + std::to_string(mode));
    PASS_ON(qCamSetMode, h, mode);
}
uint8_t qCamSetResolution(qCamHandle h, uint32_t w, uint32_t hh)
{
    record("SetResolution " + std::to_string(w) + "x" + std::to_string(hh));
    PASS_ON(qCamSetResolution, h, w, hh);
}
uint8_t qCamSetBinning(qCamHandle h, uint8_t x, uint8_t y)
{
    record("SetBinning " + std::to_string(x) + "x" + std::to_string(y));
    PASS_ON(qCamSetBinning, h, x, y);
}
uint8_t qCamSetDepth(qCamHandle h, uint8_t depth)
{
    record("SetDepth " + std::to_string(depth));
    PASS_ON(qCamSetDepth, h, depth);
}
uint8_t qCamSetReadoutSpeed(qCamHandle h, uint8_t speed)
{
    record("SetReadoutSpeed " + std::to_string(speed));
    PASS_ON(qCamSetReadoutSpeed, h, speed);
}
uint8_t qCamSetExposure(qCamHandle h, double ms)
{
    record("SetExposure " + number(ms));
    PASS_ON(qCamSetExposure, h, ms);
}
uint8_t qCamSetGain(qCamHandle h, uint8_t gain)
{
    record("SetGain " + std::to_string(gain));
    PASS_ON(qCamSetGain, h, gain);
}
uint8_t qCamSetAutoExposure(qCamHandle h, uint8_t on)
{
    record("SetAutoExposure " + std::to_string(on));
    PASS_ON(qCamSetAutoExposure, h, on);
}
uint8_t qCamSetAeCompensation(qCamHandle h, int32_t value)
{
    record("SetAeCompensation " + std::to_string(value));
    PASS_ON(qCamSetAeCompensation, h, value);
}
uint8_t qCamSetScene(qCamHandle h, uint8_t scene)
{
    record("SetScene " + std::to_string(scene));
    PASS_ON(qCamSetScene, h, scene);
}
uint8_t qCamSetThermalNoiseRmv(qCamHandle h, uint8_t on)
{
    record("SetThermalNoiseRmv " + std::to_string(on));
    PASS_ON(qCamSetThermalNoiseRmv, h, on);
}
uint8_t qCamSetWhiteBalanceParams(qCamHandle h, double red, double blue)
{
    record("SetWhiteBalanceParams " + number(red) + " " + number(blue));
    PASS_ON(qCamSetWhiteBalanceParams, h, red, blue);
}
uint8_t qCamSetSaturation(qCamHandle h, double value)
{
    record("SetSaturation " + number(value));
    PASS_ON(qCamSetSaturation, h, value);
}
uint8_t qCamSetContrast(qCamHandle h, double value)
{
    record("SetContrast " + number(value));
    PASS_ON(qCamSetContrast, h, value);
}
uint8_t qCamSetSharpness(qCamHandle h, double value)
{
    record("SetSharpness " + number(value));
    PASS_ON(qCamSetSharpness, h, value);
}
uint8_t qCamBeginCapture(qCamHandle h, uint32_t live)
{
    record("BeginCapture " + std::to_string(live));
    if (refuseCapture) return 0;
    PASS_ON(qCamBeginCapture, h, live);
}
uint8_t qCamSetTargetTemperature(qCamHandle h, double celsius)
{
    record("SetTargetTemperature " + number(celsius));
    PASS_ON(qCamSetTargetTemperature, h, celsius);
}
uint8_t qCamBeginCooling(qCamHandle h)
{
    record("BeginCooling");
    PASS_ON(qCamBeginCooling, h);
}
void qCamStopCooling(qCamHandle h)
{
    record("StopCooling");
    PASS_ON(qCamStopCooling, h);
}

}  // extern "C"

namespace {

using Calls = std::vector<std::string>;

// Opening sends the current profile in the panel's order; choosing another profile sends
// that one, with the calls its values ask for.
TEST(ApplyOrder, ProfilesReachTheLibraryInOrder)
{
    auto camera = plugCamera(0x40500);
    QVariantMap first = quickProfile(0x40500);
    first.insert("Contrast", 20);
    writeProfileFile(0x40500, first);
    {
        QSettings file(profileFilePath(0x40500), QSettings::IniFormat);
        file.setValue("Settings/SettingsList", QStringList{"Test", "Warm"});
        file.setValue("Warm/Resolution", 1);
        file.setValue("Warm/AeState", true);
        file.setValue("Warm/AeTarget", -1);
        file.setValue("Warm/RedGain", 120);
        file.setValue("Warm/Cooling", true);
        file.setValue("Warm/Temperature", -15.0);
        file.setValue("Warm/CameraSharpness", 0.7);
        file.setValue("Warm/IsCameraDenoise", true);
        file.setValue("Warm/FrameSpeed", 30);
        file.setValue("Warm/SceneMode", 30);
    }
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    takeCalls();
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    EXPECT_EQ(takeCalls(), (Calls{"BeginCapture 1", "SetBinning 4x4", "SetResolution 640x480", "SetScene 10",
                                  "SetWhiteBalanceParams 1 1", "SetContrast 0.2", "SetSaturation 1",
                                  "SetAutoExposure 0", "SetExposure 20", "SetGain 0", "SetDepth 10", "StopCooling",
                                  "SetThermalNoiseRmv 0", "SetReadoutSpeed 10"}));

    auto* profiles = host.control<QComboBox>("configCombo");
    profiles->setCurrentIndex(profiles->findText("Warm"));
    EXPECT_EQ(takeCalls(), (Calls{"SetBinning 2x2", "SetResolution 1280x960", "SetScene 30",
                                  "SetWhiteBalanceParams 0.833333 1", "SetContrast 0", "SetSaturation 1",
                                  "SetAutoExposure 1", "SetAeCompensation -1", "SetDepth 10", "BeginCooling",
                                  "SetTargetTemperature -15", "SetSharpness 0.7", "SetThermalNoiseRmv 1",
                                  "SetReadoutSpeed 30"}));
    EXPECT_FALSE(host.nextFrame(2).isNull());

    // The cooler, once on, aims at the temperature shown.
    auto* cooling = host.control<QGroupBox>("coolingGroupBox");
    QTest::mouseClick(cooling, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseClick(cooling, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(takeCalls(), (Calls{"StopCooling", "BeginCooling", "SetTargetTemperature -15"}));

    // A stopped camera takes a new size and speed for its next start but does not start.
    QTest::mouseClick(host.control<QToolButton>("stopCameraToolButton"), Qt::LeftButton);
    EXPECT_FALSE(host.device()->isOpen("Kelo-C2-0"));
    takeCalls();
    host.control<QComboBox>("previewModeComboBox")->setCurrentIndex(2);
    QTest::mouseClick(host.control<QRadioButton>("highFSRadioButton"), Qt::LeftButton);
    EXPECT_EQ(takeCalls(), (Calls{"SetBinning 4x4", "SetResolution 640x480", "SetReadoutSpeed 20"}));
    QTest::mouseClick(host.control<QToolButton>("stopCameraToolButton"), Qt::LeftButton);
    EXPECT_TRUE(host.device()->isOpen("Kelo-C2-0"));
    const Calls restart = takeCalls();
    ASSERT_FALSE(restart.empty());
    EXPECT_EQ(restart.front(), "BeginCapture 1");
    EXPECT_EQ(restart.back(), "SetReadoutSpeed 20");
    EXPECT_FALSE(host.nextFrame(2).isNull());
}

// A camera whose capture does not start is not reported open.
TEST(ApplyOrder, ACameraThatDoesNotStartIsNotOpen)
{
    auto camera = plugCamera(0x40500);
    writeProfileFile(0x40500, quickProfile(0x40500));
    Host host;
    ASSERT_EQ(host.scan(), QStringList{"Kelo-C2-0"});
    refuseCapture = true;
    EXPECT_FALSE(host.open("Kelo-C2-0"));
    refuseCapture = false;
    EXPECT_FALSE(host.device()->isOpen("Kelo-C2-0"));
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    EXPECT_FALSE(host.nextFrame(2).isNull());
}

}  // namespace
