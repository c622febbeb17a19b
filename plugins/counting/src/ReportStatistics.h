#pragma once

#include <QString>
#include <vector>

// The report's figures over the measured values of one quantity.
namespace Tallomir {

constexpr int kReportBins = 100;

// The values in ascending order, equal values in the order they came.
std::vector<double> sortedValues(std::vector<double> values);

// The range the histogram covers: lo and hi as given (exchanged when lo > hi), or, when both
// are 0, from 0 (or the smallest value, when below 0) to the largest value.
std::pair<double, double> reportRange(double lo, double hi, const std::vector<double>& sorted);

// The width of a bin: ceil((hi - lo) / bins), at least 1.
int binWidth(double lo, double hi);

// The number of values per bin: bin floor((v - lo) / width), the largest value of the range
// in the last bin; values outside [lo, hi] are not counted.
std::vector<int> binCounts(const std::vector<double>& values, double lo, double hi);

// The value at the percentage of the sorted values: the value number n x p / 100, at most
// the last one. 0 for no values.
double percentileValue(const std::vector<double>& sorted, int percentage);

// The boundary text: the value with 3 decimals and the unit.
QString boundaryText(double value, const QString& unit);

}  // namespace Tallomir
