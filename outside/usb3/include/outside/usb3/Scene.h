#pragma once

// What the simulated USB3 cameras look at, and how their sensors turn it into raw frames:
// four flat quadrants of distinct colours, sampled through the sensor's colour-filter
// pattern and bit depth and laid out in any raw format of the USB3 library. The quadrant
// borders fall on even coordinates, so a 2 x 2 demosaic gives the quadrant colours exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace outside::usb3 {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool operator==(const Rgb& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

struct Scene {
    // Top left, top right, bottom left, bottom right.
    Rgb quadrants[4] = {{200, 40, 10}, {20, 180, 60}, {30, 70, 220}, {240, 230, 210}};

    // The colour at (x, y) of a width x height image, top-down.
    Rgb at(int x, int y, int width, int height) const;
};

// A window of the picture: its offsets within the image, its width and height.
struct PictureWindow {
    int x;
    int y;
    int width;
    int height;
};

// What a camera makes of the light it receives: the exposure (as a share of the camera's
// default exposure) and the analog gain scale every channel alike, each colour gain its own
// channel; a channel beyond full scale clips. The camera's processing then spreads the
// colours from their luminance by the saturation, bends the levels by the gamma (level ^
// gamma on a scale of 0 to 1, so a gamma above 1 darkens the middle tones) and spreads them
// from mid-grey by the contrast, each a share of the camera's own default. The default
// response shows the scene as it is.
struct SensorResponse {
    double exposure = 1.0;
    double analogGain = 1.0;
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double saturation = 1.0;
    double gamma = 1.0;
    double contrast = 1.0;
    bool operator==(const SensorResponse& other) const
    {
        return exposure == other.exposure && analogGain == other.analogGain && red == other.red &&
               green == other.green && blue == other.blue && saturation == other.saturation &&
               gamma == other.gamma && contrast == other.contrast;
    }
};

// The scene as the camera records it under a response.
Scene exposedScene(const Scene& scene, const SensorResponse& response);

// The mean level (0 to 255) of the scene recorded under a response, over its four equal
// quadrants and three channels, before the levels are rounded.
double meanLevel(const Scene& scene, const SensorResponse& response);

// The white of a window of a width x height picture, as the light (exposure times analog
// gain) records it before the colour gains: the levels of its brightest colour that neither
// clips nor lacks a channel; nothing when the window shows none.
std::optional<std::array<double, 3>> whiteIn(const Scene& scene, const PictureWindow& window, int width, int height,
                                             double light);

// Colour-filter patterns of the 2 x 2 cell starting at an even row and column.
enum class Cfa { Mono, GR, RG, GB, BG };

// How a raw format lays its samples out.
struct RawFormat {
    Cfa cfa = Cfa::Mono;
    int bits = 8;  // 8, 10, 12 or 16
    enum class Layout { Byte, Packed10Four, Packed10Two, Packed12LowLast, Packed12LowMiddle, Word, Blob } layout =
        Layout::Byte;
};

// The layout of a data format code of the USB3 library; Byte for codes it does not know.
RawFormat rawFormatOf(int format);

// The sample of the sensor at (x, y), MSB-aligned in 16 bits: the scene's channel value
// times 257, cut to the format's bit depth.
uint16_t sampleAt(const Scene& scene, const RawFormat& format, int x, int y, int width, int height);

// Bytes of one raw frame of the format (Blob frames: blobBytes).
size_t rawFrameBytes(const RawFormat& format, int width, int height, size_t blobBytes);

// One raw frame of the scene. 16-bit samples are stored upper byte first; Blob frames hold
// 8-bit samples and then zeros up to blobBytes.
std::vector<uint8_t> renderRaw(const Scene& scene, int format, int width, int height, size_t blobBytes = 0);

// Reads sample (x, y) of a raw frame as 8 bits (the upper byte of its MSB-aligned value).
uint8_t readSample8(const uint8_t* raw, const RawFormat& format, int x, int y, int width);

// The simulated processing: a 2 x 2 demosaic of a raw frame into width x height x 3 bytes
// of blue, green, red, rows bottom-up. False when the format has no pattern it can read or
// the input is too short.
bool demosaicToBgr(const uint8_t* raw, size_t rawBytes, int format, int width, int height, uint8_t* bgr);

// The expected result of demosaicToBgr for a frame of the scene.
std::vector<uint8_t> expectedBgr(const Scene& scene, int format, int width, int height);

}  // namespace outside::usb3
