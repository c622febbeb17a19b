/*
 * Runs a fixed-point matrix, a tone table and a luminance sum over 8-bit pixels in place. Without
 * progress, the vector routine is tried first, and the plain loop takes over when it returns
 * false, which it does before touching the image. The row-by-row routine serves callers that
 * report progress: it leaves tone to them and can measure luminance on either side of the matrix.
 * The result is a raw sum, which the caller divides by the pixel count.
 */
#include "colour_pass_p.h"

#include <algorithm>

namespace zel {
namespace {

inline int transformSample(const FixedPointMatrix& m, int j, int red, int green, int blue)
{
    // The offset in row 3 is already scaled by 1000, so it joins the sum before the division. With
    // k[0][j] = 1500, red 200 and the other terms zero, 300000 / 1000 = 300, which clamps to 255.
    const int sum = m.k[0][j] * red + m.k[1][j] * green + m.k[2][j] * blue + m.k[3][j];
    return std::clamp(sum / 1000, 0, 255);
}

} // namespace

std::uint64_t applyFixedPointMatrix(unsigned char* image, int width, int height, int channels,
                                    const FixedPointMatrix* matrix, bool monochrome, bool blueFirst,
                                    bool measureLuminance, LuminanceOf luminanceOf, IProgress* progress,
                                    RowPercent percent)
{
    const int redByte = blueFirst ? 2 : 0, blueByte = blueFirst ? 0 : 2;
    const int stride = rgbStride(width, channels);
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        if (progress)
            progress->progress(percent(y, height));
        unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += channels) {
            // All three samples are read before any is written, since each output depends on all
            // of them.
            const int red = pixel[redByte], green = pixel[1], blue = pixel[blueByte];
            if (measureLuminance && luminanceOf == LuminanceOf::Input)
                sum += pixelLuminance(red, green, blue);
            if (matrix && monochrome) {
                const int grey = transformSample(*matrix, 1, red, green, blue);
                pixel[0] = pixel[1] = pixel[2] = static_cast<unsigned char>(grey);
            } else if (matrix) {
                pixel[redByte] = static_cast<unsigned char>(transformSample(*matrix, 0, red, green, blue));
                pixel[1] = static_cast<unsigned char>(transformSample(*matrix, 1, red, green, blue));
                pixel[blueByte] = static_cast<unsigned char>(transformSample(*matrix, 2, red, green, blue));
            }
            // Reads the stored bytes back, so the sum sees the clamped levels, or the unchanged
            // ones when there is no matrix.
            if (measureLuminance && luminanceOf == LuminanceOf::Output)
                sum += pixelLuminance(pixel[redByte], pixel[1], pixel[blueByte]);
        }
    }
    return sum;
}

std::uint64_t runColourPassPlain(unsigned char* image, int width, int height, int stride, const ColourPass& pass)
{
    std::uint8_t tone[256];
    // An identity table stands in for a null tone, so the pixel loop needs no test. The clamp in
    // transformSample keeps each index within the 256 entries.
    for (int i = 0; i < 256; ++i)
        tone[i] = pass.tone ? pass.tone[i] : static_cast<std::uint8_t>(i);
    const int redByte = pass.blueFirst ? 2 : 0, blueByte = pass.blueFirst ? 0 : 2;
    const FixedPointMatrix& m = pass.matrix;
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 3) {
            const int red = pixel[redByte], green = pixel[1], blue = pixel[blueByte];
            if (pass.measureLuminance)
                sum += pixelLuminance(red, green, blue);
            // Without a matrix each byte depends only on itself, so the byte order does not matter
            // here, and monochrome has no effect.
            if (!pass.applyMatrix) {
                pixel[0] = tone[pixel[0]];
                pixel[1] = tone[pixel[1]];
                pixel[2] = tone[pixel[2]];
            } else if (pass.monochrome) {
                pixel[0] = pixel[1] = pixel[2] = tone[transformSample(m, 1, red, green, blue)];
            } else {
                pixel[redByte] = tone[transformSample(m, 0, red, green, blue)];
                pixel[1] = tone[transformSample(m, 1, red, green, blue)];
                pixel[blueByte] = tone[transformSample(m, 2, red, green, blue)];
            }
        }
    }
    return sum;
}

std::uint64_t runColourPass(unsigned char* image, int width, int height, int stride, const ColourPass& pass)
{
    std::uint64_t sum = 0;
    if (runColourPassVector(image, width, height, stride, pass, sum))
        return sum;
    return runColourPassPlain(image, width, height, stride, pass);
}

} // namespace zel
