/*
 * Runs the whole application, without a display by default, and checks its exit code, its loading
 * and unloading of a camera plug-in and its restoring of the kit switch. Each test makes its own
 * Gui::Application through startApplication() and destroys it before the next one begins.
 */
#include <gtest/gtest.h>

#include <Base/AppConfig.h>
#include <Base/CameraDeviceInterface.h>
#include <Base/KitSwitch.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "Gui/Application.h"
#include "Gui/CameraList.h"
#include "Gui/CameraSession.h"
#include "Gui/DevicePluginLoader.h"
#include "Gui/MainWindow.h"

namespace {

constexpr int kWaitMs = 20000;

std::unique_ptr<Gui::Application> startApplication()
{
    // The final 0 keeps a platform that the environment already sets.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static, because QApplication needs argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<Gui::Application>(argc, argv);
}

}  // namespace

TEST(Application, EventLoopReturnsTheCodeItWasQuitWith)
{
    std::unique_ptr<Gui::Application> app = startApplication();
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());

    QTimer::singleShot(50, [] { QApplication::exit(42); });
    EXPECT_EQ(app->exec(), 42);
}

// The test device plug-in is built into the Device folder beside the test programs.
TEST(Application, ListsTheCamerasOfThePluginsBesideTheProgramAndUnloadsThemWhileOneIsOpen)
{
    std::unique_ptr<Gui::Application> app = startApplication();
    Gui::MainWindow* window = app->mainWindow();
    ASSERT_EQ(window->cameraList()->cameras().size(), 1);
    const Gui::CameraList::Camera camera = window->cameraList()->cameras()[0];
    EXPECT_EQ(camera.name, QStringLiteral("TESTPATTERN-0"));
    QPointer<Base::CameraDeviceInterface> device = camera.device;

    ASSERT_TRUE(window->openCamera(device, camera.name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->cameraSession()->framesShown() > 0; }, kWaitMs));
    // The camera is still open here, so the application is destroyed in mid-stream; device turns
    // null only if the plug-in's object is destroyed too.
    app.reset();
    EXPECT_TRUE(device.isNull());
}

TEST(Application, RestoresTheKitSwitchFromTheApplicationSettings)
{
    for (bool useZel : {false, true}) {
        YrBaseAppConfig()->setValue(QStringLiteral("UseZel"), useZel);
        // The opposite value, so that the check passes only if starting the application restores
        // the setting.
        YrBaseSetUseZel(!useZel);
        std::unique_ptr<Gui::Application> app = startApplication();
        EXPECT_EQ(YrBaseIsUseZel(), useZel);
    }
}
