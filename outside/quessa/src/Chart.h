#pragma once

#include <cstdint>
#include <vector>

namespace outside::quessa {

// What one frame is rendered from, read from the registers when the frame starts.
struct FrameSettings {
    int width = 0;
    int height = 0;
    double exposureScale = 1.0;

    bool operator==(const FrameSettings& other) const
    {
        return width == other.width && height == other.height && exposureScale == other.exposureScale;
    }
};

// Renders frames of the chart (SimulatedCamera.h). The body of the last settings is kept,
// so that a stream of frames costs one copy and the stamps each.
class Chart {
public:
    void render(const FrameSettings& settings, std::uint32_t frameNumber, std::vector<std::uint8_t>& frame);

private:
    FrameSettings bodySettings;
    std::vector<std::uint8_t> body;
};

}  // namespace outside::quessa
