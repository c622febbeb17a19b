// JPEG and PNG files of a 2592 x 1944 frame by the library's writers, beside OpenCV's
// imwrite of the same frame at the same settings (the goal: at most 1.2 times OpenCV). The frame
// is made, and each writer has written its file once, before timing starts; each figure runs
// as many iterations as its reference.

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
#include "RatioReporter.h"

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

constexpr int kJpegIterations = 40, kPngIterations = 5;

void BM_JpegWriter(benchmark::State& state)
{
    const std::string path = outputPath("vantri_bench.jpg");
    vantri::writeJpegFile(path, frame().data(), kWidth, kHeight, 300, kJpegQuality);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantri::writeJpegFile(path, frame().data(), kWidth, kHeight, 300, kJpegQuality));
}

void BM_OpenCvJpeg(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench.jpg");
    cv::imwrite(path, frameMat(), {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat(), {cv::IMWRITE_JPEG_QUALITY, kJpegQuality}));
}

void BM_PngWriter(benchmark::State& state)
{
    const std::string path = outputPath("vantri_bench.png");
    vantri::writePngFile(path, frame().data(), kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantri::writePngFile(path, frame().data(), kWidth, kHeight));
}

// OpenCV's default PNG settings (fast zlib level, run-length strategy, Sub filter), shown
// for comparison only: the library's files have libpng's default compression, which costs
// several times as long.
void BM_OpenCvPngDefault(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench.png");
    cv::imwrite(path, frameMat());
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat()));
}

// OpenCV with libpng's default compression, as the library writes: zlib level 6 and, since
// the rows are filtered, zlib's filtered strategy. The file is the library's, byte for byte.
void BM_OpenCvPngDefaultCompression(benchmark::State& state)
{
    const std::string path = outputPath("opencv_bench6.png");
    const std::vector<int> levelSix{cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY,
                                    cv::IMWRITE_PNG_STRATEGY_FILTERED};
    cv::imwrite(path, frameMat(), levelSix);
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imwrite(path, frameMat(), levelSix));
}

}  // namespace

BENCHMARK(BM_JpegWriter)->Unit(benchmark::kMillisecond)->Iterations(kJpegIterations);
BENCHMARK(BM_OpenCvJpeg)->Unit(benchmark::kMillisecond)->Iterations(kJpegIterations);
BENCHMARK(BM_PngWriter)->Unit(benchmark::kMillisecond)->Iterations(kPngIterations);
BENCHMARK(BM_OpenCvPngDefault)->Unit(benchmark::kMillisecond)->Iterations(kPngIterations);
BENCHMARK(BM_OpenCvPngDefaultCompression)->Unit(benchmark::kMillisecond)->Iterations(kPngIterations);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    frame();
    frameMat();
    const auto name = [](const char* benchmark, int iterations) {
        return std::string(benchmark) + "/iterations:" + std::to_string(iterations);
    };
    const std::string names[] = {name("BM_JpegWriter", kJpegIterations), name("BM_OpenCvJpeg", kJpegIterations),
                                 name("BM_PngWriter", kPngIterations),
                                 name("BM_OpenCvPngDefaultCompression", kPngIterations)};
    RatioReporter reporter({
        {names[0].c_str(), names[1].c_str(), "JPEG writer / OpenCV imwrite", 1.2},
        {names[2].c_str(), names[3].c_str(), "PNG writer / OpenCV imwrite at level 6", 1.2},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
