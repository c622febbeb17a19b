#pragma once

#include <zel/types.h>

#include <cstdint>

namespace zel {

using ToneTable = std::uint8_t[256];

// Neutral tables (gamma 1; brightness 0 with contrast 1) and tables of parameters the kit
// refuses (parameters_p.h) are not built: false is returned.
bool gammaTable(float gamma, ToneTable table);
bool brightnessContrastTable(float brightness, float contrast, ToneTable table);

// Replaces samples 0..2 of every pixel by their table entries, telling progress before each
// pixel.
void applyToneTable(unsigned char* image, int width, int height, int channels, const ToneTable table,
                    IProgress* progress);

// Clamps to 0..255, then rounds half up.
inline int quantise(double value)
{
    value = value < 0 ? 0 : (value > 255 ? 255 : value);
    return static_cast<int>(value + 0.5);
}

inline bool isNear(double value, double target)
{
    return (value > target ? value - target : target - value) < 1e-9;
}

} // namespace zel
