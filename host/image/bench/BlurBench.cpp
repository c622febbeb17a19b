// The host blurs on a padded live frame beside OpenCV's own call on the same pixels held
// unpadded, which is the cost of the filter alone.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "Image/Blur.h"

namespace {

// 1282 x 962: 3 x 1282 is not a multiple of 4, so every row carries padding.
constexpr int kWidth = 1282;
// Together with kWidth this gives rows of 3846 pixel bytes padded to 3848, so the host frame takes
// 3848 x 962 bytes.
constexpr int kHeight = 962;
constexpr int kBytesPerPixel = 3;

// The pattern depends on the index alone, so each run starts from the same bytes, between 0 and
// 250. Padding bytes are filled along with the pixels.
std::vector<unsigned char> paddedFrame()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(Image::paddedRowBytes(kBytesPerPixel, kWidth) * kHeight));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 7919) % 251);
    return pixels;
}

// A matrix allocated by OpenCV has no gap between rows, so a row here is exactly 3846 bytes. The
// upper bound of randu is exclusive, which gives samples of 0..255.
cv::Mat compactFrame()
{
    cv::Mat frame(kHeight, kWidth, CV_8UC3);
    cv::randu(frame, 0, 256);
    return frame;
}

void HostMedianBlur(benchmark::State& state)
{
    std::vector<unsigned char> pixels = paddedFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::MedianBlur(pixels.data(), kBytesPerPixel, kWidth, kHeight, 5));
}

void OpenCvMedianBlur(benchmark::State& state)
{
    cv::Mat frame = compactFrame();
    // Declared outside the loop so that its buffer is allocated once and reused, as size and type
    // stay the same. The host blur creates its result matrix in every call.
    cv::Mat result;
    for (auto _ : state)
        cv::medianBlur(frame, result, 5);
}

void HostGaussBlur(benchmark::State& state)
{
    std::vector<unsigned char> pixels = paddedFrame();
    // With both sigmas 0, OpenCV derives them from the kernel: 0.3 x ((15 - 1) x 0.5 - 1) + 0.8 =
    // 2.6.
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::GaussBlur(pixels.data(), kBytesPerPixel, kWidth, kHeight, 15, 0.0, 0.0));
}

void OpenCvGaussBlur(benchmark::State& state)
{
    cv::Mat frame = compactFrame();
    cv::Mat result;
    for (auto _ : state)
        cv::GaussianBlur(frame, result, cv::Size(15, 15), 0.0, 0.0);
}

void HostBilateralBlur(benchmark::State& state)
{
    std::vector<unsigned char> pixels = paddedFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(Image::BilateralBlur(pixels.data(), kBytesPerPixel, kWidth, kHeight, 15, 30.0, 7.0));
}

void OpenCvBilateralBlur(benchmark::State& state)
{
    cv::Mat frame = compactFrame();
    cv::Mat result;
    for (auto _ : state)
        cv::bilateralFilter(frame, result, 15, 30.0, 7.0);
}

}  // namespace

// Each host blur is registered right before its OpenCV counterpart, so the two times stand next to
// each other in the report.
BENCHMARK(HostMedianBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvMedianBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(HostGaussBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvGaussBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(HostBilateralBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCvBilateralBlur)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
