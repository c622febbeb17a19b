/*
 * Picks the path of an image-processing module, loads it, and has it make and later delete
 * objects. CreateImgpObject settles the path through modulePath, then records each new object with
 * its module path and delete function. DeleteImgpObject looks the object up there, so it goes back
 * to the module that made it even if a later call picks another path. One mutex covers these calls
 * and the remembered folder.
 */
#include "ImgpLoader.h"

#include <platform/MessageBox.h>
#include <platform/Module.h>
#include <platform/PrivateProfile.h>

#include "DebugLog.h"
#include "LibraryPaths.h"

namespace vantri {

namespace {

constexpr const char* kIniName = "ImageProcess.ini";
constexpr size_t kModuleNameSize = 260;

std::string moduleNameIn(const std::string& folder)
{
    std::string name = platform::getPrivateProfileString("ImageProcess", "CurUsage", "",
                                                         joinPath(folder, kIniName));
    // Cut to 259 characters, so that name and terminator fit a buffer of 260.
    if (name.size() >= kModuleNameSize)
        name.resize(kModuleNameSize - 1);
    return name.empty() ? std::string(kDefaultImageProcessingModule) : name;
}

// A named module that is no plain file name would leave the folder: it is never loaded.
std::string modulePathIn(const std::string& folder)
{
    const std::string name = moduleNameIn(folder);
    return isPlainFileName(name) ? joinPath(folder, name) : std::string();
}

}  // namespace

// Call with the mutex held, as moduleFolder may change. The folder that served last is tried
// first; if the module is missing there, the library's folder takes over and is remembered. The
// path returned after that switch is not checked, and is empty for a refused name.
std::string ImgpRegistry::modulePath(bool log)
{
    if (moduleFolder.empty())
        moduleFolder = systemFolder();
    std::string path = modulePathIn(moduleFolder);
    if (!pathExists(path)) {
        if (log)
            TQ_LOG(kLogApi, kLogInfo, "%s is not found\r\n", path.c_str());
        const std::string folder = libraryFolder();
        moduleFolder = folder.empty() ? systemFolder() : folder;
        path = modulePathIn(moduleFolder);
    }
    return path;
}

bool ImgpRegistry::CreateImgpObject(char* driverPath, ImgpObject** object)
{
    std::lock_guard<std::mutex> guard(mutex);
    const std::string path = modulePath(true);
    TQ_LOG(kLogApi, kLogInfo, "LoadLibrary %s\r\n", path.c_str());
    platform::Module module;
    if (!module.load(path)) {
        TQ_LOG(kLogApi, kLogInfo, "LoadLibrary %s failed, LastError:%s\r\n", path.c_str(), module.errorText().c_str());
        platform::messageBox("File " + moduleNameIn(moduleFolder) + " lost! Program cannot be startup!", "Error!");
        return false;
    }
    auto create = module.function<ImgpCreateObjectFunction>("ImgpCreateObject");
    // Read before the second lookup, so that the logged text belongs to ImgpCreateObject.
    const std::string createError = module.errorText();
    auto destroy = module.function<ImgpDeleteObjectFunction>("ImgpDeleteObject");
    module.release();  // modules stay loaded for the rest of the run
    if (!create) {
        TQ_LOG(kLogApi, kLogError, "GetProcAddress(ImgpCreateObject) failed, LastError:%s\r\n", createError.c_str());
        return false;
    }
    if (create(object, driverPath) && *object) {
        objects[*object] = Maker{path, destroy};
        ++useCounts[path];
    }
    return true;
}

bool ImgpRegistry::DeleteImgpObject(ImgpObject* object)
{
    std::lock_guard<std::mutex> guard(mutex);
    if (!object)
        return false;
    // After clear() a late delete ends here, without touching the object.
    if (objects.empty())
        return true;
    const auto found = objects.find(object);
    if (found == objects.end() || !found->second.deleteObject)
        return false;
    found->second.deleteObject(object);
    // Count first, erase last: the erase ends the life of found and the path it holds.
    int& uses = useCounts[found->second.modulePath];
    if (uses > 0)
        --uses;
    objects.erase(found);
    return true;
}

void ImgpRegistry::clear()
{
    std::lock_guard<std::mutex> guard(mutex);
    objects.clear();
    useCounts.clear();
}

}  // namespace vantri
