/*
 * Carries one raw frame through the image steps under the camera's current settings, and steers
 * the exposure from an image. The raw buffer is worked on in place up to demosaicing, then the
 * output buffer; the client is called once with the cropped raw samples and once with the colour
 * image. Dead-pixel detection and white balance are one-shot requests, served by the next frame
 * that allows it. The auto exposure step only reads its image and writes gain, exposure and
 * brightness values to the camera.
 */
#include "Library.h"

#include <algorithm>
#include <cstdlib>

namespace tqvorere2010 {

namespace {

// Dead-pixel detection and correction address one byte per sample; 16-bit frames keep a
// pending request and are not corrected.
void deadPixels(CamUsb& cam, std::uint8_t* raw, const FrameGeometry& frame)
{
    if (frame.wide) return;
    std::lock_guard<std::mutex> lock(cam.deadPixelMutex);
    // Taking the request before detecting keeps a new one that arrives meanwhile for the next
    // frame. The lock spans detection, storing and correction, so all three work on one list.
    if (cam.deadPixelRequest.exchange(0) != 0) {
        cam.deadPixels = detectDeadPixels(raw, frame.lineWidth, frame.mode.cropHeight);
        cam.storeDeadPixelTable(cam.deadPixels);
    }
    correctDeadPixels(raw, frame.lineWidth, frame.mode.rowsSent, cam.deadPixels);
}

void colour(CamUsb& cam, std::uint8_t* bgr, int width, int height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (cam.monochrome.load() != 0) {
        toGrey(bgr, pixels);
        return;
    }
    // Measured before any gain is applied, so new gains replace the old ones instead of adding to
    // them. In monochrome the early return leaves the request pending.
    if (cam.whiteBalanceRequest.load() != 0) {
        int x = 0, y = 0, w = 0, h = 0;
        cam.whiteBalanceWindowOf(x, y, w, h);
        WhiteBalanceGains gains{};
        if (measureWhiteBalance(bgr, width, height, x, y, w, h, gains)) {
            cam.gainRed = gains.red;
            cam.gainGreen = gains.green;
            cam.gainBlue = gains.blue;
        }
        cam.rebuildGainTables();
        cam.whiteBalanceRequest = 0;
    }
    const LookupTables tables = cam.tables();
    // applyColourMatrix has the gains folded in, so only one of the two may run.
    if (cam.colourCorrection.load() != 0) applyColourMatrix(bgr, pixels, tables.gain, cam.saturation.load());
    else applyGainTables(bgr, pixels, tables.gain);
}

constexpr std::array<std::uint8_t, 256> identityTable()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i);
    return table;
}

// What the reduction to 8 bits looks samples up in when the tones follow the colour steps.
constexpr std::array<std::uint8_t, 256> kSamplesUnchanged = identityTable();

// Step of the auto exposure by the distance from the target.
int exposureStep(int distance)
{
    static constexpr struct {
        int above;
        int step;
    } kSteps[] = {{70, 80}, {50, 50}, {40, 40}, {30, 31}, {25, 23}, {20, 15}, {15, 8}, {10, 4}, {8, 2}, {4, 1}};
    // The entries must stay in falling order, since the first match wins: a distance of 35 fails
    // at 40 and passes 30, giving 31.
    for (const auto& entry : kSteps)
        if (distance > entry.above) return entry.step;
    return 0;
}

}  // namespace

// Caller holds processMutex: the client's callback is never called on two threads at once.
void Library::process(std::uint8_t* raw, std::uint8_t* bgr)
{
    CamUsb& cam = *camera();
    const FrameGeometry frame = geometry();
    deinterleaveRows(raw, frame, scratch);
    deadPixels(cam, raw, frame);
    cropRows(raw, frame);
    callClient(cam, raw, kStageRaw);
    const LookupTables tables = cam.tables();
    // The tone table is used once per frame, either in the reduction here or after the colour
    // steps.
    const bool tonesOnColour = cam.model.toneStage == ToneStage::ColourImage;
    reduceToEightBits(raw, frame, cam.dataSelect.load(), tonesOnColour ? kSamplesUnchanged : tables.tone);
    FrameGeometry eightBit = frame;
    eightBit.wide = false;
    binRows(raw, eightBit);
    const int width = frame.mode.outputWidth, height = frame.mode.outputHeight;
    const BayerLayout layout = cam.frameSpeed.load() == 0 ? cam.model.layoutAtSpeed0 : cam.model.layoutAtOtherSpeeds;
    demosaic(raw, width, height, layout, bgr);
    colour(cam, bgr, width, height);
    if (tonesOnColour) applyToneTable(bgr, static_cast<std::size_t>(width) * height, tables.tone);
    if (cam.horizontalFlip.load() != 0) mirrorRows(bgr, width, height);
    // Read before the callback, so a change the client makes inside it counts from the next frame.
    const bool verticalFlip = cam.verticalFlip.load() != 0;
    const bool flipBeforeCallback = cam.model.verticalFlipStage == VerticalFlipStage::BeforeImageCallback;
    if (verticalFlip && flipBeforeCallback) reverseRows(bgr, width, height);
    callClient(cam, bgr, kStageRgb);
    if (verticalFlip && !flipBeforeCallback) reverseRows(bgr, width, height);
}

void Library::autoExposureStep(const std::uint8_t* bgr)
{
    CamUsb& cam = *camera();
    const int width = cam.geometry.outputWidth, height = cam.geometry.outputHeight;
    const int y = meanBrightness(bgr, width, height);
    const int target = cam.aeTarget.load();
    // A very bright or dark image skips the smoothing. Otherwise, with target 100, a smoothed
    // value of 100 and y = 160, current is 130, the distance 30 and the step 23.
    const int current = y > 210 ? 255 : y < 30 ? 1 : (y + cam.smoothedBrightness.load()) >> 1;
    cam.currentBrightness = current;
    const int distance = std::abs(current - target);
    if (distance < 5) {
        cam.smoothedBrightness = target;
        return;
    }
    const int f = exposureStep(distance);
    const int k = std::min(target / 4, distance / 2);
    int gain = cam.analogGain.load(), exposure = cam.exposureRows.load();
    const int minimumGain = cam.minimumAnalogGain.load(), maximum = cam.geometry.maxExposure;
    if (current > target) {
        // The history goes to the far side of the target, which damps the next reading: in that
        // example to 85, so an unchanged 160 then reads as 122.
        cam.smoothedBrightness = target - k;
        if (gain > minimumGain + f) {
            gain -= f;
        } else {
            gain = minimumGain;
            const int h = std::max(1, f / 4);
            // The steps shrink near the bottom, and the last one stops at 1: with f = 23, an
            // exposure of 50 goes to 27, 22, 17, 12 and 11.
            if (exposure > maximum) exposure = maximum;
            else if (exposure > f + 20) exposure -= f;
            else if (exposure > h + 10) exposure -= h;
            else if (exposure > 1) exposure -= 1;
        }
    } else {
        cam.smoothedBrightness = target + k;
        // Darkness is met with gain up to about 32 above the minimum, then with exposure, and with
        // gain again once the exposure is at its maximum.
        if (gain < minimumGain + 32) {
            gain += std::max(1, f / 2);
        } else if (exposure < 10) {
            exposure += 1;
        } else if (exposure < 20) {
            exposure += std::max(1, f / 8);
        } else if (exposure < 40) {
            exposure += std::max(1, f / 4);
        } else {
            exposure += f;
            if (exposure > maximum) {
                exposure = maximum;
                if (gain < kMaxAnalogGain) gain += 2 * f;
            }
        }
    }
    cam.setAnalogGain(gain);
    cam.setExposure(exposure);
}

}  // namespace tqvorere2010
