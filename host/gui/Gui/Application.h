#pragma once

#include <QApplication>
#include <memory>

#include "GuiExport.h"

namespace Gui {

class DevicePluginLoader;
class FeaturePluginLoader;
class MainWindow;

// The host application: restores the kit switch, loads the device plug-ins from the
// "Device" folder beside the executable and the feature plug-ins beside it, and shows the
// main window with their cameras and commands.
class GUI_EXPORT Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    MainWindow* mainWindow() const { return window.get(); }
    DevicePluginLoader* pluginLoader() const { return loader.get(); }
    FeaturePluginLoader* featureLoader() const { return features.get(); }

private:
    std::unique_ptr<DevicePluginLoader> loader;
    std::unique_ptr<FeaturePluginLoader> features;
    std::unique_ptr<MainWindow> window;
};

}  // namespace Gui
