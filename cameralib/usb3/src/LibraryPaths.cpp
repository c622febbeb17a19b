/*
 * Finds the folders the library works with and offers small helpers on path strings and
 * directories. The helpers split and join at '/' and use an empty string for an unknown folder or
 * path, which joinPath and pathExists accept.
 */
#include "LibraryPaths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <platform/Module.h>
#include <platform/StateRoot.h>

namespace vantri {

std::string libraryPath()
{
    // The address of a function in this library tells the platform which loaded module to look up.
    return platform::modulePathOf(reinterpret_cast<const void*>(&libraryPath));
}

std::string libraryFolder()
{
    return folderOfPath(libraryPath());
}

std::string programFolder()
{
    return platform::executableFolder();
}

std::string systemFolder()
{
    return platform::systemDirectory();
}

// "/usr/lib/libcam.so.2" gives "cam": the folder goes, then all from the first ".so", then a
// leading "lib". A name without ".so", or with nothing left, as "lib.so", gives the fixed name.
std::string libraryBaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t suffix = name.find(".so");
    if (name.empty() || suffix == std::string::npos)
        return "HALIX_VORERE";
    name.erase(suffix);
    if (name.compare(0, 3, "lib") == 0)
        name.erase(0, 3);
    return name.empty() ? "HALIX_VORERE" : name;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::string folderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool pathExists(const std::string& path)
{
    struct stat status {};
    // A directory counts as existing too.
    return !path.empty() && stat(path.c_str(), &status) == 0;
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Names come without their folder, in the order readdir gives them, subdirectories included. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        // The length test comes first, since a shorter name would make the subtraction wrap around
        // and compare throw.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    closedir(directory);
    return names;
}

}  // namespace vantri
