#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "GuiExport.h"

namespace Gui {

// Loads feature plug-ins: plain shared libraries named "*.feature" that export
// `int YrEntryPoint(int)`. Loading calls YrEntryPoint(1), with which a plug-in registers
// its command; unloading removes the commands it registered and closes the library.
// Only absolute paths are loaded; a file that cannot be loaded or has no entry point is
// skipped with a log line.
class GUI_EXPORT FeaturePluginLoader {
public:
    FeaturePluginLoader();
    ~FeaturePluginLoader();
    FeaturePluginLoader(const FeaturePluginLoader&) = delete;
    FeaturePluginLoader& operator=(const FeaturePluginLoader&) = delete;

    // The folder of the running executable, where the feature plug-ins are installed.
    static QString defaultFolder();

    // Loads every "*.feature" of the folder (an absolute path); returns how many loaded.
    int load(const QString& folder);
    bool loadOne(const QString& absolutePath);
    QStringList loadedPaths() const;
    // Removes the plug-ins' commands and closes the libraries, last loaded first.
    void unloadAll();

private:
    struct Library {
        QString path;
        void* handle;
    };
    std::vector<Library> libraries;
};

}  // namespace Gui
