/*
 * Builds test images with padded rows and derives packed raw sensor frames from them; fills and
 * random bytes cover the padding too.
 */
#include "KitImages.h"

KitImage::KitImage(int w, int h, int c, std::uint8_t fill)
    : width(w), height(h), channels(c), bytes(static_cast<std::size_t>(zel::rgbStride(w, c)) * h, fill)
{
}

void KitImage::setPixel(int x, int y, std::initializer_list<int> samples)
{
    // The number of samples is not checked against channels; extra ones run into the next pixel.
    std::uint8_t* p = pixel(x, y);
    for (int sample : samples)
        *p++ = static_cast<std::uint8_t>(sample);
}

void KitImage::randomise(std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(byte(random));
}

std::vector<std::uint8_t> mosaic(const KitImage& scene, zel::eBayerMatrix pattern)
{
    // Colour (0 red, 1 green, 2 blue) of the 2 x 2 cell positions, row by row.
    static const int cells[4][4] = {{0, 1, 1, 2}, {1, 2, 0, 1}, {1, 0, 2, 1}, {2, 1, 1, 0}};
    // The pattern must be one of four consecutive values starting at RGGB. For RGGB, x = 3, y = 5
    // picks entry 3, blue.
    const int* cell = cells[pattern - zel::BayerMatrixRGGB];
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(scene.width) * scene.height);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            raw[static_cast<std::size_t>(y) * scene.width + x] = scene.pixel(x, y)[cell[(y % 2) * 2 + x % 2]];
    return raw;
}
