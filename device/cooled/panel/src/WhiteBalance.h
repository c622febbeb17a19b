#pragma once

namespace CameraDevice {

// The panel's red and blue are the gains of those colour channels, so moving one up makes
// the picture redder or bluer. The library takes white-balance factors, whose reciprocals
// its colour stage applies as the channel gains; both ranges are 0.1 to 10.
inline double libraryFactorOf(double channelGain)
{
    return channelGain > 0 ? 1.0 / channelGain : 1.0;
}

inline double channelGainOf(double libraryFactor)
{
    return libraryFactor > 0 ? 1.0 / libraryFactor : 1.0;
}

}  // namespace CameraDevice
