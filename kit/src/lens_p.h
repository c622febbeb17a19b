#pragma once

#include <cstdint>

namespace zel {

// The lens correction of an image: F = (a2 q^2 + a1 q) s + 1 for a pixel at dx, dy from the
// centre, q = (dx^2 + dy^2) x scale, all in double precision.
struct LensModel {
    double linear, quadratic, scale, strength;
    int centreX;
};

// F for pixel x of a row whose squared distance from the centre row is dySquared. The
// squared distances are whole numbers below 2^53, exact in double precision.
inline double lensFactor(const LensModel& lens, double dySquared, int x)
{
    const double dx = x - static_cast<double>(lens.centreX);
    const double q = (dx * dx + dySquared) * lens.scale;
    return (lens.quadratic * (q * q) + lens.linear * q) * lens.strength + 1.0;
}

// One sample as defined: trunc(clamp(sample x factor, 0, 255) + 0.5) in double precision.
inline unsigned char scaledExactly(unsigned char sample, double factor)
{
    double value = sample * factor;
    value = value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value);
    return static_cast<unsigned char>(static_cast<int>(value + 0.5));
}

// Factors below 4 in fixed point: F x 2^22 rounded to a whole number (0 for F <= 0), so that
// 255 x factor + 2^21 stays below 2^32. A sample's fixed-point product lies within 127.5
// units of the exact one; one that lies within kLensFixedMargin units of a rounding boundary
// is computed again in double precision.
constexpr int kLensFixedBits = 22;
constexpr std::uint32_t kLensFixedMargin = 129;

// The fixed-point factors of a row at dySquared; false when a factor is 4 or more (or not a
// number), so that the row must be scaled in double precision.
bool lensFixedFactors(const LensModel& lens, double dySquared, int width, std::uint32_t* factors);

// Scales the width x channels samples of a row by its fixed-point factors, exactly as the
// double-precision definition with the factors lensFactor(lens, dySquared, x) does.
void scaleRowFixed(unsigned char* row, const std::uint32_t* factors, int width, int channels, const LensModel& lens,
                   double dySquared);
// The same with AVX-512 for 1 to 4 channels; false, doing nothing, when the processor lacks
// AVX-512 or the pixels have more channels.
bool scaleRowFixedVector(unsigned char* row, const std::uint32_t* factors, int width, int channels,
                         const LensModel& lens, double dySquared);
// The same, one sample at a time.
void scaleRowFixedPlain(unsigned char* row, const std::uint32_t* factors, int width, int channels,
                        const LensModel& lens, double dySquared);

// A row scaled in double precision by lensFactor(lens, dySquared, x), sample by sample.
void scaleRowExactly(unsigned char* row, int width, int channels, const LensModel& lens, double dySquared);

} // namespace zel
