#pragma once

// A small file system (tmpfs) for a test to fill: mounted in a mount namespace of the test
// process's own, so nothing outside the process sees it. Needs root; without it, or when
// the mount is refused, the test skips with the reason.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "Usb3Library.h"

namespace vantri::testing {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) : mountPoint(freshFolder("small-disk"))
    {
        if (geteuid() != 0) {
            refusal = "mounting a small file system needs root";
            return;
        }
        // Threads made from here on (the library's) share the new namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            refusal = std::string("no mount namespace of its own: ") + std::strerror(errno);
            return;
        }
        const std::string size = "size=" + std::to_string(bytes);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0) {
            refusal = std::string("tmpfs not mounted: ") + std::strerror(errno);
            return;
        }
        mounted = true;
    }
    ~SmallDisk()
    {
        if (mounted)
            umount2(mountPoint.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the file system is there.
    const std::string& whyNot() const { return refusal; }
    const std::string& folder() const { return mountPoint; }

private:
    std::string mountPoint;
    std::string refusal;
    bool mounted = false;
};

}  // namespace vantri::testing
