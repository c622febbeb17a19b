#include "Gui/Application.h"

#include "Gui/CalibrationDialog.h"
#include "Gui/DevicePluginLoader.h"
#include "Gui/FeaturePluginLoader.h"
#include "Gui/MainWindow.h"
#include "KitSetting.h"

namespace Gui {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
    , loader(std::make_unique<DevicePluginLoader>())
    , features(std::make_unique<FeaturePluginLoader>())
{
    setApplicationName(QStringLiteral("Ovik"));
    // Before the plug-ins load: their settings panels read the switch when they are built.
    restoreKitSwitch();
    restoreCalibration();
    window = std::make_unique<MainWindow>();
    loader->load(DevicePluginLoader::defaultFolder());
    window->setDevices(loader->devices());
    features->load(FeaturePluginLoader::defaultFolder());
    window->show();
}

Application::~Application()
{
    // The window gives the open camera's settings panel back before the plug-ins,
    // which own their panels, are unloaded; the feature windows, children of the window,
    // go with it.
    window.reset();
    features->unloadAll();
    loader->unloadAll();
}

}  // namespace Gui
