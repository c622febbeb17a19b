// The order in which a profile reaches the camera library, as the plug-in's calls pass this
// program on their way to it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <Base/CameraDeviceInterface.h>

#include "CooledTestHost.h"
#include "LibraryInterposer.h"

using namespace CooledTest;
using Interposer::Calls;
using Interposer::takeCalls;

namespace {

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
    Interposer::refuseCaptures(true);
    EXPECT_FALSE(host.open("Kelo-C2-0"));
    Interposer::refuseCaptures(false);
    EXPECT_FALSE(host.device()->isOpen("Kelo-C2-0"));
    ASSERT_TRUE(host.open("Kelo-C2-0"));
    EXPECT_FALSE(host.nextFrame(2).isNull());
}

}  // namespace
