#pragma once

#include <string>

#include <platform/Export.h>

namespace platform {

// Name of the environment variable that moves all machine state of this layer.
inline constexpr const char* kStateRootVariable = "OVIK_STATE_ROOT";

// The folder that holds every file and folder this layer keeps: the value of
// OVIK_STATE_ROOT, else $XDG_DATA_HOME/ovik, else $HOME/.local/share/ovik. Read at each
// call, so a test can move it at any time.
PLATFORM_EXPORT std::string stateRoot();

// A folder under the state root (relative path, "/" separated), created with its parents
// when missing. Returns the full path; creation failures show when the caller opens files.
PLATFORM_EXPORT std::string stateFolder(const std::string& relativePath);

// Stand-ins for the Windows and system folders: "<state root>/Windows" and
// "<state root>/Windows/System32", created on first use.
PLATFORM_EXPORT std::string windowsDirectory();
PLATFORM_EXPORT std::string systemDirectory();

}  // namespace platform
