#pragma once

// The image steps of the capture thread, each over a whole frame.

#include <cstddef>
#include <cstdint>

namespace yrgige {

// Bayer phases, named by the colours of input rows 0 and 1 at columns 0 and 1.
enum class BayerPhase { RGGB, GRBG, GBRG, BGGR };

// The brightness and contrast table: for each i, v = trunc((i - 127) * (contrast + 1) + 127),
// then trunc(v * (brightness + 1) + 0.5) kept within 0 to 255. Factors 0 give the identity.
void buildContrastTable(float brightness, float contrast, uint8_t table[256]);
bool isIdentityTable(const uint8_t table[256]);

// The gamma table: trunc(((i + 0.5) / 256)^0.51124746 * 256 - 0.5).
void buildGammaTable(uint8_t table[256]);

// dst[i] = table[src[i]] for n bytes (src and dst may be the same).
void applyTable(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256]);

// One grey byte per pixel to three, upside down (output row k is input row h - 1 - k).
void greyToThree(const uint8_t* src, uint8_t* dst, int width, int height);

// Bilinear demosaicing into blue, green, red, upside down: output row k is computed around
// input row h - 2 - k and output pixel j around input column j + 1; missing colours are
// truncated means of the two or four nearest neighbours of that colour. The last two
// pixels of each row repeat the last computed one, the last two rows repeat row h - 3.
// Needs width and height of at least 3.
void demosaic(const uint8_t* src, uint8_t* dst, int width, int height, BayerPhase phase);

// Mirrors a grey frame: mode 0 copies; 2 mirrors each row with a shift of one pixel that
// keeps a mosaic's column phase (destination pixel i takes source pixel width - i, pixel 0
// the pixel below source pixel 0, or that pixel itself in the last row); 3 does that and
// turns the frame upside down; any other mode turns the frame upside down.
void softwareMirror(const uint8_t* src, uint8_t* dst, int width, int height, int mode);

}  // namespace yrgige
