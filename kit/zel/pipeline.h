#pragma once

#include <zel/types.h>

#include <cstdint>

namespace zel {

// What the camera pipeline does with one raw frame. The caller owns and fills it, usually
// starting from CameraPipelineDefaultParameters(); the pipeline writes back the three gains
// (when white balance runs) and meanLuminance (when asked).
struct CameraPipelineParameters {
    ePixelFormat pixelFormat = PixelFormatRGB; // PixelFormatBGR: the result, and every step, blue first
    bool monochrome = false;
    eBayerMatrix bayerMatrix = BayerMatrixBGGR;
    eBayer2RGBMethod bayer2RGBMethod = Bayer2RGBSimple;
    int bayerDepth = 0;          // 0: 8-bit raw samples, 1: 16-bit raw samples
    std::uint32_t bayerBits = 16; // significant bits of a 16-bit raw sample
    float redGain = 1.0f;
    float greenGain = 1.0f;
    float blueGain = 1.0f;
    bool autoWhiteBalance = false;
    int awbMode = 0;             // 0: whole image, 1: one white pixel, 2: region
    eAutoWhiteBalanceMethod awbMethod = AutoWhiteBalanceAdaptive;
    int whitePointX = 0;
    int whitePointY = 0;
    int awbRegionLeft = 0;
    int awbRegionTop = 0;
    int awbRegionRight = 0;      // column after the last one
    int awbRegionBottom = 0;     // row after the last one
    float gamma = 1.0f;
    float brightness = 0.0f;     // 0.01 is one level
    float contrast = 1.0f;
    float saturation = 1.0f;
    float colorMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool unsharpMask = false;
    float unsharpRadius = 5.0f;
    float unsharpAmount = 0.5f;
    int unsharpThreshold = 0;
    bool lensDistort = false;
    float lensParam1 = 0.0f;
    float lensParam2 = 0.0f;
    float lensBrighten = 0.0f;
    bool calcMeanLuminance = false;
    int meanLuminance = 0;       // 0..248, written when calcMeanLuminance is set
};

// Writes the defaults into every field except bayerBits and meanLuminance.
ZEL_EXPORT eReturnCode CameraPipelineDefaultParameters(CameraPipelineParameters& parameters);

// Turns one raw Bayer frame (width x height samples, rows of exactly width samples) into
// height rows of RGB24 at rgbStride(width, 3) in rgb: demosaicing, white balance, colour
// matrix with gains and saturation, mean luminance, gamma, brightness/contrast, unsharp
// mask and radial brightness correction. With bayerDepth 1 the samples are 16-bit words and
// rgb still receives 8-bit RGB24, the top eight of the bayerBits significant bits.
// Returns ReturnSuccess, ReturnFailure for bad arguments (a gain, factor, matrix entry or
// radius that is NaN, infinite or beyond what the steps accept included), or the
// demosaicing code when demosaicing failed; on failure rgb is left untouched and the later
// steps are not run.
ZEL_EXPORT eReturnCode CameraPipelineProcess(CameraPipelineParameters& parameters, unsigned char* raw,
                                             unsigned char* rgb, int width, int height,
                                             IProgress* progress);

} // namespace zel
