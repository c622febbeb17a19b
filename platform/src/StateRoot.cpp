/*
 * Works out from the environment, afresh on each call, where state is kept, and creates the
 * requested folders below it.
 */
#include <platform/StateRoot.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // Unset and empty variables look the same to the callers.
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string stateRoot()
{
    std::string root = environmentValue(kStateRootVariable);
    if (!root.empty())
        return root;
    std::string dataHome = environmentValue("XDG_DATA_HOME");
    // A relative path is passed over in favour of HOME.
    if (!dataHome.empty() && dataHome.front() == '/')
        return dataHome + "/ovik";
    return environmentValue("HOME") + "/.local/share/ovik";
}

std::string stateFolder(const std::string& relativePath)
{
    std::string folder = stateRoot() + "/" + relativePath;
    std::error_code ignored;
    // A failure shows up only when the caller uses the returned path.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::string windowsDirectory()
{
    return stateFolder("Windows");
}

std::string systemDirectory()
{
    return stateFolder("Windows/System32");
}

}  // namespace platform
