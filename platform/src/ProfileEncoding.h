#pragma once

#include <optional>
#include <string>

namespace platform {

// How a private-profile file stores its text. Windows keeps a file that starts with a
// UTF-16 byte-order mark in UTF-16 and every other file in 8-bit text.
enum class ProfileEncoding { EightBit, Utf16LittleEndian, Utf16BigEndian };

// The encoding named by the file's first bytes.
ProfileEncoding profileEncodingOf(const std::string& bytes);

// The file's text as UTF-8 (a UTF-16 file without its byte-order mark); nullopt when a
// UTF-16 file is malformed (an odd length or an unpaired surrogate).
std::optional<std::string> decodeProfile(const std::string& bytes, ProfileEncoding encoding);

// UTF-8 text as the file's bytes, with the byte-order mark of a UTF-16 file; nullopt when
// the text is not valid UTF-8 and so has no UTF-16 form.
std::optional<std::string> encodeProfile(const std::string& text, ProfileEncoding encoding);

}  // namespace platform
