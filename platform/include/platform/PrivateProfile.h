#pragma once

#include <cstddef>
#include <string>

#include <platform/Export.h>

namespace platform {

// Private-profile ini files with the Win32 rules: section and key names compared without
// regard to ASCII case, keys taken as they stand (spaces included, no escaping), the
// default when the file, section or key is missing. A file name that is not an absolute
// path is taken inside windowsDirectory(), never the current directory. A file that starts
// with a UTF-16 byte-order mark is read and written in UTF-16, names and values being
// UTF-8 here; every other file is 8-bit text, taken as it stands.

// The value, or the default (trailing blanks cut) when missing.
PLATFORM_EXPORT std::string getPrivateProfileString(const std::string& section, const std::string& key,
                                                    const std::string& defaultValue,
                                                    const std::string& fileName);
// The same into a caller's buffer of `size` characters: at most size - 1 characters and a
// terminating NUL; returns the number of characters copied.
PLATFORM_EXPORT size_t getPrivateProfileString(const std::string& section, const std::string& key,
                                               const std::string& defaultValue, char* buffer,
                                               size_t size, const std::string& fileName);
// The value read as an integer as GetPrivateProfileInt reads it: leading blanks, an
// optional sign, "0x" for hexadecimal, then digits up to the first other character (none:
// 0); wraps at 32 bits. The default when the key is missing or its value empty.
PLATFORM_EXPORT int getPrivateProfileInt(const std::string& section, const std::string& key,
                                         int defaultValue, const std::string& fileName);
// Writes key=value, creating the file and the section when missing and replacing an
// existing value in place; the other lines stay as they are. A null value deletes the key.
// Writers in other processes are excluded by a lock on "<file>.lock" for the whole
// read-modify-write. False when the file cannot be written, when a name or value would
// break the file's lines (a line break anywhere, "=" in the key or a key starting with
// "[", "]" in the section), or when a UTF-16 file is malformed or the text is not UTF-8.
PLATFORM_EXPORT bool writePrivateProfileString(const std::string& section, const std::string& key,
                                               const char* value, const std::string& fileName);

}  // namespace platform
