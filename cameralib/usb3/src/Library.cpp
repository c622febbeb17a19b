/*
 * Creates the single Runtime when the library is loaded and deletes it at unload, inside the
 * lifetime of the debug log.
 */
#include "Library.h"

#include "DebugLog.h"
#include "LibraryPaths.h"

namespace vantri {

namespace {

Runtime* current = nullptr;

__attribute__((constructor)) void loadLibrary()
{
    debugLogInit();
    // Set only once the constructor has returned, so nothing that runs during construction, Rescan
    // included, may call runtime().
    current = new Runtime();
}

__attribute__((destructor)) void unloadLibrary()
{
    delete current;
    current = nullptr;
    debugLogClose();
}

}  // namespace

Runtime::Runtime()
{
    cameraManager.Rescan();
    baseName = libraryBaseNameOf(libraryPath());
}

Runtime::~Runtime()
{
    // Open cameras go first, while their drivers and processing modules are still there.
    cameraCenter.DeleteAll();
    imgpRegistry.clear();
    cameraManager.unloadDrivers();
}

Runtime& runtime()
{
    return *current;
}

std::string libraryIniPath()
{
    const std::string folder = libraryFolder();
    return joinPath(folder.empty() ? systemFolder() : folder, runtime().baseName + ".ini");
}

}  // namespace vantri
