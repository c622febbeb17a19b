#include "colour_stages_p.h"
#include "log_p.h"
#include "parameters_p.h"
#include "whitebalance_p.h"

#include <zel/bayer.h>
#include <zel/finishing.h>
#include <zel/pipeline.h>
#include <zel/whitebalance.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <new>
#include <vector>

namespace zel {
namespace {

enum WhiteBalanceMode { WholeImage = 0, WhitePoint = 1, Region = 2 };

// Demosaicing writes rows of exactly 3 x width bytes; every later step and the caller's image
// use the 4-byte-aligned stride. Moving rows from the last to the first is safe in place.
void spreadRowsToStride(unsigned char* rgb, int width, int height)
{
    const std::size_t packed = 3 * static_cast<std::size_t>(width);
    const std::size_t stride = static_cast<std::size_t>(rgbStride(width, 3));
    if (packed == stride)
        return;
    for (int y = height - 1; y > 0; --y)
        std::memmove(rgb + y * stride, rgb + y * packed, packed);
}

eReturnCode demosaic16(const CameraPipelineParameters& p, const unsigned char* raw, unsigned char* rgb, int width,
                       int height)
{
    std::vector<unsigned short> wide;
    try {
        wide.resize(3 * static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return ReturnFailure;
    }
    const eReturnCode code =
        ImageBayerDecoding16bit(reinterpret_cast<const unsigned short*>(raw), wide.data(), width, height,
                                p.bayerMatrix, p.bayer2RGBMethod, p.bayerBits);
    if (code != ReturnSuccess)
        return code;
    // Keep the eight most significant of the bits that the sensor delivers.
    const int bits = static_cast<int>(p.bayerBits);
    const int stride = rgbStride(width, 3);
    for (int y = 0; y < height; ++y) {
        const unsigned short* in = wide.data() + 3 * static_cast<std::size_t>(width) * y;
        unsigned char* out = rgb + static_cast<std::size_t>(stride) * y;
        for (int i = 0; i < 3 * width; ++i) {
            const unsigned int value = bits > 8 ? in[i] >> (bits - 8) : in[i] << (8 - bits);
            out[i] = static_cast<unsigned char>(std::min(value, 255u));
        }
    }
    return ReturnSuccess;
}

// Demosaicing writes red first; a caller that asked for blue first gets its bytes in that
// order before any later step reads them, so that every gain lands on its own channel.
void swapRedAndBlue(unsigned char* rgb, int width, int height)
{
    const int stride = rgbStride(width, 3);
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = rgb + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 3)
            std::swap(pixel[0], pixel[2]);
    }
}

eReturnCode demosaic(const CameraPipelineParameters& p, const unsigned char* raw, unsigned char* rgb, int width,
                     int height)
{
    eReturnCode code;
    if (p.bayerDepth == 1) {
        code = demosaic16(p, raw, rgb, width, height);
    } else {
        code = ImageBayerDecoding8bit(raw, rgb, width, height, p.bayerMatrix, p.bayer2RGBMethod);
        if (code == ReturnSuccess)
            spreadRowsToStride(rgb, width, height);
    }
    if (code == ReturnSuccess && p.pixelFormat == PixelFormatBGR)
        swapRedAndBlue(rgb, width, height);
    return code;
}

// The float parameters of the steps that will run, within the bounds the kit accepts.
bool parametersUsable(const CameraPipelineParameters& p)
{
    for (const auto& row : p.colorMatrix)
        for (float entry : row)
            if (!std::isfinite(entry))
                return false;
    return std::isfinite(p.redGain) && std::isfinite(p.greenGain) && std::isfinite(p.blueGain) &&
           std::isfinite(p.saturation) && isUsableGamma(p.gamma) && isUsableFactor(p.brightness) &&
           isUsableFactor(p.contrast) && (!p.unsharpMask || isUsableUnsharp(p.unsharpRadius, p.unsharpAmount)) &&
           (!p.lensDistort || isUsableLens(p.lensParam1, p.lensParam2, p.lensBrighten));
}

// Returns false for an unknown mode. A white point outside the image changes nothing.
bool balanceWhite(CameraPipelineParameters& p, unsigned char* rgb, int width, int height)
{
    switch (p.awbMode) {
    case WholeImage:
        AutoWhiteBalanceFullImage(rgb, width, height, 3, p.pixelFormat, p.redGain, p.greenGain, p.blueGain,
                                  p.awbMethod);
        return true;
    case WhitePoint: {
        if (p.whitePointX < 0 || p.whitePointX >= width || p.whitePointY < 0 || p.whitePointY >= height)
            return true;
        const ChannelOffsets offsets = whiteBalanceOffsets(p.pixelFormat);
        const unsigned char* pixel =
            rgb + static_cast<std::size_t>(p.whitePointY) * rgbStride(width, 3) + 3 * p.whitePointX;
        GetRGBScaleFromWhitePoint(pixel[offsets.red], pixel[offsets.green], pixel[offsets.blue], p.redGain,
                                  p.greenGain, p.blueGain);
        return true;
    }
    case Region:
        adaptiveWhiteBalance(rgb, 3, width, height, p.pixelFormat, p.awbRegionLeft, p.awbRegionTop,
                             p.awbRegionRight, p.awbRegionBottom, p.redGain, p.greenGain, p.blueGain);
        return true;
    default:
        return false;
    }
}

} // namespace

eReturnCode CameraPipelineDefaultParameters(CameraPipelineParameters& parameters)
{
    const std::uint32_t bayerBits = parameters.bayerBits;
    const int meanLuminance = parameters.meanLuminance;
    parameters = CameraPipelineParameters{};
    parameters.bayerBits = bayerBits;
    parameters.meanLuminance = meanLuminance;
    return ReturnSuccess;
}

eReturnCode CameraPipelineProcess(CameraPipelineParameters& parameters, unsigned char* raw, unsigned char* rgb,
                                  int width, int height, IProgress* progress)
{
    if (!raw || !rgb || width <= 0 || height <= 0)
        return ReturnFailure;
    if (parameters.bayerDepth != 0 && parameters.bayerDepth != 1) {
        logLine(L"CameraPipelineProcess:  Error bayer data depth.");
        return ReturnFailure;
    }
    if (!parametersUsable(parameters)) {
        logLine(L"zel::CameraPipelineProcess:  a gain, factor or radius is not a number or out of range.");
        return ReturnFailure;
    }
    // A frame that could not be demosaiced is reported, and the steps after it are not run on
    // whatever the buffer held before.
    const eReturnCode demosaiced = demosaic(parameters, raw, rgb, width, height);
    if (demosaiced != ReturnSuccess)
        return demosaiced;
    if (parameters.autoWhiteBalance && !balanceWhite(parameters, rgb, width, height)) {
        logLine(L"zel::CameraPipelineProcess:  Error Auto white balance mode.");
        return ReturnFailure;
    }
    runColourStages(parameters, rgb, width, height, progress);
    if (parameters.unsharpMask)
        UnsharpMask(rgb, width, height, 3, parameters.pixelFormat, parameters.unsharpRadius,
                    parameters.unsharpAmount, parameters.unsharpThreshold, progress);
    if (parameters.lensDistort)
        LensDistort(rgb, width, height, 3, parameters.pixelFormat, width / 2, height / 2, parameters.lensParam1,
                    parameters.lensParam2, parameters.lensBrighten, progress);
    return ReturnSuccess;
}

} // namespace zel
