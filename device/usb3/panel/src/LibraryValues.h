#pragma once

#include <climits>
#include <cstdint>

// Values as the panel hands them to the camera library and takes them back.
namespace CameraDevice::LibraryValues {

// Mirror directions and image-size selections of the library's calls.
inline constexpr int kMirrorHorizontal = 0;
inline constexpr int kMirrorVertical = 1;
inline constexpr int kPreviewSelection = 0;
inline constexpr int kCaptureSelection = 1;

// Gamma, contrast, saturation, AE target and edge gain travel as one byte.
inline int asByte(int value)
{
    return static_cast<std::uint8_t>(value);
}

inline int asFlag(bool on)
{
    return on ? 1 : 0;
}

// Exposure times: milliseconds in the panel and the profile, units of 100 ns in the library.
inline constexpr double kExposureUnitsPerMs = 10000.0;

inline std::uint64_t exposureUnits(double milliseconds)
{
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(milliseconds * kExposureUnitsPerMs));
}

// Slider positions for 64-bit values: a value beyond the slider's int saturates rather than
// wraps into a negative range.
inline int sliderPosition(std::int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

inline int sliderPosition(double value)
{
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace CameraDevice::LibraryValues
