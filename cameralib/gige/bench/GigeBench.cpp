// Speed of the capture thread's work: classifying and storing image packets (per packet),
// and turning a 2592 x 1944 raw frame into a colour image (per frame), beside OpenCV's
// Bayer conversion and look-up table on the same frame.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <vector>

#include "ImageProcessing.h"
#include "PacketAssembler.h"
#include "RatioReporter.h"

using namespace yrgige;

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

std::vector<uint8_t> randomBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::mt19937 random(5);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Classify + store through a brightness table, for every packet of a 2592 x 1944 frame.
void packetsOfOneFrame(benchmark::State& state)
{
    const int payload = int(state.range(0));
    const size_t pixels = size_t(kWidth) * kHeight;
    const int packets = int((pixels + payload - 1) / payload);
    const int lastBytes = int(pixels - size_t(packets - 1) * payload);
    std::vector<std::vector<uint8_t>> frames;
    const std::vector<uint8_t> content = randomBytes(size_t(payload));
    for (int n = 1; n <= packets; ++n) {
        std::vector<uint8_t> frame(18 + size_t(n == packets ? lastBytes : payload));
        frame[14] = 'j';
        frame[16] = uint8_t(n >> 8);
        frame[17] = uint8_t(n);
        std::copy(content.begin(), content.begin() + long(frame.size() - 18), frame.begin() + 18);
        frames.push_back(frame);
    }
    std::vector<uint8_t> target(pixels);
    uint8_t table[256];
    buildContrastTable(0.25F, 0.1F, table);
    PacketAssembler assembler;
    assembler.configure(packets, payload, lastBytes == payload ? 0 : lastBytes, target.data());
    assembler.setTable(table);
    PacketAssembler::Counters counters;
    uint8_t id = 0;
    for (auto _ : state) {
        ++id;
        assembler.nextFrame();
        for (std::vector<uint8_t>& frame : frames) {
            frame[15] = id;
            assembler.accept(frame.data(), frame.size(), counters);
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * packets);
    state.counters["ns_per_packet"] =
        benchmark::Counter(double(state.iterations()) * packets, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(packetsOfOneFrame)->Arg(1024)->Arg(7168)->Unit(benchmark::kMillisecond);

// Gamma and demosaicing of one frame in the Bayer phase of a mirror mode: the colour
// processing of the 5 MP camera (its sensor mirrors, which moves the phase).
void ours(benchmark::State& state)
{
    const std::vector<uint8_t> raw = randomBytes(size_t(kWidth) * kHeight);
    std::vector<uint8_t> corrected(raw.size());
    std::vector<uint8_t> colour(raw.size() * 3);
    uint8_t gamma[256];
    buildGammaTable(gamma);
    for (auto _ : state) {
        applyTable(raw.data(), corrected.data(), raw.size(), gamma);
        demosaic(corrected.data(), colour.data(), kWidth, kHeight, BayerPhase::GBRG);
        benchmark::DoNotOptimize(colour.data());
    }
}

// The software mirror of the 1.3 MP cameras, on the same frame.
void softwareMirrorBothAxes(benchmark::State& state)
{
    const std::vector<uint8_t> raw = randomBytes(size_t(kWidth) * kHeight);
    std::vector<uint8_t> mirrored(raw.size());
    for (auto _ : state) {
        softwareMirror(raw.data(), mirrored.data(), kWidth, kHeight, 3);
        benchmark::DoNotOptimize(mirrored.data());
    }
}
BENCHMARK(softwareMirrorBothAxes)->Unit(benchmark::kMillisecond);
BENCHMARK(ours)->Unit(benchmark::kMillisecond);

void opencvLutAndBayer(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::vector<uint8_t> raw = randomBytes(size_t(kWidth) * kHeight);
    const cv::Mat input(kHeight, kWidth, CV_8UC1, const_cast<uint8_t*>(raw.data()));
    uint8_t gamma[256];
    buildGammaTable(gamma);
    const cv::Mat table(1, 256, CV_8UC1, gamma);
    cv::Mat corrected;
    cv::Mat colour;
    for (auto _ : state) {
        cv::LUT(input, table, corrected);
        cv::cvtColor(corrected, colour, cv::COLOR_BayerGB2BGR);
        benchmark::DoNotOptimize(colour.data);
    }
}
BENCHMARK(opencvLutAndBayer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"ours", "opencvLutAndBayer",
                             "gamma + demosaic / cv::LUT + cvtColor Bayer (2592x1944)", 1.5}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
