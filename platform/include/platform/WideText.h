#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include <platform/Export.h>

namespace platform {

// Wide text: wchar_t holds one UTF-32 code point here, and wide printf formats take wide
// string arguments as "%ls" ("%s" means a narrow char*).

// Conversions between UTF-8 and wide text; invalid input becomes U+FFFD.
PLATFORM_EXPORT std::string toUtf8(const std::wstring& text);
PLATFORM_EXPORT std::wstring fromUtf8(const std::string& text);

// swprintf into a string of any length.
PLATFORM_EXPORT std::wstring formatWide(const wchar_t* format, ...);
PLATFORM_EXPORT std::wstring formatWideV(const wchar_t* format, va_list arguments);
// swprintf into a caller's buffer of `count` characters: the text cut to count - 1
// characters and always terminated (glibc leaves nothing usable when the text is too
// long). Returns the number of characters written.
PLATFORM_EXPORT size_t formatWideInto(wchar_t* buffer, size_t count, const wchar_t* format, ...);

}  // namespace platform
