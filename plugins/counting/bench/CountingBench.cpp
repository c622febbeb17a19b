// Counting and measuring a 5472 x 3648 mask of about 10,000 objects beside the bare OpenCV
// calls (findContours, contourArea, minEnclosingCircle), and the report's figures over 10^4
// and 10^5 values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>

#include "Counting.h"
#include "ReportStatistics.h"

namespace {

constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr int kCell = 44;  // one object per cell: 124 x 82 = 10,168 objects

const cv::Mat& objectMask()
{
    static const cv::Mat mask = [] {
        cv::Mat made(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
        std::mt19937 random(11);
        std::uniform_int_distribution<int> size(4, 17);
        std::uniform_int_distribution<int> angle(0, 179);
        for (int y = kCell / 2; y + kCell / 2 <= kHeight; y += kCell)
            for (int x = kCell / 2; x + kCell / 2 <= kWidth; x += kCell)
                cv::ellipse(made, cv::Point(x, y), cv::Size(size(random), size(random)), angle(random), 0, 360,
                            cv::Scalar(255), cv::FILLED);
        return made;
    }();
    return mask;
}

double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A count as the operation panel runs it: the contours, the picture copied into its buffer,
// every object measured, outlined and labelled.
void countAndMeasure(const cv::Mat& drawingBase, cv::Mat& picture)
{
    const Tallomir::ObjectContours objects = Tallomir::findObjects(objectMask());
    const auto records =
        Tallomir::measureObjects(objects, 1.0, {QStringLiteral("Area"), 1, 0}, Qt::red, drawingBase, picture);
    benchmark::DoNotOptimize(records.data());
}

void openCvContoursAlone()
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(objectMask(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    double sum = 0;
    for (const auto& contour : contours) {
        cv::Point2f centre;
        float radius = 0;
        cv::minEnclosingCircle(contour, centre, radius);
        sum += cv::contourArea(contour) + radius;
    }
    benchmark::DoNotOptimize(sum);
}

// Counts of ours and the bare calls in turn, so that both meet the same load on a shared
// machine; the time is ours, the counters give both medians and their ratio.
void CountBesideOpenCv(benchmark::State& state)
{
    cv::Mat drawingBase;
    cv::cvtColor(objectMask(), drawingBase, cv::COLOR_GRAY2BGR);
    cv::Mat picture;
    countAndMeasure(drawingBase, picture);
    openCvContoursAlone();
    std::vector<double> ours, reference;
    for (auto _ : state) {
        ours.push_back(millisecondsOf([&] { countAndMeasure(drawingBase, picture); }));
        reference.push_back(millisecondsOf(openCvContoursAlone));
        state.SetIterationTime(ours.back() / 1000.0);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(reference.begin(), reference.end());
    state.counters["objects"] = static_cast<double>(Tallomir::findObjects(objectMask()).contours.size());
    state.counters["ours_ms"] = ours[ours.size() / 2];
    state.counters["opencv_ms"] = reference[reference.size() / 2];
    state.counters["ratio"] = ours[ours.size() / 2] / reference[reference.size() / 2];
}

// The report's figures: sorted values, histogram bins and three class boundaries.
void ReportUpdate(benchmark::State& state)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> area(1.0, 5000.0);
    std::vector<double> values(static_cast<size_t>(state.range(0)));
    for (double& value : values)
        value = area(random);
    for (auto _ : state) {
        const std::vector<double> sorted = Tallomir::sortedValues(values);
        const auto [lo, hi] = Tallomir::reportRange(0, 0, sorted);
        const std::vector<int> counts = Tallomir::binCounts(values, lo, hi);
        double boundaries = 0;
        for (int percentage : {10, 50, 90})
            boundaries += Tallomir::percentileValue(sorted, percentage);
        benchmark::DoNotOptimize(counts.data());
        benchmark::DoNotOptimize(boundaries);
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(CountBesideOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);
BENCHMARK(ReportUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
