#pragma once

#include <cmath>

namespace zel {

// The float parameters the kit accepts. Beyond these bounds (and for NaN or infinity) a
// function refuses its input: its conversions to integers would be undefined, its tables
// would fill with NaN, or a blur would grow without limit.

// Gains, factors and levels: anything beyond a million saturates every sample long before.
constexpr double kFactorLimit = 1e6;
// A Gaussian blur below radius 10; a negative radius blurs as its magnitude does, so from
// -10 down the kernel would grow without bound. Beyond the largest image side the box blur
// averages whole lines.
constexpr double kUnsharpRadiusBelow = -10.0;
constexpr double kUnsharpRadiusAbove = 65536.0;

inline bool isUsableFactor(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kFactorLimit;
}

inline bool isUsableUnsharp(float radius, float amount)
{
    return std::isfinite(radius) && radius > kUnsharpRadiusBelow && radius <= kUnsharpRadiusAbove &&
           std::isfinite(amount);
}

inline bool isUsableLens(float param1, float param2, float brighten)
{
    return isUsableFactor(param1) && isUsableFactor(param2) && isUsableFactor(brighten);
}

// Whether the gamma table can be computed: 255^gamma / 255 must be a positive finite number
// (it overflows from about gamma 128 up and vanishes far below 0).
inline bool isUsableGamma(float gamma)
{
    if (!std::isfinite(gamma))
        return false;
    const double divisor = std::pow(255.0, static_cast<double>(gamma)) / 255.0;
    return std::isfinite(divisor) && divisor > 0.0;
}

} // namespace zel
