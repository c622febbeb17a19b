/*
 * Checks how dead pixels are found, stored in the camera's EEPROM and corrected in the processed
 * picture, with two further tests for a start-up message and the preview. The simulated scene
 * supplies hot pixels at known places, and the tests read or write the EEPROM directly to see the
 * table from the camera's side. A table has a word at 0x24C0, a pair of words for each resolution
 * index and a list of coordinates for each index. Whatever a test puts into the EEPROM for the
 * library to read at start-up must be there before CameraInit.
 */
#include "CameraFixture.h"

#include <platform/Preview.h>

#include <algorithm>

namespace tqvorere::testing {
namespace {

class DeadPixels : public CameraTest {};

TEST_F(DeadPixels, DetectionOnADarkFrameStoresAndCorrectsTheHotPixels)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    outside::usb2::Scene dark;
    dark.brightness = 0.03;
    // In a scene this dark the bright pixels stand out, which lets the test tell stored and
    // corrected places from the rest.
    const std::vector<std::pair<int, int>> hot = {{100, 101}, {301, 200}, {500, 350}};
    dark.hotPixels = hot;
    camera->setScene(dark);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    library.CameraSetAeState(0);
    library.CameraSetAnalogGain(0);
    library.CameraSetExposureTime(100);
    ASSERT_EQ(library.CameraEnableDeadPixelCorrection(), 1);
    std::vector<uint8_t> rgb(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(rgb.data(), 1), 1);

    const int mode = build.smallIndex;
    EXPECT_EQ(camera->eepromWord(0x24C0), 0xAA22);
    // Addresses count bytes, and each resolution index has two words: for index 4, 0x24D4 holds
    // 0x0404 and 0x24D6 the number of pixels.
    EXPECT_EQ(camera->eepromWord(0x24C4 + 4 * mode), mode * 0x0101);
    const int count = camera->eepromWord(0x24C6 + 4 * mode);
    ASSERT_GE(count, 3);
    // A list has 400 bytes for each index and an entry takes 4, so 100 entries would fill it. More
    // than the three planted pixels may be found.
    ASSERT_LT(count, 100);
    std::vector<std::pair<int, int>> stored;
    // Each entry is x, then y two bytes later. For index 4 the list starts at 0x2500 + 1600 =
    // 0x2B40.
    for (int i = 0; i < count; ++i)
        stored.emplace_back(camera->eepromWord(0x2500 + 400 * mode + 4 * i), camera->eepromWord(0x2500 + 400 * mode + 4 * i + 2));
    for (const auto& p : hot)
        EXPECT_NE(std::find(stored.begin(), stored.end(), p), stored.end()) << p.first << "," << p.second;
    // Storing the table must leave the EEPROM closed to writing again.
    EXPECT_FALSE(camera->eepromWritable());

    std::vector<uint8_t> raw(640 * 480), out(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
    library.CameraSetMirror(1, 1);  // rows top to bottom
    ASSERT_EQ(library.CameraImageProcess(raw.data(), out.data()), 1);
    // With the rows in the same order, one index fits both buffers: pixel (100, 101) is raw byte
    // 101 * 640 + 100 = 64740 and starts at output byte 194220. The largest of the three channels
    // is tested, so none may stay bright.
    for (const auto& [x, y] : hot) {
        EXPECT_EQ(raw[y * 640 + x], 255) << "the camera still sends it";
        const uint8_t* p = &out[(y * 640 + x) * 3];
        EXPECT_LT(*std::max_element(p, p + 3), 100) << "corrected at " << x << "," << y;
    }
    library.CameraUnInit();
}

TEST_F(DeadPixels, InitialisationDetectionReadsItsOwnFramesWhileStreamingPauses)
{
    const Build& build = buildNamed("Lumbo");
    auto camera = plug(build, 0);
    outside::usb2::Scene dark;
    dark.brightness = 0.03;
    dark.hotPixels = {{120, 130}};
    camera->setScene(dark);
    CameraLibrary library(build.path);
    EXPECT_EQ(library.CameraInitDeadPixel(), 0) << "no camera";
    FrameRecorder recorder(640, 480);
    ASSERT_EQ(library.CameraInit(&FrameRecorder::callback, build.smallIndex, window.handle(), 1, window.handle()), 1);
    library.CameraSetAeState(0);
    library.CameraSetAnalogGain(0);
    library.CameraSetExposureTime(100);
    ASSERT_EQ(library.CameraPlay(), 1);
    // The device drops what no queued read takes, so a busy host can lose the three frames
    // one call reads and the call answers 0; such a call is made again.
    constexpr int kCalls = 20;
    int answer = 0;
    // Ends at the first answer of 1; any other answer leads to another call, up to the limit.
    for (int call = 0; call < kCalls && answer != 1; ++call)
        answer = library.CameraInitDeadPixel();
    EXPECT_EQ(answer, 1) << "every one of " << kCalls << " calls lost its frames";
    const int mode = build.smallIndex;
    const int count = camera->eepromWord(0x24C6 + 4 * mode);
    ASSERT_GE(count, 1);
    ASSERT_LT(count, 100);
    // Taken after detection has returned, so the three further frames show that the paused stream
    // runs again.
    const size_t seen = recorder.frameNumbers().size();
    EXPECT_TRUE(recorder.waitFor(seen + 3)) << "streaming resumes";
    library.CameraStop();
    library.CameraUnInit();
}

TEST_F(DeadPixels, ResolutionRoundTripOfAStillKeepsExposureAndTable)
{
    const Build& build = buildNamed("Ferrio");
    auto camera = plug(build, 0);
    const int mode = build.smallIndex;
    // Writes a table with the single pixel (200, 100) for the small resolution only. The still's
    // index gets no table, so the correction below works only if the small one is in use again
    // after the still.
    camera->setEepromWord(0x24C0, 0xAA22);
    camera->setEepromWord(0x24C4 + 4 * mode, static_cast<uint16_t>(mode * 0x0101));
    camera->setEepromWord(0x24C6 + 4 * mode, 1);
    camera->setEepromWord(0x2500 + 400 * mode, 200);
    camera->setEepromWord(0x2500 + 400 * mode + 2, 100);
    outside::usb2::Scene scene;
    scene.brightness = 0.1;
    scene.hotPixels = {{200, 100}};
    camera->setScene(scene);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, mode, window.handle(), 1, window.handle()), 1);
    library.CameraSetAeState(0);
    library.CameraSetAnalogGain(0);
    library.CameraSetExposureTime(333);
    ASSERT_EQ(library.CameraPlay(), 1);
    ASSERT_EQ(library.CameraCaptureFile(stateFile("round").c_str(), 4, 80, build.otherIndex), 1);
    int rows = 0;
    library.CameraGetExposureTime(&rows);
    // The exposure is counted in rows, and the still runs at another resolution. Both the
    // library's answer and the sensor register must come back to exactly 333.
    EXPECT_EQ(rows, 333) << "no drift from rescaling twice";
    EXPECT_EQ(camera->registerValue(0x3012), 333);
    // CameraSnap works on a stopped camera, unlike CameraCaptureFile, which needs the stream.
    library.CameraStop();
    std::vector<uint8_t> raw(640 * 480), out(640 * 480 * 3);
    ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
    library.CameraSetMirror(1, 1);
    library.CameraImageProcess(raw.data(), out.data());
    // This is the middle channel of pixel (200, 100): (100 * 640 + 200) * 3 + 1 = 192601.
    EXPECT_LT(out[(100 * 640 + 200) * 3 + 1], 90) << "the live table is back after the still";
    library.CameraUnInit();
}

TEST_F(DeadPixels, NineMegapixelBuildNamesThePellixCamera)
{
    const Build& build = buildNamed("Ostivo");
    auto camera = plug(build, 0);
    // Set before CameraInit, which reads the word and shows its value in a message box, yet still
    // succeeds.
    camera->setEepromWord(0x0018, 0x4603);
    CameraLibrary library(build.path);
    EXPECT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"此产品是Pellix：0x4603"});
    library.CameraUnInit();
}

TEST_F(DeadPixels, DisplayDrawsTheImageIntoTheWindow)
{
    const Build& build = buildNamed("Tarvo");
    auto camera = plug(build, 0);
    CameraLibrary library(build.path);
    ASSERT_EQ(library.CameraInit(nullptr, build.smallIndex, window.handle(), 1, window.handle()), 1);
    // 641 is one column wider than the 640-pixel frame and is refused. A negative left edge is
    // accepted instead: -5 becomes 0 further down, with the width still 320.
    EXPECT_EQ(library.CameraSetDisplayWindow(0, 0, 641, 480), 0);
    EXPECT_EQ(library.CameraSetDisplayWindow(-5, 0, 320, 240), 1);
    std::vector<uint8_t> raw(640 * 480);
    ASSERT_EQ(library.CameraSnap(raw.data(), 0), 1);
    library.CameraDisplayRGB24(library.CameraISP(raw.data()));
    const auto drawn = platform::lastPreviewImage(window.handle());
    ASSERT_TRUE(drawn.has_value());
    // The whole frame is handed to the preview; the display window only selects the source
    // rectangle within it.
    EXPECT_EQ(drawn->width, 640);
    EXPECT_EQ(drawn->height, 480);
    EXPECT_EQ(drawn->bitsPerPixel, 24);
    EXPECT_EQ(drawn->source.x, 0);
    EXPECT_EQ(drawn->source.width, 320);
    library.CameraUnInit();
}

}  // namespace
}  // namespace tqvorere::testing
