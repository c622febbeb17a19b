/*
 * Compares the host blurs with direct OpenCV calls and checks what they do to bytes they should
 * not change. A table pairs each blur with its reference, and the main test runs the pairs over
 * several row layouts, feeding the reference an unpadded copy of the same random pixels. Other
 * tests cover the padded row length, refused arguments, and the effect of the unsharp mask and its
 * threshold on a step edge.
 */
#include <gtest/gtest.h>

#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "Image/Blur.h"

namespace {

// Marks the padding bytes, so a blur that writes past the visible pixels of a row is found out.
constexpr unsigned char kPadding = 0xAB;

// One blur in two forms with the same parameters: `host` works in place on a padded buffer and
// takes pixels, bytes per pixel, width and height, while `reference` writes to a separate matrix.
struct Blur {
    const char* name;
    std::function<bool(unsigned char*, int, int, int)> host;
    std::function<void(const cv::Mat&, cv::Mat&)> reference;
};

// The blurs with the arguments the device plug-ins pass.
const Blur kBlurs[] = {
    {"MedianBlur", [](unsigned char* p, int bpp, int w, int h) { return Image::MedianBlur(p, bpp, w, h, 5); },
     [](const cv::Mat& in, cv::Mat& out) { cv::medianBlur(in, out, 5); }},
    {"GaussBlur",
     [](unsigned char* p, int bpp, int w, int h) { return Image::GaussBlur(p, bpp, w, h, 15, 0.0, 0.0); },
     [](const cv::Mat& in, cv::Mat& out) { cv::GaussianBlur(in, out, cv::Size(15, 15), 0.0, 0.0); }},
    {"BilateralBlur",
     [](unsigned char* p, int bpp, int w, int h) { return Image::BilateralBlur(p, bpp, w, h, 15, 30.0, 7.0); },
     [](const cv::Mat& in, cv::Mat& out) { cv::bilateralFilter(in, out, 15, 30.0, 7.0); }},
    {"UnsharpMask",
     [](unsigned char* p, int bpp, int w, int h) { return Image::UnsharpMask(p, bpp, w, h, 2.0, 1.5, 0); },
     [](const cv::Mat& in, cv::Mat& out) {
         // The unsharp formula written out for amount 1.5: weights 1 + 1.5 = 2.5 and -1.5. The
         // host call passes threshold 0, so no samples are restored and the plain weighted sum is
         // the whole result.
         cv::Mat blurred;
         cv::GaussianBlur(in, blurred, cv::Size(0, 0), 2.0, 2.0, cv::BORDER_REFLECT_101);
         cv::addWeighted(in, 2.5, blurred, -1.5, 0.0, out);
     }},
};

struct Layout {
    int bytesPerPixel;
    int width;
    int height;
};

// Padded buffer with random pixels and a known value in every padding byte.
std::vector<unsigned char> paddedPixels(const Layout& layout, unsigned seed)
{
    const int stride = Image::paddedRowBytes(layout.bytesPerPixel, layout.width);
    // The whole buffer starts as padding, and the loops below overwrite only the visible bytes of
    // each row.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride * layout.height), kPadding);
    std::mt19937 random(seed);
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width * layout.bytesPerPixel; ++x)
            pixels[static_cast<size_t>(y * stride + x)] = static_cast<unsigned char>(random() % 256);
    }
    return pixels;
}

// Drops the padding by copying the visible bytes row by row into a matrix whose rows follow each
// other without gaps.
cv::Mat unpaddedCopy(const std::vector<unsigned char>& pixels, const Layout& layout)
{
    cv::Mat compact(layout.height, layout.width, CV_8UC(layout.bytesPerPixel));
    const int stride = Image::paddedRowBytes(layout.bytesPerPixel, layout.width);
    for (int y = 0; y < layout.height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(y * stride)], layout.width * layout.bytesPerPixel, compact.ptr(y));
    return compact;
}

}  // namespace

TEST(Blur, PaddedRowsMatchOpenCvOnAnUnpaddedCopyAndKeepTheirPadding)
{
    // Widths where bytes per pixel x width is not a multiple of 4, and two where it is.
    const Layout layouts[] = {{3, 13, 9}, {3, 30, 17}, {3, 641, 5}, {1, 7, 11}, {4, 9, 6}, {3, 16, 8}, {1, 20, 3}};
    // Raised for each combination, so the pixels differ between cases but repeat from run to run.
    unsigned seed = 1;
    for (const Blur& blur : kBlurs) {
        for (const Layout& layout : layouts) {
            // The host bilateral blur refuses four bytes per pixel; that refusal has its own case
            // further down.
            if (std::string(blur.name) == "BilateralBlur" && layout.bytesPerPixel == 4)
                continue;
            SCOPED_TRACE(::testing::Message() << blur.name << " " << layout.bytesPerPixel << " bytes x "
                                              << layout.width << " x " << layout.height);
            std::vector<unsigned char> pixels = paddedPixels(layout, seed++);
            cv::Mat expected;
            // Has to run before the host blur, which overwrites the pixels the reference needs as
            // input.
            blur.reference(unpaddedCopy(pixels, layout), expected);

            ASSERT_TRUE(blur.host(pixels.data(), layout.bytesPerPixel, layout.width, layout.height));
            const cv::Mat result = unpaddedCopy(pixels, layout);
            // A maximum norm of 0 means that every sample is identical; no rounding difference is
            // tolerated.
            EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0.0);

            const int stride = Image::paddedRowBytes(layout.bytesPerPixel, layout.width);
            for (int y = 0; y < layout.height; ++y) {
                // For 3 bytes x 13 pixels this checks the single byte 39 of each 40-byte row; for
                // 3 x 16 the row has no padding and the loop does not run.
                for (int x = layout.width * layout.bytesPerPixel; x < stride; ++x)
                    ASSERT_EQ(pixels[static_cast<size_t>(y * stride + x)], kPadding) << "row " << y << " byte " << x;
            }
        }
    }
}

TEST(Blur, PaddedRowLengthFollowsQImage)
{
    // 39 and 7 bytes are rounded up to 40 and 8, while 48 and 36 are already multiples of 4 and
    // stay.
    EXPECT_EQ(Image::paddedRowBytes(3, 13), 40);
    EXPECT_EQ(Image::paddedRowBytes(3, 16), 48);
    EXPECT_EQ(Image::paddedRowBytes(1, 7), 8);
    EXPECT_EQ(Image::paddedRowBytes(4, 9), 36);
}

TEST(Blur, ArgumentsItCannotTakeLeaveThePixelsUntouched)
{
    const Layout layout{3, 10, 10};
    const std::vector<unsigned char> original = paddedPixels(layout, 99);
    // The even kernels pass the host's own checks and are rejected by an OpenCV exception; the
    // other cases are refused before any filter runs.
    const struct {
        const char* what;
        std::function<bool(unsigned char*)> call;
    } cases[] = {
        {"null pixels", [](unsigned char*) { return Image::MedianBlur(nullptr, 3, 10, 10, 5); }},
        {"zero width", [](unsigned char* p) { return Image::GaussBlur(p, 3, 0, 10, 15, 0, 0); }},
        {"negative height", [](unsigned char* p) { return Image::MedianBlur(p, 3, 10, -1, 5); }},
        {"two bytes per pixel", [](unsigned char* p) { return Image::MedianBlur(p, 2, 10, 10, 5); }},
        {"even median kernel", [](unsigned char* p) { return Image::MedianBlur(p, 3, 10, 10, 4); }},
        {"even Gauss kernel", [](unsigned char* p) { return Image::GaussBlur(p, 3, 10, 10, 4, 0, 0); }},
        {"bilateral on four bytes", [](unsigned char* p) { return Image::BilateralBlur(p, 4, 5, 10, 15, 30, 7); }},
        {"unsharp radius 0", [](unsigned char* p) { return Image::UnsharpMask(p, 3, 10, 10, 0.0, 1.0, 0); }},
        {"negative unsharp amount", [](unsigned char* p) { return Image::UnsharpMask(p, 3, 10, 10, 2.0, -1.0, 0); }},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> pixels = original;
        EXPECT_FALSE(c.call(pixels.data())) << c.what;
        // Compares the whole buffer, padding included.
        EXPECT_EQ(pixels, original) << c.what;
    }
}

// A dark-to-bright step: sharpening darkens the dark side and brightens the bright side
// next to the edge and leaves flat areas alone; a threshold above the step's contrast
// leaves every sample as it was.
TEST(Blur, UnsharpMaskSteepensEdgesAboveItsThreshold)
{
    const int width = 40;
    const int height = 4;
    const int stride = Image::paddedRowBytes(3, width);
    std::vector<unsigned char> step(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y) {
        // x counts bytes, not pixels: the first 20 pixels (60 bytes) are 80 and the other 20 are
        // 160.
        for (int x = 0; x < width * 3; ++x)
            step[static_cast<size_t>(y * stride + x)] = x < width / 2 * 3 ? 80 : 160;
    }
    // Reads the middle channel of pixel x in the second row.
    const auto at = [&](const std::vector<unsigned char>& p, int x) { return int(p[static_cast<size_t>(stride + x * 3 + 1)]); };

    std::vector<unsigned char> sharpened = step;
    // Next to the step the blur differs from the sample by far more than the threshold of 10, so
    // sharpening applies there. Columns 2 and 37 are too far away for a blur of deviation 1.5 to
    // reach the step.
    ASSERT_TRUE(Image::UnsharpMask(sharpened.data(), 3, width, height, 1.5, 1.0, 10));
    EXPECT_LT(at(sharpened, width / 2 - 1), 80);
    EXPECT_GT(at(sharpened, width / 2), 160);
    EXPECT_EQ(at(sharpened, 2), 80);
    EXPECT_EQ(at(sharpened, width - 3), 160);

    std::vector<unsigned char> kept = step;
    // A blur of 80 and 160 stays between them, so no difference exceeds 80. Threshold 81 therefore
    // restores every sample.
    ASSERT_TRUE(Image::UnsharpMask(kept.data(), 3, width, height, 1.5, 1.0, 81));
    EXPECT_EQ(kept, step);
}
