/*
 * Loads *.feature libraries from a folder with dlopen and calls each one's YrEntryPoint so that it
 * can register its commands. The library handle doubles as the owner mark: it is set on the
 * command manager around the entry call, and unloadAll later removes commands by that same handle.
 */
#include "Gui/FeaturePluginLoader.h"

#include <Base/Log.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include "Gui/Command.h"

namespace {

constexpr int kEntryReasonLoad = 1;

using EntryPoint = int (*)(int);

void logSkip(const QString& path, const QString& reason)
{
    YrBaseLog(Base::kLogLevelHost, QStringLiteral("Skipping feature plug-in %1: %2").arg(path, reason));
}

}  // namespace

namespace Gui {

FeaturePluginLoader::FeaturePluginLoader() = default;

FeaturePluginLoader::~FeaturePluginLoader()
{
    unloadAll();
}

QString FeaturePluginLoader::defaultFolder()
{
    return QCoreApplication::applicationDirPath();
}

int FeaturePluginLoader::load(const QString& folder)
{
    if (!QDir::isAbsolutePath(folder)) {
        logSkip(folder, QStringLiteral("not an absolute folder"));
        return 0;
    }
    int count = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.feature")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (loadOne(file.absoluteFilePath()))
            ++count;
    }
    return count;
}

bool FeaturePluginLoader::loadOne(const QString& absolutePath)
{
    // dlopen searches the library path for a name without a slash, while an absolute path names
    // one definite file.
    if (!QDir::isAbsolutePath(absolutePath)) {
        logSkip(absolutePath, QStringLiteral("not an absolute path"));
        return false;
    }
    // Makes "/a/./x.feature" and "/a/x.feature" compare equal in the check below. Symbolic links
    // are not resolved.
    const QString path = QDir::cleanPath(absolutePath);
    // dlopen would succeed again for a loaded library, and its entry point would then run twice.
    if (loadedPaths().contains(path)) {
        logSkip(path, QStringLiteral("already loaded"));
        return false;
    }
    // RTLD_NOW makes a missing symbol fail here instead of at a later call. RTLD_LOCAL keeps one
    // plug-in's symbols from being used to resolve another's.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        logSkip(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "YrEntryPoint"));
    if (!entry) {
        logSkip(path, QStringLiteral("no YrEntryPoint"));
        dlclose(handle);
        return false;
    }
    CommandManager* commands = CommandManager::instance();
    // The owner must be set before the entry call and cleared right after it, or later
    // registrations would be tied to this library.
    commands->setRegisteringOwner(handle);
    entry(kEntryReasonLoad);
    commands->setRegisteringOwner(nullptr);
    libraries.push_back({path, handle});
    YrBaseLog(Base::kLogLevelHost, QStringLiteral("Loaded feature plug-in %1").arg(path));
    return true;
}

QStringList FeaturePluginLoader::loadedPaths() const
{
    QStringList paths;
    for (const Library& library : libraries)
        paths.append(library.path);
    return paths;
}

void FeaturePluginLoader::unloadAll()
{
    while (!libraries.empty()) {
        // Commands must go before dlclose, because their code lies in the library and could not
        // run once it is unmapped.
        CommandManager::instance()->removeCommands(libraries.back().handle);
        dlclose(libraries.back().handle);
        libraries.pop_back();
    }
}

}  // namespace Gui
