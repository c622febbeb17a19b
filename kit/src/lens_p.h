#pragma once

namespace zel {

// Multiplies the 3 x width samples of an RGB24 row by their pixel's factor with AVX-512:
// new = trunc(clamp(sample x factor, 0, 255) + 0.5), exactly as in double precision. Returns
// false, doing nothing, when the processor lacks AVX-512.
bool scaleRgbRowVector(unsigned char* row, const double* factors, int width);

// The same for any number of channels without vector instructions.
void scaleRowPlain(unsigned char* row, const double* factors, int width, int channels);

} // namespace zel
