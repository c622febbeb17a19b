/*
 * Translates a camera profile into the parameters of the zel pipeline. A frame's parameters are
 * built anew from the profile, and a white balance request is then written into that finished set,
 * so it has to follow kitParameters.
 */
#include "KitParameters.h"

namespace CameraDevice {

namespace {

// Edge sense is not available in the kit's demosaicing; it would leave the frame unwritten.
constexpr int kEdgeSense = 5;
// Takes the place of mode 5; the other modes are handed on as the profile stores them.
constexpr int kEdgeSenseStandIn = zel::Bayer2RGBHQLinear;

}  // namespace

zel::CameraPipelineParameters kitParameters(const CameraSettings& profile, int bayerCode)
{
    zel::CameraPipelineParameters parameters;
    // The defaults come first, because they would otherwise overwrite the profile's values.
    zel::CameraPipelineDefaultParameters(parameters);
    parameters.monochrome = profile.Monochrome;
    parameters.bayerMatrix = static_cast<zel::eBayerMatrix>(bayerCode);
    parameters.bayer2RGBMethod = static_cast<zel::eBayer2RGBMethod>(
        profile.B2RGBMode == kEdgeSense ? kEdgeSenseStandIn : profile.B2RGBMode);
    // Dividing by 100.0 rather than 100 keeps the fraction even where the setting is an integer:
    // 150 becomes 1.5.
    parameters.redGain = static_cast<float>(profile.RedGain / 100.0);
    parameters.greenGain = static_cast<float>(profile.GreenGain / 100.0);
    parameters.blueGain = static_cast<float>(profile.BlueGain / 100.0);
    parameters.brightness = static_cast<float>(profile.Brightness / 100.0);
    parameters.gamma = static_cast<float>(profile.Gamma / 100.0);
    parameters.contrast = static_cast<float>(profile.Contrast / 100.0);
    parameters.saturation = static_cast<float>(profile.Saturation / 100.0);
    parameters.unsharpMask = profile.UsmSharpen;
    // Radius and amount go over unscaled, unlike the colour values above.
    parameters.unsharpRadius = static_cast<float>(profile.UsmRadius);
    parameters.unsharpAmount = static_cast<float>(profile.UsmAmount);
    parameters.unsharpThreshold = profile.UsmThreshold;
    parameters.lensDistort = profile.LensDistort;
    parameters.lensParam1 = static_cast<float>(profile.LensDistortParam1);
    parameters.lensParam2 = static_cast<float>(profile.LensDistortParam2);
    parameters.lensBrighten = static_cast<float>(profile.LensDistortBrighten);
    parameters.calcMeanLuminance = profile.AeState;
    return parameters;
}

void requestKitWhiteBalance(zel::CameraPipelineParameters& parameters, int mode, int awbMethod,
                            int whitePointX, int whitePointY)
{
    // This touches the white balance fields alone, so the gains and tone values taken from the
    // profile stay in the set.
    parameters.autoWhiteBalance = true;
    parameters.awbMode = mode;
    parameters.awbMethod = static_cast<zel::eAutoWhiteBalanceMethod>(awbMethod);
    parameters.whitePointX = whitePointX;
    parameters.whitePointY = whitePointY;
}

}  // namespace CameraDevice
