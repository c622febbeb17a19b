#pragma once

// The sensor image of a simulated cooled camera: the scene seen through the camera's
// mosaic at its exposure and gain, one sample per raw pixel.

#include <cstdint>
#include <vector>

#include <outside/cooled/Scene.h>

namespace outside::cooled {

struct Exposure {
    double milliseconds = 20.0;
    int gain = 0;  // 0 to 100; below 0 (a gain code the sensor cannot read) amplifies nothing
};

// How strongly each colour site of a camera type's mosaic takes its light: the response
// that the type's standard colour matrix turns into equal red, green and blue, so a grey
// scene comes out grey at white-balance factors of 1 (the default profile's).
struct ChannelResponse {
    double red, green, blue;
};
ChannelResponse channelResponse(std::uint32_t type);

// The sensor image one row at a time, as a sensor reads it out. `mosaic`: 0 for a
// monochrome image, else the pattern code 10 to 40 of the library's model tables, its sites
// taking light by `response`; `pedestal`: the sensor's black level (in 8-bit units) on which
// its signal stands; `maskedColumns`: the first columns see no light. Samples of
// `bytesPerSample` bytes (full scale 255 or 65535).
class SensorImageRows {
public:
    SensorImageRows(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerSample, int mosaic,
                    const ChannelResponse& response, const Scene& scene, const Exposure& exposure,
                    std::uint8_t pedestal, std::uint32_t maskedColumns = 0);

    // Row y (below the height) into `row`, which holds the width's samples.
    void render(std::uint32_t y, std::uint16_t* row) const;
    // The whole image, row after row.
    std::vector<std::uint16_t> image() const;

private:
    std::uint32_t width, height;
    int mosaic;
    ChannelResponse response;
    double top, black, signal;
    // The upper half's patches are the same in every row of one mosaic row parity.
    std::vector<std::uint16_t> patchRows;
    // The lower half's ramp: its column part, -1 where a column sees no light.
    std::vector<double> columnLevel;
};

// The whole image of those rows.
std::vector<std::uint16_t> renderSensorImage(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerSample,
                                             int mosaic, const ChannelResponse& response, const Scene& scene,
                                             const Exposure& exposure, std::uint8_t pedestal,
                                             std::uint32_t maskedColumns = 0);

}  // namespace outside::cooled
