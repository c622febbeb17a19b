#pragma once

#include <string>

namespace platform {

// Appends the code point in UTF-8; one that is no Unicode scalar value becomes U+FFFD.
void appendUtf8(std::string& out, char32_t c);

}  // namespace platform
