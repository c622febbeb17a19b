#pragma once

#include "colour_matrix_p.h"

#include <cstdint>

namespace zel {

// One pass over an RGB24 image that does the pipeline's colour stages at once: the
// fixed-point matrix (when applyMatrix), then a tone table (the gamma and brightness/contrast
// tables combined; null for none), and sums the luminance of every pixel as it was before.
struct ColourPass {
    bool applyMatrix = false;
    FixedPointMatrix matrix{};
    bool monochrome = false;    // write the green output to all three samples
    bool blueFirst = false;     // red is byte 2
    bool measureLuminance = false;
    const std::uint8_t* tone = nullptr;
};

// Returns the luminance sum (0 unless measureLuminance). Rows are stride bytes apart.
std::uint64_t runColourPass(unsigned char* image, int width, int height, int stride, const ColourPass& pass);

// The two implementations behind runColourPass, for tests: the plain one, and the vector one,
// which returns false (and does nothing) when the processor or the matrix does not suit it.
std::uint64_t runColourPassPlain(unsigned char* image, int width, int height, int stride, const ColourPass& pass);
bool runColourPassVector(unsigned char* image, int width, int height, int stride, const ColourPass& pass,
                         std::uint64_t& luminanceSum);

// The matrix alone (or, with a null matrix, only the luminance), row by row, for the operations
// that report progress: percent(row, height) is told before each row. The luminance is taken
// before the transform or after it.
enum class LuminanceOf { Input, Output };
using RowPercent = int (*)(int row, int height);
std::uint64_t applyFixedPointMatrix(unsigned char* image, int width, int height, int channels,
                                    const FixedPointMatrix* matrix, bool monochrome, bool blueFirst,
                                    bool measureLuminance, LuminanceOf luminanceOf, IProgress* progress,
                                    RowPercent percent);

} // namespace zel
