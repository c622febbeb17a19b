/*
 * Checks that a window remembers the last preview image drawn to it and the rectangles drawn
 * since. Draws find the window by its handle and report false, keeping nothing, when the window is
 * gone or the image is empty.
 */
#include <platform/Preview.h>

#include <gtest/gtest.h>

#include <memory>

using platform::PreviewRect;

TEST(Preview, KeepsTheLastImageWithPaddedRowsAndTheRectanglesDrawnSince)
{
    platform::MessageSink window;
    // 3 x 2 at 24 bits: 9 bytes of pixels per row, padded to 12.
    std::vector<uint8_t> bits(24);
    // Different values in each byte, padding included, reveal a lost or shifted row.
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(platform::drawPreviewImage(window.handle(), 3, 2, 24, bits.data(), PreviewRect{0, 0, -1, -1}, 640, 480));
    ASSERT_TRUE(platform::drawPreviewRect(window.handle(), PreviewRect{1, 2, 3, 4}));

    std::optional<platform::PreviewImage> image = platform::lastPreviewImage(window.handle());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->bitsPerPixel, 24);
    // The -1 must come back as it was passed, not replaced by the image width.
    EXPECT_EQ(image->source.width, -1);
    EXPECT_EQ(image->destinationWidth, 640);
    EXPECT_EQ(image->destinationHeight, 480);
    EXPECT_EQ(image->bytes, bits);
    ASSERT_EQ(platform::previewRects(window.handle()).size(), 1u);
    EXPECT_EQ(platform::previewRects(window.handle())[0].height, 4);

    const uint8_t grey[4] = {9, 9, 9, 9};
    // One 8-bit pixel takes a byte, padded to 4. The height of -1 counts as one row, so exactly
    // these 4 bytes are kept.
    ASSERT_TRUE(platform::drawPreviewImage(window.handle(), 1, -1, 8, grey, PreviewRect{0, 0, 1, 1}, 1, 1));
    image = platform::lastPreviewImage(window.handle());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bytes, (std::vector<uint8_t>{9, 9, 9, 9}));
    EXPECT_TRUE(platform::previewRects(window.handle()).empty()) << "a new image clears the rectangles";
}

TEST(Preview, DrawsToMissingWindowsOrEmptyImagesAreIgnored)
{
    // One 24-bit pixel is 3 bytes, padded to a 4-byte row.
    const uint8_t pixel[4] = {};
    auto window = std::make_unique<platform::MessageSink>();
    // Copied first, because the window cannot be asked for its handle after it is destroyed.
    const platform::WindowHandle handle = window->handle();
    EXPECT_FALSE(platform::drawPreviewImage(handle, 0, 1, 24, pixel, {}, 1, 1));
    EXPECT_FALSE(platform::drawPreviewImage(handle, 1, 1, 24, nullptr, {}, 1, 1));
    // Neither refused draw may leave an image behind.
    EXPECT_FALSE(platform::lastPreviewImage(handle));

    window.reset();
    EXPECT_FALSE(platform::drawPreviewImage(handle, 1, 1, 24, pixel, {}, 1, 1));
    EXPECT_FALSE(platform::drawPreviewRect(handle, {}));
    EXPECT_FALSE(platform::drawPreviewImage(nullptr, 1, 1, 24, pixel, {}, 1, 1));
    EXPECT_FALSE(platform::lastPreviewImage(handle));
}
