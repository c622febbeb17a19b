#pragma once

// What the library knows of each camera type: pure functions of the type code and the
// settings, none of them talks to a camera.

#include <array>
#include <cstdint>

#include <qCam/qCam.h>

namespace qcam {

inline constexpr std::uint8_t kDepth8 = 10;
inline constexpr std::uint8_t kDepth16 = 20;
inline constexpr std::uint8_t kModeFull = 10;

struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const FrameSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const FrameSize& other) const { return !(*this == other); }
};

// How the camera frames one raw image on its transport: head + image + tail bytes.
struct RawFraming {
    FrameSize image;                // raw width x raw height samples
    std::uint32_t bytesPerSample = 1;
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    const std::uint8_t* marker = nullptr;  // the head's first bytes, or null
    std::uint32_t markerLength = 0;

    std::uint64_t imageBytes() const { return std::uint64_t{image.width} * image.height * bytesPerSample; }
    std::uint64_t rawSize() const { return head + imageBytes() + tail; }
};

bool isMonochrome(qCamType type);
bool isKnownType(qCamType type);
// Bytes a frame buffer must hold: the listed size, or more where a finished frame of the
// type needs more (120,000,000 for an unknown type).
std::uint32_t frameBufferSize(qCamType type);
// The default output size of a symmetric binning; false (size untouched) otherwise.
bool defaultOutputSize(qCamType type, std::uint8_t binX, std::uint8_t binY, FrameSize& size);
bool binningAccepted(qCamType type, std::uint8_t binX, std::uint8_t binY);
bool depthAccepted(qCamType type, std::uint8_t depthCode);
bool supportsDepth8(qCamType type);
bool supportsDepth16(qCamType type);
std::uint8_t demosaicMode(qCamType type, std::uint8_t depthCode, FrameSize output);
std::uint8_t blackLevel(qCamType type, bool baseGainCompensation);
std::array<std::uint8_t, 10> fineTuneDefaults(qCamType type);
std::array<double, 9> colourMatrix(qCamType type, std::uint8_t scene);
// The raw red, green and blue of a grey that the colour matrix turns into grey: the
// matrix's inverse applied to (1, 1, 1). Matrices whose rows sum to 1 give (1, 1, 1); one
// that holds a sensor's own balance (0x10110's) does not. (1, 1, 1) for a matrix that has
// no inverse or gives a channel no positive response.
std::array<double, 3> neutralResponse(const std::array<double, 9>& matrix);
// The raw image the camera sends for the output size (or, for types without output sizes,
// the mode code); an output size without an entry is sent as it is.
FrameSize rawImageSize(qCamType type, FrameSize output, std::uint8_t mode);
RawFraming rawFraming(qCamType type, FrameSize output, std::uint8_t mode, std::uint8_t depthCode, bool live);
// The byte size of a finished frame: rows padded to 4 bytes.
std::uint64_t paddedFrameBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel);

}  // namespace qcam
