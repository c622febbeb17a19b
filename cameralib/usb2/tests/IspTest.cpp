/*
 * Checks the library's image processing end to end: a camera is plugged in, the library opened on
 * its 640 x 480 index, and snapped frames go through the processing calls. The tests first call
 * neutralSettings, so that one frame can be judged against the raw data, a target brightness or
 * another rendering of itself. Settings live in the open library between calls, which makes their
 * order matter: each switch has to be set before the snap or processing call that is to show it.
 */
#include "CameraFixture.h"
#include "SceneCheck.h"

#include <cmath>

namespace tqvorere::testing {
namespace {

// GetParam() has a value only in the TEST_P tests, so the TEST_F tests on this fixture name their
// build themselves.
class Isp : public CameraTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Neutral gains, saturation and tone curve, auto exposure off, the scene exposed 1:1.
    static void neutralSettings(CameraLibrary& library)
    {
        // Both automatics go off first, as either could otherwise change the gains or the exposure
        // set below while frames are running.
        library.CameraSetAeState(0);
        library.CameraSetAWBState(0);
        // 64 stands for a gain of 1: the white balance test below expects 128 where red has to be
        // doubled.
        library.CameraSetGain(64, 64, 64);
        library.CameraSetSaturation(128);
        library.CameraSetGamma(100);
        library.CameraSetContrast(0);
        library.CameraSetAnalogGain(0);
        library.CameraSetExposureTime(100);
        // Frames already under way were exposed with the earlier settings.
        std::vector<uint8_t> raw(2 * 640 * 480);
        // The results are not checked here, so a failing camera shows up only at the caller's own
        // snap.
        for (int i = 0; i < 2; ++i)
            library.CameraSnap(raw.data(), 0);
    }

    // The library's brightness measure over a 640-wide (or narrower) image.
    static int brightness(const uint8_t* bgr, int width, int height)
    {
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 3; i += 3) {
            sum[0] += bgr[i + 2];
            sum[1] += bgr[i + 1];
            sum[2] += bgr[i];
        }
        const double area = static_cast<double>(width) * height;
        // The averages lose their fractions before they are weighted, so the result can be
        // slightly below that of an exact sum.
        const int r = static_cast<int>(sum[0] / area), g = static_cast<int>(sum[1] / area), b = static_cast<int>(sum[2] / area);
        // The weights add up to 28033, not 32768, so white does not give 255. A flat grey of 100
        // gives 2803300 / 32768 = 85, and a target of 110 means a flat grey of about 129.
        return (8432 * r + 16425 * g + 3176 * b) / 32768;
    }
};

TEST_P(Isp, ProcessedFrameShowsTheScenesColours)
{
    const Build& build = buildNamed(GetParam());
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    neutralSettings(library);
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        library.CameraSetB2RGBMode(method);
        std::vector<uint8_t> raw(640 * 480);
        ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
        const unsigned char* rgb = library.CameraISP(raw.data());
        ASSERT_NE(rgb, nullptr);
        const SceneReport report = compareWithRaw(raw, rgb, 640, 480, 640 * 3, true, 5);
        // Without these two lower bounds an empty mismatch list could also mean that hardly any
        // points were compared.
        EXPECT_GE(report.neutralPoints, 10);
        EXPECT_GE(report.colouredPoints, 3);
        // The streamed text is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(report.mismatches.empty()) << report.mismatches.front();
    }
    library.CameraUnInit();
}

TEST_P(Isp, AutoExposureConvergesOnTheTarget)
{
    const Build& build = buildNamed(GetParam());
    // Each snap starts a read part-way through a frame and must queue its next reads within
    // half a frame. At the usual speed-up the 5 MP camera's short exposures give frames of
    // under a millisecond, less than a loaded machine may take to wake the reader, so every
    // read of a snap could miss its frame; this pace keeps frames milliseconds long.
    auto camera = plug(build, 0, 4.0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    neutralSettings(library);
    // Starting at 8 instead of the neutral 100 leaves the loop a distance to cover. Auto exposure
    // is switched on last, with its target already in place.
    library.CameraSetExposureTime(8);
    library.CameraSetAeTarget(110);
    library.CameraSetAeState(1);
    std::vector<uint8_t> raw(640 * 480);
    int last = -1, settled = 0;
    for (int frame = 0; frame < 200 && settled < 3; ++frame) {
        ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
        last = brightness(library.CameraISP(raw.data()), 640, 480);
        // Readings from 98 to 122 count. One outside sets the count back to 0, so a swing through
        // the target does not pass for convergence.
        settled = std::abs(last - 110) <= 12 ? settled + 1 : 0;
    }
    EXPECT_EQ(settled, 3) << "brightness " << last << " after 200 frames";
    library.CameraUnInit();
}

INSTANTIATE_TEST_SUITE_P(Builds, Isp, ::testing::Values("Ferrio", "Lumbo", "Ostivo", "Quesso", "Tarvo"));

TEST_F(Isp, OneShotWhiteBalanceMeasuresTheWindowOnce)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    neutralSettings(library);
    outside::usb2::Scene scene;
    // Red at half strength needs twice the gain, 64 * 2 = 128, while green and blue should stay
    // near 64.
    scene.redTint = 0.5;
    camera->setScene(scene);
    // The grey ramp in the lower half.
    EXPECT_EQ(library.CameraSetWBWindow(200, 300, 240, 100), 1);
    EXPECT_EQ(library.CameraSetWBWindow(-4, 300, 240, 100), 0) << "negative origins are refused";
    // 600 + 41 = 641, one column past the right edge of the 640-wide image.
    EXPECT_EQ(library.CameraSetWBWindow(600, 300, 41, 100), 0);
    ASSERT_EQ(library.CameraSetAWBState(1), 1);
    int request = 0;
    library.CameraGetAWBState(&request);
    EXPECT_EQ(request, 1);
    std::vector<uint8_t> rgb(640 * 480 * 3);
    // The second argument 1 asks for the processed image, hence three bytes a pixel. This
    // processing step carries out the pending request and resets it to 0.
    ASSERT_EQ(library.CameraSnap(rgb.data(), 1), 1);
    library.CameraGetAWBState(&request);
    EXPECT_EQ(request, 0);
    int r = 0, g = 0, b = 0;
    library.CameraGetGain(&r, &g, &b);
    EXPECT_NEAR(r, 128, 12) << "red at half strength is doubled";
    EXPECT_EQ(g, 64);
    EXPECT_NEAR(b, 64, 6);
    library.CameraUnInit();
}

TEST_F(Isp, MirrorAndMonochromeFollowTheirSwitches)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    neutralSettings(library);
    EXPECT_EQ(library.CameraSetMirror(2, 1), -4);
    // The monochrome calls answer -4 even though the switch takes effect, so the test relies on
    // the value read back and on the image, not on the return code.
    EXPECT_EQ(library.CameraSetMonochrome(1), -4);
    int on = 0;
    EXPECT_EQ(library.CameraGetMonochrome(&on), -4);
    EXPECT_EQ(on, 1);
    std::vector<uint8_t> raw(640 * 480), grey(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
    // The same raw frame is processed three times, so the images can differ only through the
    // switches.
    ASSERT_EQ(library.CameraImageProcess(raw.data(), grey.data()), 1);
    for (size_t i = 0; i < grey.size(); i += 3)
        ASSERT_TRUE(grey[i] == grey[i + 1] && grey[i + 1] == grey[i + 2]) << "pixel " << i / 3;
    library.CameraSetMonochrome(0);
    std::vector<uint8_t> plain(640 * 480 * 3), mirrored(640 * 480 * 3);
    library.CameraImageProcess(raw.data(), plain.data());
    EXPECT_EQ(library.CameraSetMirror(0, 1), 1);
    // With both directions on, the pixel at 10,10 must equal the plain image's pixel at 629,469.
    EXPECT_EQ(library.CameraSetMirror(1, 1), 1);
    library.CameraImageProcess(raw.data(), mirrored.data());
    // Both flips turn the image by 180 degrees.
    for (int y = 10; y < 470; y += 37)
        for (int x = 10; x < 630; x += 41)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(mirrored[(y * 640 + x) * 3 + c], plain[((479 - y) * 640 + 639 - x) * 3 + c]) << x << "," << y;
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere::testing
