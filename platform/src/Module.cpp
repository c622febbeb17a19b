/*
 * Loads shared libraries, looks up their symbols and finds where code and the running executable
 * lie on disk. A Module owns at most one handle: loading first unloads the old one, moving hands
 * it over, and the destructor closes it unless it was released. Failed loads and lookups return
 * false or null and leave the reason in lastError.
 */
#include <platform/Module.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <utility>

namespace platform {

namespace {

// Keeps the name inside the folder it is joined to: "../x.so" is refused for its slash.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string loaderError()
{
    // dlerror gives null when no error is pending, and a std::string must not be built from null.
    const char* text = dlerror();
    return text ? std::string(text) : std::string("unknown loader error");
}

}  // namespace

Module::~Module()
{
    unload();
}

Module::Module(Module&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)),
      loadedPath(std::move(other.loadedPath)),
      lastError(std::move(other.lastError))
{
}

Module& Module::operator=(Module&& other) noexcept
{
    // Without this test a self-move would unload the module it is meant to keep.
    if (this != &other) {
        unload();
        handle = std::exchange(other.handle, nullptr);
        loadedPath = std::move(other.loadedPath);
        lastError = std::move(other.lastError);
    }
    return *this;
}

bool Module::load(const std::string& absolutePath)
{
    unload();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        lastError = "refusing to load \"" + absolutePath +
                    "\": not an absolute path, it would be searched for or taken from the current directory";
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lastError = "cannot load \"" + absolutePath + "\": " + loaderError();
        return false;
    }
    loadedPath = absolutePath;
    lastError.clear();
    return true;
}

bool Module::loadFromFolders(const std::string& fileName, const std::vector<std::string>& folders)
{
    unload();
    if (!isPlainFileName(fileName)) {
        lastError = "refusing to load \"" + fileName + "\": not a plain file name";
        return false;
    }
    std::string errors;
    for (const std::string& folder : folders) {
        // Skipped without an error entry, so a list of only relative folders ends in "no folder to
        // search".
        if (folder.empty() || folder.front() != '/')
            continue;
        if (load(folder + "/" + fileName))
            return true;
        // The next load overwrites lastError, so the reasons are gathered here.
        errors += (errors.empty() ? "" : "; ") + lastError;
    }
    lastError = errors.empty() ? "cannot load \"" + fileName + "\": no folder to search" : errors;
    return false;
}

void Module::unload()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
    loadedPath.clear();
}

void Module::release()
{
    // Without dlclose this reference is never given back, so the library stays mapped and pointers
    // into it stay valid.
    handle = nullptr;
    loadedPath.clear();
}

void* Module::symbol(const char* name)
{
    if (!handle) {
        lastError = std::string("cannot look up \"") + name + "\": no module loaded";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
        lastError = std::string("symbol \"") + name + "\" not found in \"" + loadedPath + "\"";
    return address;
}

std::string modulePathOf(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || info.dli_fname[0] == '\0')
        return std::string();
    // The main program is reported by the name it was started with.
    return info.dli_fname[0] == '/' ? std::string(info.dli_fname) : executablePath();
}

std::string moduleFolderOf(const void* address)
{
    return folderOf(modulePathOf(address));
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string executableFolder()
{
    return folderOf(executablePath());
}

std::vector<std::string> splitSearchPath(const std::string& list, char separator)
{
    std::vector<std::string> folders;
    size_t start = 0;
    // With ':' the list "/a/:lib:/b" gives "/a" and "/b": the trailing slash is cut and the
    // relative "lib" dropped. A lone "/" keeps its slash. The last item sets start past
    // list.size(), which ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.size() >= 2 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

}  // namespace platform
