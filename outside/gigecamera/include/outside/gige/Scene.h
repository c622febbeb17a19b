#pragma once

// The specimen the simulated GigE cameras look at, and its rendering through a sensor's
// window, mirroring, binning and colour filter into 8-bit raw frames.

#include <cstdint>
#include <vector>

#include <outside/gige/Export.h>

namespace outside::gige {

struct Rgb {
    uint8_t r, g, b;
};

// Six colour patches on a grey gradient (darker on the left), in scene coordinates 0..1.
struct ColourPatch {
    const char* name;
    double left, top, right, bottom;
    Rgb colour;
};
OUTSIDE_GIGE_EXPORT const std::vector<ColourPatch>& scenePatches();

// The scene at (u, v) (0..1 across the sensor). With `frameCounter`, eight blocks along the
// top-left edge show the low eight bits of the frame number in white (set) or black.
OUTSIDE_GIGE_EXPORT Rgb sceneColour(double u, double v, int frameNumber, bool frameCounter);

enum class ColourFilter { RGGB, GRBG, GBRG, BGGR, Mono };

// How one raw frame is read out of the sensor.
struct OUTSIDE_GIGE_EXPORT RawLayout {
    int sensorWidth = 0, sensorHeight = 0;  // the whole sensor
    int x0 = 0, y0 = 0;                     // the window's origin on the sensor
    int width = 0, height = 0;              // the delivered frame
    int binX = 1, binY = 1;                 // sensor pixels per delivered pixel
    bool flipRows = false, flipColumns = false;
    ColourFilter filter = ColourFilter::Mono;
    // True: the filter's phase belongs to the sensor's pixels, so mirroring moves it; false:
    // the readout keeps the phase of the delivered frame.
    bool filterFollowsSensor = true;
    double gain[3] = {1.0, 1.0, 1.0};  // red, green, blue (grey uses green)

    bool operator==(const RawLayout& other) const;
};

// The scene without frame counter at every pixel of a sensor, row by row.
OUTSIDE_GIGE_EXPORT std::vector<Rgb> sceneImage(int sensorWidth, int sensorHeight);

// Rows [rowBegin, rowEnd) of a raw frame into `raw` (width x height bytes). `scene` is the
// sensor's sceneImage, or null to compute every pixel; the frame counter is drawn either way.
OUTSIDE_GIGE_EXPORT void renderRawRows(const RawLayout& layout, int frameNumber, bool frameCounter, int rowBegin,
                                       int rowEnd, std::vector<uint8_t>& raw, const std::vector<Rgb>* scene = nullptr);
OUTSIDE_GIGE_EXPORT std::vector<uint8_t> renderRaw(const RawLayout& layout, int frameNumber, bool frameCounter,
                                                   const std::vector<Rgb>* scene = nullptr);
// The delivered rows that can hold the frame counter.
OUTSIDE_GIGE_EXPORT void counterRows(const RawLayout& layout, int& rowBegin, int& rowEnd);

}  // namespace outside::gige
