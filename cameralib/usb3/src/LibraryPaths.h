#pragma once

// Where the library finds its files: its own folder (beside libVANTRI_VORERE.so), the
// program's folder and the system folder of the platform layer.

#include <cstddef>
#include <string>
#include <vector>

namespace vantri {

// The longest path a recording's file name may take.
constexpr size_t kMaximumPathLength = 4095;

std::string libraryPath();
std::string libraryFolder();
std::string programFolder();
std::string systemFolder();
// The library's file name without "lib" and suffixes ("VANTRI_VORERE"), or "HALIX_VORERE"
// when its path cannot be read.
std::string libraryBaseNameOf(const std::string& path);

// "<folder>/<name>"; the name alone when the folder is empty.
std::string joinPath(const std::string& folder, const std::string& name);
// The part before the last "/", or empty when there is none.
std::string folderOfPath(const std::string& path);
bool pathExists(const std::string& path);
// A plain file name: not empty, no "/", not "." or "..".
bool isPlainFileName(const std::string& name);
// The names of the files of `folder` that end in `suffix`, in the order the file system gives
// them; none when the folder cannot be read.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix);

}  // namespace vantri
