#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqvorere {

// Images here are blue, green, red bytes per pixel, rows of width pixels.

struct Gains {
    int red = 74;
    int green = 64;
    int blue = 96;
};

struct Window {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Measures gray-world gains (64 = 1.0) over the window (clipped to the image), on the
// samples less the black level that the colour matrix takes off; leaves `gains` unchanged
// when red, green or blue are too weak to measure.
void measureWhiteBalance(const uint8_t* bgr, int width, int height, Window window, Gains& gains);

// (N + S + W + E + 4M) / 8 per channel inside a one-pixel border; `scratch` is reused.
void smooth(uint8_t* bgr, int width, int height, std::vector<uint8_t>& scratch);

// White-balance gains, colour correction and saturation as one integer matrix of scale 2^20,
// with the black level 8 removed from every input.
class ColourMatrix {
public:
    ColourMatrix(const Gains& gains, int saturation);
    void apply(uint8_t* bgr, size_t pixels) const;
    int64_t coefficient(int row, int column) const { return k[row][column]; }

private:
    int64_t k[3][3];  // rows and columns in R, G, B order
    int limit[3];
};

void toGrey(uint8_t* bgr, size_t pixels);

using ToneTable = std::array<uint8_t, 256>;
ToneTable buildToneTable(int gamma, int contrast);
void applyToneTable(uint8_t* bytes, size_t count, const ToneTable& table);

void mirrorRows(uint8_t* bgr, int width, int height);
void reverseRowOrder(uint8_t* bgr, int width, int height, std::vector<uint8_t>& scratch);

}  // namespace tqvorere
