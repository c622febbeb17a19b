#pragma once

// Compares a processed image with the raw frame it came from: at points spread over the
// frame, the colour the raw samples show (means of the red, green and blue sites around
// the point) must be the colour of the image there.

#include <cstdint>
#include <string>
#include <vector>

namespace tqvorere::testing {

struct Colour {
    double red, green, blue;
};

// Means of each colour's raw sites in a square around (x, y); rows of the raw frame are
// G R G R ... and B G B G ...
Colour rawColour(const std::vector<uint8_t>& raw, int width, int height, int x, int y, int half = 6);

// Pixel (x, y) of an image of three bytes per pixel in blue, green, red order; `bottomUp`
// when its rows run from bottom to top; `stride` bytes per row.
Colour imageColour(const uint8_t* bgr, int width, int height, size_t stride, bool bottomUp, int x, int y, int half = 3);

struct SceneReport {
    int neutralPoints = 0;       // raw grey: image grey within tolerance of raw - black level
    int colouredPoints = 0;      // raw with one clear dominant channel: same dominant in the image
    std::vector<std::string> mismatches;
};

// Checks points on a grid. Neutral raw points must come out within `greyTolerance` of the
// raw level less the black level 8; coloured ones with the same dominant channel.
SceneReport compareWithRaw(const std::vector<uint8_t>& raw, const uint8_t* bgr, int width, int height, size_t stride,
                           bool bottomUp, int greyTolerance);

}  // namespace tqvorere::testing
