#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <platform/capture/MediaFormat.h>

#include "PostProcess.h"
#include "StreamSettings.h"

using namespace CameraDevice;

namespace {

struct RgbSample {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
};

// The frame made from a sample in one call, and by converting the whole frame, then
// post-processing it.
QImage madeInOne(const RgbSample& sample, const CameraSettings& profile)
{
    QImage frame(sample.width, sample.height, QImage::Format_RGB888);
    sampleToProcessedFrame(sample.bytes.data(), sample.stride, frame, profile);
    return frame;
}

QImage madeInTurn(const RgbSample& sample, const CameraSettings& profile)
{
    QImage frame(sample.width, sample.height, QImage::Format_RGB888);
    sampleToFrame(sample.bytes.data(), sample.stride, frame);
    postProcess(frame, profile);
    return frame;
}

// The first row whose pixels differ, or -1.
int firstDifferentRow(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 3) != 0)
            return y;
    return -1;
}

CameraSettings lensOnly(double param1, double param2, double brighten)
{
    CameraSettings profile = streamDefaultSettings();
    profile.LensDistort = true;
    profile.LensDistortParam1 = param1;
    profile.LensDistortParam2 = param2;
    profile.LensDistortBrighten = brighten;
    return profile;
}

}  // namespace

// Frames made band by band against the whole frame converted, then corrected: padded and
// packed rows, odd widths, 1-row, 1-column and 1-pixel frames, heights that no band height
// divides, frames large enough to be made on several threads, random and saturated samples,
// and profiles with other post-processing (which take the whole-frame road).
TEST(StreamPostProcess, FramesMadeInBandsHaveTheBytesOfTheWholeFrameRoad)
{
    const struct {
        int width, height;
        bool packed;
    } sizes[] = {{640, 480, false}, {641, 481, false}, {641, 37, true}, {1, 1, false}, {1, 9, true},
                 {333, 1, false}, {1920, 1080, false}, {2591, 1945, false}};
    const std::function<std::uint8_t(std::mt19937&)> fills[] = {
        [](std::mt19937& r) { return static_cast<std::uint8_t>(r()); },
        [](std::mt19937& r) { return static_cast<std::uint8_t>((r() & 1) ? 255 : 0); },
        [](std::mt19937&) { return std::uint8_t{255}; },
    };
    CameraSettings sharpened = lensOnly(-7.0, -11.0, -20.0);
    sharpened.UsmSharpen = true;
    sharpened.UsmRadius = 2.0;
    sharpened.UsmAmount = 1.5;
    CameraSettings denoised = lensOnly(30.0, 60.0, 10.0);
    denoised.isDenoise = true;
    denoised.DenoiseMethod = 1;
    const CameraSettings profiles[] = {lensOnly(-7.0, -11.0, -20.0), lensOnly(100.0, 100.0, -20.0),
                                       lensOnly(37.5, -12.25, 3.3), sharpened, denoised, streamDefaultSettings()};
    std::mt19937 random(41);
    for (const auto& size : sizes)
        for (std::size_t fill = 0; fill < std::size(fills); ++fill) {
            RgbSample sample{size.width, size.height,
                          size.packed ? size.width * 3 : platform::capture::dibStride(size.width), {}};
            sample.bytes.resize(static_cast<std::size_t>(sample.stride) * size.height);
            for (auto& byte : sample.bytes)
                byte = fills[fill](random);
            for (std::size_t p = 0; p < std::size(profiles); ++p) {
                // The whole-frame profiles cost much on the large frames and go the same road.
                if (size.width > 1000 && (profiles[p].UsmSharpen || profiles[p].isDenoise))
                    continue;
                EXPECT_EQ(firstDifferentRow(madeInOne(sample, profiles[p]), madeInTurn(sample, profiles[p])), -1)
                    << size.width << "x" << size.height << (size.packed ? " packed" : "") << " fill " << fill
                    << " profile " << p;
            }
        }
}
