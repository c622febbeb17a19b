#pragma once

// The 2010 library's image steps: raw frame to cropped frame, 8-bit reduction, binning,
// demosaicing and colour, and the tables they use. Plain functions on caller-owned
// buffers; no camera state.

#include <tqvorere/Protocol2010.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqvorere2010 {

struct DeadPixel {
    std::uint16_t x;
    std::uint16_t y;
};

// What the steps need to know of a frame.
struct FrameGeometry {
    int lineWidth = 0;
    ResolutionMode mode{};
    bool wide = false;  // two bytes per sample

    std::size_t bytesPerSample() const { return wide ? 2 : 1; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(lineWidth) * bytesPerSample(); }
    std::size_t rawBytes() const { return rowBytes() * static_cast<std::size_t>(mode.rowsSent); }
};

// Two-half modes: puts the rows of both halves in sensor order again, from the crop's
// half-row on; rows the halves do not fill become black. `scratch` is reused.
void deinterleaveRows(std::uint8_t* frame, const FrameGeometry& geometry, std::vector<std::uint8_t>& scratch);
// Moves the crop's rows to the start of the buffer; 16-bit samples become little-endian
// values times 16.
void cropRows(std::uint8_t* frame, const FrameGeometry& geometry);
// Cropped frame to 8-bit samples through the tone table (in place).
void reduceToEightBits(std::uint8_t* frame, const FrameGeometry& geometry, int dataSelect,
                       const std::array<std::uint8_t, 256>& tone);
// Horizontal binning of every cropped row (in place, rows packed to the binned width).
void binRows(std::uint8_t* frame, const FrameGeometry& geometry);
// The raw path's binning of 16-bit little-endian samples.
void binWideRows(std::uint8_t* frame, const FrameGeometry& geometry);

// Bilinear demosaicing into blue-green-red pixels, rows top to bottom; border pixels black.
void demosaic(const std::uint8_t* bayer, int width, int height, BayerLayout layout, std::uint8_t* bgr);

// Colour steps on blue-green-red pixels.
void toGrey(std::uint8_t* bgr, std::size_t pixels);
void applyGainTables(std::uint8_t* bgr, std::size_t pixels, const std::array<std::array<std::uint8_t, 256>, 3>& gain);
void applyToneTable(std::uint8_t* bgr, std::size_t pixels, const std::array<std::uint8_t, 256>& tone);
void applyColourMatrix(std::uint8_t* bgr, std::size_t pixels, const std::array<std::array<std::uint8_t, 256>, 3>& gain,
                       int saturation);
void mirrorRows(std::uint8_t* bgr, int width, int height);
void reverseRows(std::uint8_t* bgr, int width, int height);

struct WhiteBalanceGains {
    int red, green, blue;
};
// One-shot white balance over the window (output pixels); false when a sum gives nothing
// to balance.
bool measureWhiteBalance(const std::uint8_t* bgr, int width, int height, int x, int y, int windowWidth,
                         int windowHeight, WhiteBalanceGains& gains);

// Tables.
std::array<std::uint8_t, 256> toneTable(int gamma, int contrast);
std::array<std::uint8_t, 256> gainTable(int gain);

// Dead pixels on an 8-bit de-interleaved frame (rows of lineWidth samples).
std::vector<DeadPixel> detectDeadPixels(const std::uint8_t* frame, int lineWidth, int cropHeight);
void correctDeadPixels(std::uint8_t* frame, int lineWidth, int rows, const std::vector<DeadPixel>& pixels);

// Mean brightness of the image for the auto exposure.
int meanBrightness(const std::uint8_t* bgr, int width, int height);

}  // namespace tqvorere2010
