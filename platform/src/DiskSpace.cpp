/*
 * Reports the free bytes of the file system that holds a path, from a replacement function when
 * one is set and from statvfs otherwise. The setter hands back the function it replaces, so a
 * caller can restore it.
 */
#include <platform/DiskSpace.h>

#include <sys/statvfs.h>

#include <mutex>

namespace platform {

namespace {

struct DiskSpaceState {
    std::mutex mutex;  // guards query
    FreeDiskFunction query;
};

DiskSpaceState& diskSpaceState()
{
    static DiskSpaceState instance;
    return instance;
}

std::optional<uint64_t> fileSystemFreeBytes(const std::string& path)
{
    struct statvfs status {};
    if (path.empty() || statvfs(path.c_str(), &status) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    return static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
}

}  // namespace

std::optional<uint64_t> freeDiskBytes(const std::string& path)
{
    FreeDiskFunction query;
    {
        std::lock_guard<std::mutex> lock(diskSpaceState().mutex);
        // Copied so that the query runs without the lock and may itself call the setter.
        query = diskSpaceState().query;
    }
    return query ? query(path) : fileSystemFreeBytes(path);
}

FreeDiskFunction setFreeDiskFunction(FreeDiskFunction query)
{
    std::lock_guard<std::mutex> lock(diskSpaceState().mutex);
    FreeDiskFunction previous = std::move(diskSpaceState().query);
    diskSpaceState().query = std::move(query);
    return previous;
}

}  // namespace platform
