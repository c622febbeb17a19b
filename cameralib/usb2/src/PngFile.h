#pragma once

#include <cstdint>
#include <string>

namespace tqvorere {

// Writes a bottom-up blue-green-red image as an 8-bit RGB PNG, rows top to bottom.
// Failures are reported on the standard error stream only.
class PngFile {
public:
    PngFile() = default;
    virtual ~PngFile() = default;

    bool write(const std::string& path, const uint8_t* bgr, int width, int height);

private:
    int width = 0;
    int height = 0;
};

}  // namespace tqvorere
