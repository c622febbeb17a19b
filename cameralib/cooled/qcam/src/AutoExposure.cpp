// Automatic exposure after each finished frame: the first road moves the exposure alone
// toward a target bright level; the second road trades exposure against gain steps.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <platform/Clock.h>

#include "Api.h"
#include "Pipelines.h"
#include "TypeCodes.h"

namespace qcam {

namespace {

// After a change the first road skips this many frames, since frames already under way may still
// carry the old exposure.
constexpr int kSettleFrames = 3;
constexpr std::uint32_t kQuietMs = 1000;
constexpr int kMeanTolerance = 3;
constexpr int kLevelTolerance = 5;
constexpr double kMinExposureFirstRoad = 1.0, kMaxExposureFirstRoad = 1000.0;
constexpr double kMinExposureSecondRoad = 0.1, kMaxExposureSecondRoad = 133.33;

// The level below which the brightest `limit` samples lie: walks down from bin 255.
int brightLevel(const std::array<std::uint32_t, 256>& histogram, std::uint64_t limit)
{
    // The level steps down before the test, so the result is one below the bin that filled the
    // limit: 10 samples in bin 200 with a limit of 10 give 199. It stays within 1 to 254, which
    // lets the first road divide by it.
    std::uint64_t count = 0;
    int level = 255;
    while (level > 1) {
        count += histogram[level];
        --level;
        if (count >= limit) break;
    }
    return std::max(level, 1);
}

std::uint64_t topBins(const std::array<std::uint32_t, 256>& histogram)
{
    return std::uint64_t{histogram[253]} + histogram[254] + histogram[255];
}

struct GainModel {
    int maxSteps;
    double decibelsPerStep;
    double longestExposure;
};

GainModel gainModelOf(qCamType type)
{
    // A type without gain steps gets maxSteps 0, so only exposure moves; its step size is still
    // nonzero because steps() divides by it.
    switch (type) {
    case 0x30600: case 0x30601: return {60, 0.2, 33.33};
    case 0x31200: return {60, 0.2, 50};
    case 0x32000: return {60, 0.2, 80};
    case 0xA0600: return {30, 0.2506, 133.33};
    case 0xB1600: case 0xB1601: case 0xC1600: case 0xC1000: return {60, 0.28125, 80};
    default: return {0, 0.01, 133.33};
    }
}

}  // namespace

void firstRoadExposureStep(Camera& camera, const FrameSlot& slot)
{
    const std::uint64_t pixels = std::uint64_t{slot.width} * slot.height;
    if (pixels == 0) return;
    std::uint64_t weighted = 0;
    for (int i = 0; i < 256; ++i) weighted += std::uint64_t{slot.histogram[i]} * i;
    const auto mean = static_cast<std::int32_t>(weighted / pixels);
    // A negative value means no frame has been measured yet; seeding it makes the first drift 0.
    if (camera.lastMeanBrightness < 0) camera.lastMeanBrightness = mean;
    if (camera.settleCountdown > 0) {
        --camera.settleCountdown;
        camera.lastMeanBrightness = mean;
        return;
    }
    const std::uint32_t now = platform::tickCount();
    // Acts only when the last change is at least a second old and the mean has moved by 3 or less
    // since the previous frame. The unsigned difference stays right when the tick counter wraps.
    if (now - camera.lastChangeTick < kQuietMs || std::abs(camera.lastMeanBrightness - mean) > kMeanTolerance) {
        camera.lastMeanBrightness = mean;
        return;
    }
    // Compensation 0 aims at 200, and each unit shifts that by 20. At level 100 a 20 ms exposure
    // becomes 40 ms.
    const double target = (camera.aeCompensation + 10) * 20.0;
    const int level = brightLevel(slot.histogram, pixels / 1000);
    const double exposure = camera.exposure;
    double next = exposure;
    if (level < target - kLevelTolerance) {
        next = target * exposure / level;
    } else if (level > target + kLevelTolerance) {
        // Clipped samples hide how far the scene is over, so their share picks a fixed cut and the
        // stronger cut wins. At 100 ms, level 250 and 20% clipped, 50 ms beats the proportional 80
        // ms.
        const std::uint64_t saturated = topBins(slot.histogram);
        if (saturated > pixels / 2) next = 0.2 * exposure;
        else if (saturated > pixels / 10) next = 0.5 * exposure;
        else if (saturated > pixels / 500) next = 0.8 * exposure;
        next = std::min(next, target * exposure / level);
    }
    next = std::clamp(next, kMinExposureFirstRoad, kMaxExposureFirstRoad);
    // A smaller move is dropped without restarting the countdown or the quiet time.
    if (std::fabs(next - exposure) >= 1.0) {
        api::setExposure(&camera, next);
        camera.settleCountdown = kSettleFrames;
        camera.lastChangeTick = now;
    }
    camera.lastMeanBrightness = mean;
}

void secondRoadExposureStep(Camera& camera, const FrameSlot& slot, std::array<std::uint32_t, 256>& previous)
{
    const auto& histogram = slot.histogram;
    std::uint64_t samples = 0;
    for (std::uint32_t count : histogram) samples += count;
    const std::uint8_t scene = camera.scene;
    const bool scene3x = scene == 30 || scene == 31;
    const std::uint64_t limit = samples / (scene3x ? 1000 : 100);
    const int previousLevel = brightLevel(previous, limit);
    const int level = brightLevel(histogram, limit);
    // Two successive frames must agree before anything changes, so a frame still showing the last
    // correction's jump only becomes the new reference.
    if (std::abs(previousLevel - level) >= kLevelTolerance) {
        previous = histogram;
        return;
    }
    // Undoes the extra step down in brightLevel, giving the bin where the count stopped.
    const int v = level + 1;
    double factor = 1.0;
    if (v >= 230) {
        const std::uint64_t saturated = topBins(histogram);
        if (saturated > samples / 2) factor = 0.05;
        else if (saturated > samples / (scene3x ? 100 : 10)) factor = 0.5;
        else if (saturated > limit) factor = 0.95;
    } else if (v > 12) {
        // Bin 120 doubles the light; at 12 the ratio reaches 20, the fixed factor used for
        // anything darker.
        factor = 240.0 / v;
    } else {
        factor = 20;
    }
    const GainModel model = gainModelOf(camera.type);
    const auto steps = [&](double x) { return static_cast<int>(std::log10(x) * 20 / model.decibelsPerStep + 0.5); };
    const auto stepFactor = [&](int k) { return std::pow(10.0, k * model.decibelsPerStep / 20); };
    const double exposure = camera.exposure, longest = model.longestExposure;
    const int gain = camera.gain;
    // These defaults also serve a state that fits none of the branches, such as a short exposure
    // with gain already set: it restarts from the longest exposure without gain.
    double nextExposure = longest;
    int nextGain = 0;
    if (exposure < longest && gain == 0) {
        if (exposure * factor < longest) {
            nextExposure = exposure * factor;
        } else {
            // The part of the factor left once exposure reaches its longest goes to gain. With
            // longest 50, exposure 40 and factor 2, rest is 1.6, or 20 steps of 0.2 dB.
            const double rest = factor / (longest / exposure);
            const int k = steps(rest);
            if (k > model.maxSteps) {
                nextGain = model.maxSteps;
                nextExposure = longest * rest / stepFactor(model.maxSteps);
            } else {
                nextGain = k;
            }
        }
    } else if (exposure == longest) {
        // The exact comparison works because this function stores the table's own value, which the
        // final clamp leaves unchanged.
        const int k = steps(factor);
        if (gain + k < 0) {
            nextExposure = exposure * stepFactor(gain) * factor;
        } else if (gain + k > model.maxSteps) {
            nextGain = model.maxSteps;
            nextExposure = exposure * factor / stepFactor(model.maxSteps - gain);
        } else {
            nextGain = gain + k;
            nextExposure = exposure;
        }
    } else if (exposure > longest && gain == model.maxSteps) {
        if (exposure * factor >= longest) {
            nextExposure = exposure * factor;
            nextGain = model.maxSteps;
        } else {
            // Exposure falls back to the longest first, then gain drops, and only when gain would
            // pass below 0 does exposure shorten further.
            const double rest = factor / (longest / exposure);
            const int k = steps(rest);
            if (model.maxSteps + k < 0) nextExposure = stepFactor(model.maxSteps) * rest * longest;
            else nextGain = model.maxSteps + k;
        }
    }
    nextExposure = std::clamp(nextExposure, kMinExposureSecondRoad, kMaxExposureSecondRoad);
    nextGain = std::clamp(nextGain, 0, 100);
    if (nextExposure != exposure || nextGain != gain) {
        // Values go in before their flags, so the reader thread that sees a flag finds the new
        // setting.
        camera.exposure = nextExposure;
        camera.gain = static_cast<std::uint8_t>(nextGain);
        camera.exposureChanged = true;
        camera.gainChanged = true;
    }
    previous = histogram;
}

}  // namespace qcam
