// JPEG and PNG files of a 2592 x 1944 frame by the library's writers, beside OpenCV's
// imwrite of the same frame (the goal: at most 1.2 times OpenCV).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "ImageWriters.h"

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr int kJpegQuality = 90;

// A microscope-like frame: smooth gradients with some noise, bottom-up blue-green-red.
const std::vector<uint8_t>& frame()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0.0f, 4.0f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    const float value = 128 + 60 * std::sin(x * 0.004f * (c + 1)) * std::cos(y * 0.003f) + noise(random);
                    out[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
                }
        return out;
    }();
    return bytes;
}

// The same frame as OpenCV holds it (top-down).
const cv::Mat& frameMat()
{
    static const cv::Mat mat = [] {
        cv::Mat bottomUp(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(frame().data()));
        cv::Mat topDown;
        cv::flip(bottomUp, topDown, 0);
        return topDown;
    }();
    return mat;
}

std::string outputPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}

void BM_JpegWriter(benchmark::State& state)
{
    const std::string path = outputPath("vantri_bench.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(vantri::writeJpegFile(path, frame().data(), kWidth, kHeight, 300, kJpegQuality));
}

void BM_OpenCvJpeg(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench.jpg");
    frameMat();
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat(), {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}));
}

void BM_PngWriter(benchmark::State& state)
{
    const std::string path = outputPath("vantri_bench.png");
    for (auto _ : state)
        benchmark::DoNotOptimize(vantri::writePngFile(path, frame().data(), kWidth, kHeight));
}

// OpenCV's default PNG settings (fast zlib level, run-length strategy, Sub filter).
void BM_OpenCvPngDefault(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench.png");
    frameMat();
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat()));
}

// OpenCV with libpng's default level and zlib's default strategy, as the library writes.
void BM_OpenCvPngDefaultCompression(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench6.png");
    frameMat();
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat(), {cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY,
                                                                cv::IMWRITE_PNG_STRATEGY_DEFAULT}));
}

}  // namespace

BENCHMARK(BM_JpegWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvPngDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvPngDefaultCompression)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
