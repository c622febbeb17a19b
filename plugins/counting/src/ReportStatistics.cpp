/*
 * Turns measured values into report figures: a histogram range, bin counts, percentiles and
 * boundary texts. reportRange() and percentileValue() pick values by their place, so they need the
 * output of sortedValues(); binCounts() takes any order.
 */
#include "ReportStatistics.h"

#include <algorithm>
#include <cmath>

namespace Tallomir {

std::vector<double> sortedValues(std::vector<double> values)
{
    std::stable_sort(values.begin(), values.end());
    return values;
}

std::pair<double, double> reportRange(double lo, double hi, const std::vector<double>& sorted)
{
    if (lo == 0 && hi == 0) {
        if (sorted.empty())
            return {0, 0};
        return {std::min(0.0, sorted.front()), std::max(0.0, sorted.back())};
    }
    return lo > hi ? std::make_pair(hi, lo) : std::make_pair(lo, hi);
}

int binWidth(double lo, double hi)
{
    // A range of 0 to 250 gives 2.5, rounded up to 3, so the value 10 falls into bin 3.
    return std::max(1, static_cast<int>(std::ceil((hi - lo) / kReportBins)));
}

std::vector<int> binCounts(const std::vector<double>& values, double lo, double hi)
{
    std::vector<int> counts(kReportBins, 0);
    const int width = binWidth(lo, hi);
    for (double v : values) {
        if (v < lo || v > hi)
            continue;
        // For 0 to 100 the width is 1 and the value 100 would be bin 100, hence the cap at 99.
        const int bin = std::min(static_cast<int>(std::floor((v - lo) / width)), kReportBins - 1);
        ++counts[static_cast<size_t>(bin)];
    }
    return counts;
}

double percentileValue(const std::vector<double>& sorted, int percentage)
{
    if (sorted.empty())
        return 0;
    const long long n = static_cast<long long>(sorted.size());
    // Five values at 50 percent give index 250 / 100 = 2; at 100 percent index 5 is cut to 4.
    const long long index = std::min(n * std::clamp(percentage, 0, 100) / 100, n - 1);
    return sorted[static_cast<size_t>(index)];
}

QString boundaryText(double value, const QString& unit)
{
    return QStringLiteral("%1%2").arg(value, 0, 'f', 3).arg(unit);
}

}  // namespace Tallomir
