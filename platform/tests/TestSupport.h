#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// Generous bound for waits that should succeed at once, for loaded sanitizer runs.
inline constexpr std::uint32_t kLongWaitMs = 30000;

// The whole content of a file, as bytes ("" when it cannot be read).
inline std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
