// One adjustment step of three fluorescence channels (16-bit, three channels, 5472 x 3648):
// each channel's grey stretch and tint, then their fusion, beside the same composition made
// of OpenCV calls. Both sides run their row bands on every core.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "FluorescenceImage.h"

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr int kChannels = 3;
constexpr int kBandRows = 32;
constexpr int kInputMin = 1200;
// Two upper levels, taken in turn, so that every step changes the stretch.
constexpr int kInputMax[2] = {52000, 52001};
const QColor kTints[kChannels] = {QColor(0x00, 0x4D, 0xFF), QColor(0x21, 0xFF, 0x00), QColor(0xFF, 0x6A, 0x00)};

const std::vector<cv::Mat>& sources()
{
    static const std::vector<cv::Mat> channels = [] {
        std::vector<cv::Mat> made;
        for (int i = 0; i < kChannels; ++i) {
            cv::Mat channel(kHeight, kWidth, CV_16UC3);
            cv::randu(channel, cv::Scalar::all(0), cv::Scalar::all(65536));
            made.push_back(channel);
        }
        return made;
    }();
    return channels;
}

template <typename Work>
void forRowBands(Work work)
{
    cv::parallel_for_(cv::Range(0, (kHeight + kBandRows - 1) / kBandRows), [&](const cv::Range& bands) {
        work(cv::Range(bands.start * kBandRows, std::min(bands.end * kBandRows, kHeight)));
    });
}

// Our step: the channels' own adjustment (stretch and tint) and their fusion.
class ChannelStep {
public:
    ChannelStep()
    {
        for (int i = 0; i < kChannels; ++i) {
            channels.push_back(std::make_unique<Fluorescence::FluorescenceImage>());
            channels.back()->setImage(sources()[static_cast<size_t>(i)]);
            channels.back()->setInputMin(kInputMin);
            channels.back()->setColor(kTints[i]);
            layers.append(channels.back().get());
        }
    }

    void run(int step)
    {
        for (auto& channel : channels)
            channel->setInputMax(kInputMax[step % 2]);
        Fluorescence::FluorescenceImage::fuse(layers, fused);
        benchmark::DoNotOptimize(fused.matrix().data);
    }

private:
    std::vector<std::unique_ptr<Fluorescence::FluorescenceImage>> channels;
    QList<const Fluorescence::FluorescenceImage*> layers;
    Fluorescence::FluorescenceImage fused;
};

// The same composition of OpenCV calls: convertTo for the stretch, a multiplication by the
// colour components over 255 for the tint (one band of them reused for every band: OpenCV
// multiplies a 16-bit matrix by a scalar in double precision element by element, which is
// far slower) and cv::max for the fusion.
class OpenCvStep {
public:
    OpenCvStep()
        : fused(kHeight, kWidth, CV_16UC3)
    {
        for (const QColor& colour : kTints) {
            stretched.emplace_back(kHeight, kWidth, CV_16UC3);
            tinted.emplace_back(kHeight, kWidth, CV_16UC3);
            tintBands.emplace_back(kBandRows, kWidth, CV_16UC3, cv::Scalar(colour.blue(), colour.green(), colour.red()));
        }
    }

    void run(int step)
    {
        const double alpha = 65535.0 / (kInputMax[step % 2] - kInputMin);
        for (size_t i = 0; i < kChannels; ++i) {
            forRowBands([&](const cv::Range& rows) {
                cv::Mat band = stretched[i].rowRange(rows);
                sources()[i].rowRange(rows).convertTo(band, -1, alpha, -kInputMin * alpha);
            });
            forRowBands([&](const cv::Range& rows) {
                cv::Mat band = tinted[i].rowRange(rows);
                cv::multiply(stretched[i].rowRange(rows), tintBands[i].rowRange(0, rows.size()), band, 1.0 / 255);
            });
        }
        forRowBands([&](const cv::Range& rows) {
            cv::Mat band = fused.rowRange(rows);
            cv::max(tinted[0].rowRange(rows), tinted[1].rowRange(rows), band);
            cv::max(band, tinted[2].rowRange(rows), band);
        });
        benchmark::DoNotOptimize(fused.data);
    }

private:
    std::vector<cv::Mat> stretched;
    std::vector<cv::Mat> tinted;
    std::vector<cv::Mat> tintBands;
    cv::Mat fused;
};

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Steps of both in turn, so that both meet the same load on a shared machine; the time is
// ours, the counters give both medians and their ratio.
void AdjustmentStepBesideOpenCv(benchmark::State& state)
{
    ChannelStep ours;
    OpenCvStep reference;
    // The first step touches every buffer's fresh pages.
    ours.run(0);
    reference.run(0);
    std::vector<double> oursMs, referenceMs;
    int step = 1;
    for (auto _ : state) {
        oursMs.push_back(millisecondsOf([&] { ours.run(step); }));
        referenceMs.push_back(millisecondsOf([&] { reference.run(step); }));
        state.SetIterationTime(oursMs.back() / 1000.0);
        ++step;
    }
    std::sort(oursMs.begin(), oursMs.end());
    std::sort(referenceMs.begin(), referenceMs.end());
    const double oursMedian = oursMs[oursMs.size() / 2];
    const double referenceMedian = referenceMs[referenceMs.size() / 2];
    state.counters["ours_ms"] = oursMedian;
    state.counters["opencv_ms"] = referenceMedian;
    state.counters["ratio"] = oursMedian / referenceMedian;
}

}  // namespace

BENCHMARK(AdjustmentStepBesideOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);

BENCHMARK_MAIN();
