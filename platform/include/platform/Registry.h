#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <platform/Export.h>

namespace platform {

// File-backed stand-in for the Windows registry. Each root is one file under
// "<state root>/Registry"; every call reads (and a write replaces) that file under a file
// lock, so threads and processes share it safely and a crash mid-write leaves the old
// file whole; the file is parsed again only when its bytes changed. A file that cannot be
// parsed, an empty one or one cut short (it ends with an end marker) is damaged: every
// call on that root gives AccessDenied, a line goes to the log, and the file is never
// overwritten. Key paths are "\"-separated as the libraries name them and, like value
// names, compared without regard to ASCII case.

enum class RegistryRoot { CurrentUser, LocalMachine };

// Value types, with the Win32 numbers.
inline constexpr uint32_t kRegistryString = 1;
inline constexpr uint32_t kRegistryBinary = 3;
inline constexpr uint32_t kRegistryDword = 4;

// Results carry Win32 error numbers, so callers can log them as the system's error codes.
enum class RegistryResult : int {
    Ok = 0,
    NotFound = 2,       // key or value missing
    AccessDenied = 5,   // the registry file cannot be read or written
    InvalidHandle = 6,  // the key is not open
    WrongType = 13,     // the value exists with another type or size than asked for
    MoreData = 234,     // the value is larger than the caller's limit
};

struct RegistryValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// An open key: holds only the root and path; each call goes to the file.
class PLATFORM_EXPORT RegistryKey {
public:
    RegistryKey() = default;

    // Opens the key, creating it and its parents when missing (RegCreateKeyEx).
    RegistryResult create(RegistryRoot root, const std::string& path);
    // Opens an existing key (RegOpenKeyEx); NotFound when missing.
    RegistryResult open(RegistryRoot root, const std::string& path);
    void close() { opened = false; }
    bool isOpen() const { return opened; }

    RegistryResult queryValue(const std::string& name, RegistryValue& value) const;
    RegistryResult setValue(const std::string& name, uint32_t type, const void* data, size_t size);
    RegistryResult deleteValue(const std::string& name);

    // Reads only a DWORD value of exactly 4 bytes; anything else is WrongType and leaves
    // `value` untouched.
    RegistryResult readDword(const std::string& name, uint32_t& value) const;
    RegistryResult writeDword(const std::string& name, uint32_t value);
    // Writes the DWORD values in order in one write of the file: all of them or none.
    RegistryResult writeDwords(const std::vector<std::pair<std::string, uint32_t>>& values);
    // Reads a string value (its terminating NUL dropped). maxBytes, when not 0, is the
    // caller's buffer size including the NUL: a longer value gives MoreData.
    RegistryResult readString(const std::string& name, std::string& value, size_t maxBytes = 0) const;
    // Stores the text with its terminating NUL, as the Windows calls do.
    RegistryResult writeString(const std::string& name, const std::string& value);

private:
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string path;
    bool opened = false;
};

// The file that holds a root.
PLATFORM_EXPORT std::string registryFilePath(RegistryRoot root);

// Test seam: called at each point where a fault can be injected; returning true makes the
// operation fail there (CreateKey: create() gives AccessDenied; BeforeReplace: the new file
// is written but not put in place, and the write gives AccessDenied). An empty function
// removes the hook. Returns the hook it replaced.
enum class RegistryFaultPoint { CreateKey, BeforeReplace };
using RegistryFaultHook = std::function<bool(RegistryFaultPoint)>;
PLATFORM_EXPORT RegistryFaultHook setRegistryFaultHook(RegistryFaultHook hook);

}  // namespace platform
