#pragma once

#include <string>
#include <vector>

#include <platform/Export.h>

namespace platform {

// A shared object loaded by path with RTLD_NOW | RTLD_LOCAL. Only absolute paths load:
// a bare or relative name would be resolved by the loader against the current directory
// or the loader's search path, so it is refused. Unloaded when destroyed unless released.
class PLATFORM_EXPORT Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Unloads what was loaded before. False with errorText() on failure.
    bool load(const std::string& absolutePath);
    // Tries "<folder>/<fileName>" for each folder in order and keeps the first that loads.
    // fileName must be a plain file name; empty and relative folders are skipped.
    bool loadFromFolders(const std::string& fileName, const std::vector<std::string>& folders);
    void unload();
    // Keeps the module loaded for the life of the process and forgets it.
    void release();

    bool isLoaded() const { return handle != nullptr; }
    const std::string& path() const { return loadedPath; }
    const std::string& errorText() const { return lastError; }

    // Null with errorText() when the symbol is missing or nothing is loaded.
    void* symbol(const char* name);
    template <typename Function>
    Function function(const char* name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    void* handle = nullptr;
    std::string loadedPath;
    std::string lastError;
};

// The full path of the loaded module (shared object or executable) that holds `address`,
// e.g. a function of the calling library; empty when unknown.
PLATFORM_EXPORT std::string modulePathOf(const void* address);
// That path cut at its last "/".
PLATFORM_EXPORT std::string moduleFolderOf(const void* address);
// The running program's full path and folder.
PLATFORM_EXPORT std::string executablePath();
PLATFORM_EXPORT std::string executableFolder();

// Splits a search-path list (such as $PATH) at `separator`, dropping empty and relative
// elements (they would name the current directory) and one trailing "/".
PLATFORM_EXPORT std::vector<std::string> splitSearchPath(const std::string& list, char separator = ':');

}  // namespace platform
