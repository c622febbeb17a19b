#pragma once

#include <cstdint>
#include <vector>

namespace zel {

class IProgress;

// The sampled Gaussian of the unsharp mask for a radius: sigma = |radius| + 1, odd length,
// entries summing to 1.
std::vector<double> gaussianKernel(float radius);

// Box size of the large-radius blur: sqrt(2 pi) x 3 x radius / 4, rounded half up.
int boxSize(float radius);

// Gaussian blur of one line of len positions of step samples each, every sample on its own;
// positions nearer the ends than half the kernel are normalised by the weights they use.
void gaussianLine(const std::uint8_t* in, std::uint8_t* out, int len, int step, const std::vector<double>& kernel);

// Three box blurs of size d along a line (see boxSize), in place; scratch holds len samples.
void tripleBoxLine(std::uint8_t* line, std::uint8_t* scratch, int len, int step, int d);

// Weighted sum of n lines at each of count samples: out[i] = sum over j of k[j] x lines[j][i],
// summed in order of j and rounded half up.
void weightedLines(const std::uint8_t* const* lines, const double* k, int n, std::uint8_t* out, int count);

// The Gaussian unsharp mask (blur, then combination) with AVX-512, exactly as defined. Returns
// false, doing nothing, when the processor lacks AVX-512 or the kernel is longer than a side.
bool gaussianUnsharpVector(unsigned char* image, int width, int height, int channels, int stride,
                           const std::vector<double>& kernel, float amount, int threshold);

// The same without vector instructions, for any processor and size, telling progress in three
// thirds (all but the final 100).
void gaussianUnsharpPlain(unsigned char* image, int width, int height, int channels, int stride,
                          const std::vector<double>& kernel, float amount, int threshold, IProgress* progress);

} // namespace zel
