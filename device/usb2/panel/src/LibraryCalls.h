#pragma once

#include <cstdint>

#include "CameraLibrary.h"
#include "KorrinDevice.h"

namespace CameraDevice {

// Calls a bound camera-library function when the library exports it; a missing function
// is skipped and its outputs keep the values they were given.
template <typename Function, typename... Args>
void callLibrary(const KorrinDevice& device, const char* name, Args... args)
{
    if (Function function = device.libraryFunction<Function>(name))
        function(args...);
}

// Single values as the library takes them: gains as 16-bit values, flags and the colour
// values gamma, contrast, saturation and the auto-exposure target as bytes.
inline int asWord(int value)
{
    return static_cast<std::uint16_t>(value);
}

inline int asByte(int value)
{
    return static_cast<std::uint8_t>(value);
}

inline void setValue(const KorrinDevice& device, const char* name, int value)
{
    callLibrary<Usb2::CameraSetIntFn>(device, name, value);
}

// A one-shot white balance the library has yet to measure on its next colour frame. A
// library that cannot say has none.
bool libraryWhiteBalancePending(const KorrinDevice& device);
// Waits until no white balance is pending; false when one still is after the time given.
bool libraryWhiteBalanceDone(const KorrinDevice& device, int timeoutMs);

// Microseconds per sensor row; 0 when unknown (no camera, or no such function).
inline std::uint32_t rowTime(const KorrinDevice& device)
{
    std::uint32_t microseconds = 0;
    callLibrary<Usb2::CameraGetRowTimeFn>(device, "CameraGetRowTime", &microseconds);
    return microseconds;
}

// Exposure time between milliseconds (the profile) and sensor rows (the library).
inline int exposureRows(double milliseconds, std::uint32_t rowMicroseconds)
{
    return static_cast<int>(milliseconds * 1000.0 / rowMicroseconds);
}

inline double exposureMilliseconds(int rows, std::uint32_t rowMicroseconds)
{
    return static_cast<double>(rowMicroseconds) * rows / 1000.0;
}

}  // namespace CameraDevice
