#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <platform/Export.h>

namespace platform {

// Bytes free to the calling user on the file system that holds `path` (GetDiskFreeSpace:
// free clusters times the cluster size); nothing when the path cannot be queried.
PLATFORM_EXPORT std::optional<uint64_t> freeDiskBytes(const std::string& path);

// Test seam: replaces the query; an empty function restores the real one. Returns the one
// replaced.
using FreeDiskFunction = std::function<std::optional<uint64_t>(const std::string& path)>;
PLATFORM_EXPORT FreeDiskFunction setFreeDiskFunction(FreeDiskFunction query);

}  // namespace platform
