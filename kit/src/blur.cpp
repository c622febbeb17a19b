/*
 * Blurs 8-bit samples along one line, either with a sampled Gaussian or with three box averages in
 * a row. The weights from gaussianKernel go to gaussianLine, which sends positions near the ends
 * through partialSum and the full-kernel middle through weightedLines in one sweep. For the box
 * route, boxSize turns a radius into the window size that tripleBoxLine takes, and boxLine does
 * each average. The Gaussian route needs separate input and output, as it still reads samples
 * whose output is already written; the box route works in place through a scratch line.
 */
#include "blur_p.h"

#include <algorithm>
#include <cmath>

namespace zel {
namespace {

std::uint8_t roundHalfUp(double value)
{
    // The cast truncates, so adding 0.5 rounds: 99.5 becomes 100 and 99.4 becomes 99. Values must
    // lie from 0 to below 255.5, which averages of byte samples do.
    return static_cast<std::uint8_t>(static_cast<int>(value + 0.5));
}

// A border position: the kernel taps j in [first, last] that fall inside the line, and the
// division by their weights.
std::uint8_t partialSum(const std::uint8_t* in, int p, int step, const std::vector<double>& kernel, int first,
                        int last)
{
    const int m = static_cast<int>(kernel.size()) / 2;
    double sum = 0, scale = 0;
    for (int j = first; j <= last; ++j) {
        // The middle tap m sits on p itself. With m = 2 and p = 0, taps 2 to 4 read positions 0 to
        // 2.
        sum += kernel[j] * in[(p - m + j) * step];
        scale += kernel[j];
    }
    return roundHalfUp(sum / scale);
}

// The sums of the window [o - lower, o + upper], clipped to the line, averaged with rounding.
void boxLine(const std::uint8_t* in, std::uint8_t* out, int len, int step, int lower, int upper,
             std::vector<std::uint32_t>& prefix)
{
    // prefix[i] is the sum of the first i samples, so a window of any size costs one subtraction.
    // The vector belongs to the caller so that its memory serves several passes.
    prefix.assign(len + 1, 0);
    for (int i = 0; i < len; ++i)
        prefix[i + 1] = prefix[i] + in[i * step];
    for (int o = 0; o < len; ++o) {
        const int first = std::max(o - lower, 0);
        const int last = std::min(o + upper, len - 1);
        const std::uint32_t count = static_cast<std::uint32_t>(last - first + 1);
        const std::uint32_t sum = prefix[last + 1] - prefix[first];
        // Half the count rounds to nearest: a sum of 5 over 2 samples gives (5 + 1) / 2 = 3. The
        // clipped count keeps the ends from darkening.
        out[o * step] = static_cast<std::uint8_t>((sum + count / 2) / count);
    }
}

} // namespace

std::vector<double> gaussianKernel(float radius)
{
    const double sigma = std::fabs(static_cast<double>(radius)) + 1.0;
    const double reach = 2.0 * sigma;
    // Radius 1 gives sigma 2 and reach 4, so ceil(3.5) = 4 taps on each side and n = 9.
    const int n = std::max(2 * static_cast<int>(std::ceil(reach - 0.5)) + 1, 1);
    const int m = n / 2;
    const double twoSigmaSquared = 2.0 * sigma * sigma;
    std::vector<double> kernel(n);
    for (int i = m + 1; i < n; ++i) {
        const double base = i - m - 0.5;
        double sum = 0;
        // A side weight is the mean of 50 points across its unit-wide cell. Points past the reach
        // add nothing but still count in the division: for radius 1 the last cell runs to 4.5, and
        // its points beyond 4 are dropped.
        for (int j = 1; j <= 50; ++j) {
            const double x = base + 0.02 * j;
            if (x <= reach)
                sum += std::exp(-x * x / twoSigmaSquared);
        }
        kernel[i] = sum / 50.0;
    }
    for (int i = 0; i < m; ++i)
        kernel[i] = kernel[n - 1 - i];
    // The centre cell is sampled at both of its ends, -0.5 and 0.5, hence 51 points.
    double centre = 0;
    for (int j = 0; j <= 50; ++j) {
        const double x = 0.02 * j - 0.5;
        centre += std::exp(-x * x / twoSigmaSquared);
    }
    kernel[m] = centre / 51.0;
    // The Gaussian's constant factor was left out above, because this division sets the scale.
    double total = 0;
    for (double k : kernel)
        total += k;
    for (double& k : kernel)
        k /= total;
    return kernel;
}

int boxSize(float radius)
{
    // Radius 10 gives 18.8 and so 19, an odd size; radius 6.4 gives 12.03 and so 12, an even one.
    return static_cast<int>(std::sqrt(2.0 * M_PI) * 3.0 * radius / 4.0 + 0.5);
}

namespace {

// Multiversioned apart from weightedLines, which the header declares without the attribute:
// Clang takes a definition with target_clones after such a declaration for its first target
// alone, without the dispatch, so every processor would run the AVX-512 code.
__attribute__((target_clones("avx512f", "avx2", "default"))) void weightedLinesClones(const std::uint8_t* const* lines,
                                                                                       const double* k, int n,
                                                                                       std::uint8_t* out, int count)
{
    typedef double Doubles __attribute__((vector_size(64)));
    typedef std::uint8_t Bytes __attribute__((vector_size(8)));
    typedef std::int32_t Ints __attribute__((vector_size(32)));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        Doubles sum = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int j = 0; j < n; ++j) {
            Bytes bytes;
            // memcpy lets the lines start at any address, with no alignment needed.
            __builtin_memcpy(&bytes, lines[j] + i, sizeof bytes);
            sum += k[j] * __builtin_convertvector(bytes, Doubles);
        }
        const Bytes rounded = __builtin_convertvector(__builtin_convertvector(sum + 0.5, Ints), Bytes);
        __builtin_memcpy(out + i, &rounded, sizeof rounded);
    }
    // The last count % 8 samples, one at a time.
    for (; i < count; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += k[j] * lines[j][i];
        out[i] = roundHalfUp(sum);
    }
}

}  // namespace

void weightedLines(const std::uint8_t* const* lines, const double* k, int n, std::uint8_t* out, int count)
{
    weightedLinesClones(lines, k, n, out, count);
}

void gaussianLine(const std::uint8_t* in, std::uint8_t* out, int len, int step, const std::vector<double>& kernel)
{
    const int n = static_cast<int>(kernel.size());
    const int m = n / 2;
    // Here a position can lose taps at both ends of the line at once, so both limits are clipped.
    // Past this branch len is at least 2m + 1, and each position loses taps at one end at most.
    if (n > len) {
        for (int p = 0; p < len; ++p)
            for (int c = 0; c < step; ++c)
                out[p * step + c] = partialSum(in + c, p, step, kernel, std::max(m - p, 0),
                                               std::min(len - 1 - p + m, n - 1));
        return;
    }
    for (int p = 0; p < m; ++p)
        for (int c = 0; c < step; ++c)
            out[p * step + c] = partialSum(in + c, p, step, kernel, m - p, n - 1);
    // Line j is the input shifted by j positions, so sample i of the sweep adds up the taps around
    // position m + i / step. Interleaved channels stay apart because the shifts are whole
    // positions.
    std::vector<const std::uint8_t*> lines(n);
    for (int j = 0; j < n; ++j)
        lines[j] = in + j * step;
    weightedLines(lines.data(), kernel.data(), n, out + m * step, (len - 2 * m) * step);
    for (int p = len - m; p < len; ++p)
        for (int c = 0; c < step; ++c)
            out[p * step + c] = partialSum(in + c, p, step, kernel, 0, len - p + m - 1);
}

void tripleBoxLine(std::uint8_t* line, std::uint8_t* scratch, int len, int step, int d)
{
    std::vector<std::uint32_t> prefix;
    for (int c = 0; c < step; ++c) {
        std::uint8_t* a = line + c;
        // scratch is addressed with the same step as line, so it needs len x step bytes.
        std::uint8_t* b = scratch + c;
        if (d % 2 == 1) {
            const int half = (d - 1) / 2;
            boxLine(a, b, len, step, half, half, prefix);
            boxLine(b, a, len, step, half, half, prefix);
            boxLine(a, b, len, step, half, half, prefix);
        } else {
            // An even window cannot be centred, so the first two passes lean opposite ways and
            // cancel their half-sample shifts; the third is one wider and centred. For d = 4 the
            // windows are -1..+2, -2..+1 and -2..+2.
            boxLine(a, b, len, step, d / 2 - 1, d / 2, prefix);
            boxLine(b, a, len, step, d / 2, d / 2 - 1, prefix);
            boxLine(a, b, len, step, d / 2, d / 2, prefix);
        }
        // After three passes the result lies in the scratch line.
        for (int p = 0; p < len; ++p)
            a[p * step] = b[p * step];
    }
}

} // namespace zel
