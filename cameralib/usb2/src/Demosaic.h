#pragma once

#include <cstdint>
#include <vector>

namespace tqvorere {

// Raw frames are 8-bit Bayer mosaics starting with green: G R G R ... on even rows,
// B G B G ... on odd rows. Outputs are blue, green, red bytes per pixel, rows top to bottom.
enum class DemosaicMethod { Bilinear = 0, Adaptive = 1, EdgeDirected = 2 };

DemosaicMethod demosaicMethodFromByte(uint8_t method);

// `greenPlane` is scratch space of width x height samples, kept by the caller so that
// no frame allocates.
void demosaic(DemosaicMethod method, const uint8_t* raw, uint8_t* bgr, int width, int height,
              std::vector<int16_t>& greenPlane);

}  // namespace tqvorere
