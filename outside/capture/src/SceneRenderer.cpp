/*
 * Draws a scene into a blue-green-red picture and packs such a picture into raw sample bytes.
 * renderScene makes the matrix; encodeDib and encodeYuy2 each read it and replace whatever the
 * caller's vector held. Nothing is kept between calls, so equal arguments give equal pictures.
 */
#include "SceneRenderer.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include <platform/capture/MediaFormat.h>

namespace outside::capture {

namespace {

constexpr int kBorder = 4;
constexpr int kBarWidth = 8;

std::uint8_t clampByte(double value)
{
    // The cast truncates, so the added 0.5 rounds to nearest; 254.7 becomes 255.2 and is clamped
    // to 255.
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

}  // namespace

cv::Mat renderScene(const Scene& scene, int width, int height, std::uint64_t frameNumber)
{
    if (scene.kind == Scene::Kind::Flat)
        return cv::Mat(height, width, CV_8UC3, cv::Scalar(scene.blue, scene.green, scene.red));
    cv::Mat picture(height, width, CV_8UC3, cv::Scalar(40, 40, 40));
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const cv::Scalar quarters[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int left = quarter % 2 == 0 ? kBorder : halfWidth;
        const int top = quarter < 2 ? kBorder : halfHeight;
        const int right = quarter % 2 == 0 ? halfWidth : width - kBorder;
        const int bottom = quarter < 2 ? halfHeight : height - kBorder;
        // At width 8 or less a quarter has no columns left inside the border, and a negative size
        // would make an invalid rectangle.
        if (right > left && bottom > top)
            picture(cv::Rect(left, top, right - left, bottom - top)).setTo(quarters[quarter]);
    }
    // The moving bar, across the rows between the quarters' centres.
    const int steps = std::max(1, width / kBarWidth);
    // At width 640 there are 80 steps, so frame 81 puts the bar at column 8.
    const int barLeft = static_cast<int>(frameNumber % static_cast<std::uint64_t>(steps)) * kBarWidth;
    const int barWidth = std::min(kBarWidth, width - barLeft);
    if (barWidth > 0 && height >= 4)
        picture(cv::Rect(barLeft, height * 3 / 8, barWidth, height / 4)).setTo(cv::Scalar(128, 128, 128));
    return picture;
}

void encodeDib(const cv::Mat& picture, std::vector<std::uint8_t>& bytes)
{
    const int stride = platform::capture::dibStride(picture.cols);
    bytes.assign(static_cast<size_t>(stride) * static_cast<size_t>(picture.rows), 0);
    // The first picture row lands in the last stride; copying only the pixels leaves the padding
    // zero.
    for (int y = 0; y < picture.rows; ++y)
        std::memcpy(&bytes[static_cast<size_t>(picture.rows - 1 - y) * stride], picture.ptr(y),
                    static_cast<size_t>(picture.cols) * 3);
}

void encodeYuy2(const cv::Mat& picture, std::vector<std::uint8_t>& bytes)
{
    bytes.resize(static_cast<size_t>(picture.cols) * 2 * static_cast<size_t>(picture.rows));
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < picture.rows; ++y) {
        const cv::Vec3b* row = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x + 1 < picture.cols; x += 2) {
            // Two neighbouring pixels share one U and one V, the mean of theirs. White gives Y =
            // 16 + 219 = 235 with U and V at 128; black gives Y = 16.
            double u = 0.0;
            double v = 0.0;
            for (int i = 0; i < 2; ++i) {
                const double b = row[x + i][0];
                const double g = row[x + i][1];
                const double r = row[x + i][2];
                out[i * 2] = clampByte(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
                u += 128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
                v += 128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
            }
            out[1] = clampByte(u / 2.0);
            out[3] = clampByte(v / 2.0);
            out += 4;
        }
    }
}

}  // namespace outside::capture
