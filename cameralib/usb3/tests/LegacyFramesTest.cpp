// Frames through the legacy model: the processed image of every delivered frame, raw
// frames unpacked on request in every layout, buffer mode and preview drawing.

#include <gtest/gtest.h>

#include <cstring>

#include <outside/usb3/Scene.h>
#include <platform/Window.h>
#include <platform/Preview.h>

#include "FrameWaiter.h"
#include "Usb3Library.h"

using namespace vantri::testing;
using namespace outside::usb3;

namespace {

// The camera's samples as the library unpacks them: two bytes per pixel, upper byte first
// (one byte per pixel for 8-bit formats).
std::vector<uint8_t> expectedRaw(const Scene& scene, int format, int width, int height)
{
    const RawFormat layout = rawFormatOf(format);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples sit at the top of the 16 bits whatever their depth. A 10-bit sample of 7 is
            // 0x01C0 here and gives the bytes 0x01 and 0xC0; for 8-bit formats the upper byte is
            // the whole sample.
            const uint16_t sample = sampleAt(scene, layout, x, y, width, height);
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
            if (layout.bits > 8)
                bytes.push_back(static_cast<uint8_t>(sample));
        }
    }
    return bytes;
}

class LegacyFrames : public ::testing::Test {
protected:
    // Opens with the shared receiver and the test window, so the camera is in callback mode and
    // has a place to draw. EXPECT is used since ASSERT does not compile in a method that returns a
    // value.
    int openCamera(LegacyCameraConfig config)
    {
        camera = plugLegacyCamera("Sim", config);
        HalixDeviceInfo list[4]{};
        int count = 4;
        EXPECT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
        int id = 0;
        EXPECT_EQ(library.Halix1_CameraInit(receiveFrame, config.friendlyName.c_str(), window.handle(), &id), 1);
        return id;
    }

    Usb3Library library;
    platform::MessageSink window;
    std::shared_ptr<SimulatedLegacyCamera> camera;
};

TEST_F(LegacyFrames, IspGivesTheDemosaicOfEveryColourPattern)
{
    LegacyCameraConfig config = testCamera();
    // The position in this list is the index that selects the media type further down.
    config.mediaFormats = {HALIX_BAYER_GR8, HALIX_BAYER_RG8, HALIX_BAYER_GB8, HALIX_BAYER_BG8, HALIX_MONO8,
                           HALIX_BAYER_GB10, HALIX_BAYER_BG12, HALIX_BAYER_GR16};
    const int id = openCamera(config);
    for (size_t media = 0; media < config.mediaFormats.size(); ++media) {
        const int format = config.mediaFormats[media];
        ASSERT_EQ(library.Halix1_CameraSetMediaTypeSel(id, static_cast<int>(media)), 1);
        // New for each format, and the camera is stopped at the end of the turn before this goes
        // out of scope, as the receiver refers to it.
        FrameWaiter frames;
        setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
            // Read before the ISP call, which gets the same info without const and may change it.
            // Comparing it with the wanted format leaves out frames in any other format.
            const int rawFormat = info->word[0];
            unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info);
            // Word 3 is the width and word 2 the height, so a picture has 64 x 48 x 3 = 9216
            // bytes.
            if (rgb && rawFormat == format)
                frames.add(std::vector<uint8_t>(rgb, rgb + info->word[3] * info->word[2] * 3));
        });
        ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
        ASSERT_TRUE(frames.waitFor(2)) << format;
        EXPECT_EQ(frames.image(), expectedBgr(config.scene, format, 64, 48)) << "format " << format;
        ASSERT_EQ(library.Halix1_CameraStop(id), 1);
    }
}

TEST_F(LegacyFrames, RawDataOfEveryLayoutComesUnpackedOnRequest)
{
    LegacyCameraConfig config = testCamera();
    config.mediaFormats = {HALIX_BAYER_RG8, HALIX_BAYER_RG10, 24, HALIX_BAYER_RG12, 29, HALIX_BAYER_RG16, 71};
    // Format 71 has no pixels to unpack: its frames are blocks of this many bytes and are expected
    // back unchanged.
    config.blobBytes = 1000;
    const int id = openCamera(config);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    // Room for the largest case, two bytes per pixel, which is 6144 bytes, plus 64 spare.
    std::vector<uint8_t> buffer(64 * 48 * 2 + 64);
    for (size_t media = 0; media < config.mediaFormats.size(); ++media) {
        const int format = config.mediaFormats[media];
        // The media type changes while the camera plays, so the requests below also cover the
        // switch.
        ASSERT_EQ(library.Halix1_CameraSetMediaTypeSel(id, static_cast<int>(media)), 1);
        ASSERT_EQ(library.Halix1_CameraSetImageDataType(id, format), 1);
        HalixFrameInfo info{};
        int result = 2;
        // A request that times out answers 2 and is repeated, at most 20 times.
        for (int tries = 0; tries < 20 && result == 2; ++tries)
            result = library.Halix1_CameraGetImageData(id, buffer.data(), format, &info);
        ASSERT_EQ(result, 1) << format;
        const std::vector<uint8_t> expected =
            format == 71 ? renderRaw(config.scene, format, 64, 48, 1000) : expectedRaw(config.scene, format, 64, 48);
        // Word 1 carries the size in bytes: 3072 for the 8-bit format, 6144 for the deeper ones
        // and 1000 for format 71.
        ASSERT_EQ(info.word[1], static_cast<int>(expected.size())) << format;
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(expected.size())), expected)
            << "format " << format;
        // A request has to name the type that was set. The argument picks a different one in each
        // turn: 12 when 71 is set, otherwise 71.
        EXPECT_EQ(library.Halix1_CameraGetImageData(id, buffer.data(), format == 71 ? 12 : 71, &info), -2);
    }
    EXPECT_EQ(library.Halix1_CameraSetImageDataType(id, 40), -2);
}

TEST_F(LegacyFrames, ProcessedFrameOnRequestAndTimeOutWithoutFrames)
{
    const LegacyCameraConfig config = testCamera();
    const int id = openCamera(config);
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        library.Halix1_CameraISP(cameraId, frame, info);
    });
    std::vector<uint8_t> rgb(64 * 48 * 3);
    HalixFrameInfo info{};
    // A stopped camera answers -1103 at once instead of waiting for the time-out.
    EXPECT_EQ(library.Halix1_CameraGetImageData(id, rgb.data(), HALIX_RGB24, &info), -1103) << "stopped";
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    int result = 2;
    for (int tries = 0; tries < 20 && result == 2; ++tries)
        result = library.Halix1_CameraGetImageData(id, rgb.data(), HALIX_RGB24, &info);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(rgb, expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48));

    ASSERT_EQ(library.Halix1_CameraSetImageTimeout(id, 50), 1);
    // Far longer than the time-out of 50, so no new frame arrives during the wait.
    camera->setFramePeriod(10000);
    // Frames already on their way are taken first; then the wait times out.
    int drained = 1;
    // Takes the frames still waiting, each answered with 1, until the first other answer, which
    // must be the time-out code 2.
    for (int tries = 0; tries < 10 && drained == 1; ++tries)
        drained = library.Halix1_CameraGetImageData(id, rgb.data(), HALIX_RGB24, &info);
    EXPECT_EQ(drained, 2);
    int timeout = 0;
    EXPECT_EQ(library.Halix1_CameraGetImageTimeout(id, &timeout), 1);
    EXPECT_EQ(timeout, 50);
}

TEST_F(LegacyFrames, BufferModeLendsTheNewestProcessedSlots)
{
    const LegacyCameraConfig config = testCamera();
    camera = plugLegacyCamera("Sim", config);
    HalixDeviceInfo list[1]{};
    int count = 1;
    ASSERT_EQ(library.Halix1_CameraGetDevList(list, &count), 1);
    int id = 0;
    // Opened without a callback, which puts the camera in buffer mode; the fixture's own helper
    // would not do.
    ASSERT_EQ(library.Halix1_CameraInitEx(config.friendlyName.c_str(), &id), 1);
    unsigned char* slot = nullptr;
    EXPECT_EQ(library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot), 2) << "no frame while stopped";
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    int result = 2;
    for (int tries = 0; tries < 20 && result == 2; ++tries)
        result = library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot);
    ASSERT_EQ(result, 1);
    const std::vector<uint8_t> expected = expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), slot));
    HalixFrameInfo trailer{};
    // The frame info lies directly behind the 9216 bytes of the picture. It is copied out because
    // that address need not be aligned for the struct.
    std::memcpy(&trailer, slot + expected.size(), sizeof trailer);
    EXPECT_EQ(trailer.word[3], 64);
    EXPECT_EQ(trailer.word[2], 48);

    unsigned char foreign[16] = {};
    EXPECT_EQ(library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, foreign), -4);
    // An address inside a lent slot is refused too: only the exact start that was handed out
    // counts.
    EXPECT_EQ(library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, slot + 1), -4);
    EXPECT_EQ(library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, slot), 1);
    EXPECT_EQ(library.Halix1_CameraReleaseImageBuffer(id, HALIX_RGB24, slot), -4) << "released twice";
    // A reader that never takes frames does not stop the stream.
    const uint64_t before = camera->framesDelivered();
    EXPECT_TRUE(waitUntil([&] { return camera->framesDelivered() > before + 3; })) << "the stream stopped";
    EXPECT_EQ(library.Halix1_CameraStop(id), 1);
}

TEST_F(LegacyFrames, CallbackModeHasNoBufferToLendAndDrawsIntoItsWindow)
{
    const LegacyCameraConfig config = testCamera();
    const int id = openCamera(config);
    unsigned char* slot = nullptr;
    // Opened with a callback, so lending is refused with -2 even before the camera plays.
    EXPECT_EQ(library.Halix1_CameraGetImageBuffer(id, HALIX_RGB24, &slot), -2);

    FrameWaiter drawn;
    setFrameReceiver(id, [&](int cameraId, unsigned char* frame, HalixFrameInfo* info) {
        unsigned char* rgb = library.Halix1_CameraISP(cameraId, frame, info);
        if (rgb && library.Halix1_CameraDisplayRGB24(cameraId, rgb, info) == 1)
            drawn.add();
    });
    // Sets only the area drawn to. The picture keeps its 64 x 48 pixels and is scaled to 320 x
    // 240, as the checks on both sizes show.
    ASSERT_EQ(library.Halix1_CameraSetDisplaySize(id, 320, 240), 1);
    ASSERT_EQ(library.Halix1_CameraPlay(id), 1);
    ASSERT_TRUE(drawn.waitFor(2));
    // Stopped before the picture is read, so no later frame replaces it, and before the waiter
    // used by the receiver goes out of scope.
    ASSERT_EQ(library.Halix1_CameraStop(id), 1);
    const std::optional<platform::PreviewImage> image = platform::lastPreviewImage(window.handle());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 48);
    EXPECT_EQ(image->destinationWidth, 320);
    EXPECT_EQ(image->destinationHeight, 240);
    EXPECT_EQ(image->bytes, expectedBgr(config.scene, HALIX_BAYER_RG8, 64, 48));
    // The size comes before the position: 10 is the width and 3 the x of the rectangle that is
    // read back.
    ASSERT_EQ(library.Halix1_CameraDisplayROISel(id, 10, 20, 3, 4), 1);
    const std::vector<platform::PreviewRect> rects = platform::previewRects(window.handle());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 3);
    EXPECT_EQ(rects[0].width, 10);
    EXPECT_EQ(library.Halix1_CameraDisplayRGB24(id, nullptr, nullptr), -4);
}

TEST_F(LegacyFrames, UnpackRawDataNeedsAnOpenCamera)
{
    const int id = openCamera(testCamera());
    // Four 10-bit pixels in five bytes: the upper eight bits of each, then a byte with their lower
    // two bits, first pixel lowest. 0xE4 is 11 10 01 00 in binary, so the pixels get 0, 1, 2 and
    // 3.
    const uint8_t packed[5] = {0xFF, 0x00, 0x80, 0x01, 0xE4};
    uint8_t unpacked[8] = {};
    HalixFrameInfo info{};
    info.word[0] = HALIX_BAYER_RG10;
    info.word[2] = 1;
    info.word[3] = 4;
    EXPECT_EQ(library.Halix1_CameraUnpackRawData(99, const_cast<uint8_t*>(packed), unpacked, &info), -3);
    ASSERT_EQ(library.Halix1_CameraUnpackRawData(id, const_cast<uint8_t*>(packed), unpacked, &info), 1);
    // Two bytes per pixel, upper byte first, with the low bits at the top of the second byte: the
    // second pixel has 0x00 and low bits 1, giving 0x00 0x40, and the last has 0x01 and 3, giving
    // 0x01 0xC0.
    const uint8_t expected[8] = {0xFF, 0x00, 0x00, 0x40, 0x80, 0x80, 0x01, 0xC0};
    EXPECT_TRUE(std::equal(unpacked, unpacked + 8, expected));
    // A format that cannot be unpacked answers -4 even though the camera is open.
    info.word[0] = 50;
    EXPECT_EQ(library.Halix1_CameraUnpackRawData(id, const_cast<uint8_t*>(packed), unpacked, &info), -4);
}

}  // namespace
