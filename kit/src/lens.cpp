#include "lens_p.h"
#include "log_p.h"
#include "parameters_p.h"

#include <zel/finishing.h>

#include <platform/Bands.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zel {
namespace {

// Images (and factor rows) of at least this many bytes are worked on in bands of rows side
// by side.
constexpr std::size_t kParallelBytes = 1u << 20;
// Factor rows beyond this many factors are computed row by row rather than kept.
constexpr std::size_t kMostKeptFactors = std::size_t{1} << 24; // 64 MiB: a 14 MP frame centred needs 29

// What the factors of an image depend on.
struct LensKey {
    int width, height, centreX, centreY;
    float param1, param2, brighten;

    bool operator==(const LensKey& other) const
    {
        return width == other.width && height == other.height && centreX == other.centreX &&
               centreY == other.centreY && param1 == other.param1 && param2 == other.param2 &&
               brighten == other.brighten;
    }
};

// The fixed-point factor rows of an image, one for each distance of its rows from the
// centre row: a row above the centre and its mirror below share theirs.
struct LensRows {
    LensKey key;
    LensModel model;
    // Distances of the image's rows from the centre row: nearest + i for i in 0 .. count - 1
    // (count is at most the height; the centre may lie far outside the image).
    std::int64_t nearest;
    int count;
    std::vector<std::uint32_t> factors; // row i at i x width; empty when not kept
    std::vector<char> fixed; // for each kept row, whether its factors fit the fixed point

    double dySquared(int i) const
    {
        const double dy = static_cast<double>(nearest + i);
        return dy * dy;
    }
};

// rows(first, end) over `count` rows, in bands side by side when `large`.
void overRows(int count, bool large, const std::function<void(int first, int end)>& rows)
{
    platform::runBands(count, {1, large ? 0 : 1}, rows);
}

void keepFactorRows(LensRows& rows)
{
    const int width = rows.key.width;
    if (static_cast<std::size_t>(rows.count) * static_cast<std::size_t>(width) > kMostKeptFactors)
        return;
    rows.factors.resize(static_cast<std::size_t>(rows.count) * static_cast<std::size_t>(width));
    rows.fixed.resize(static_cast<std::size_t>(rows.count));
    overRows(rows.count, rows.factors.size() >= kParallelBytes / sizeof(std::uint32_t),
             [&](int first, int end) {
                 for (int i = first; i != end; ++i)
                     rows.fixed[i] = lensFixedFactors(rows.model, rows.dySquared(i), width,
                                                      rows.factors.data() + static_cast<std::size_t>(i) * width);
             });
}

std::shared_ptr<const LensRows> factorRowsOf(const LensKey& key, const LensModel& model)
{
    static std::mutex mutex; // guards kept
    static std::shared_ptr<const LensRows> kept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (kept && kept->key == key)
            return kept;
    }
    auto rows = std::make_shared<LensRows>();
    rows->key = key;
    rows->model = model;
    // The distances |y - centreY| of rows 0 .. height - 1.
    const std::int64_t top = -static_cast<std::int64_t>(key.centreY), bottom = top + key.height - 1;
    rows->nearest = top <= 0 && bottom >= 0 ? 0 : std::min(std::llabs(top), std::llabs(bottom));
    rows->count = static_cast<int>(std::max(std::llabs(top), std::llabs(bottom)) - rows->nearest + 1);
    keepFactorRows(*rows);
    std::lock_guard<std::mutex> lock(mutex);
    kept = rows;
    return kept;
}

void scaleRow(unsigned char* row, const std::uint32_t* factors, int channels, const LensRows& rows, double dySquared)
{
    if (factors != nullptr)
        scaleRowFixed(row, factors, rows.key.width, channels, rows.model, dySquared);
    else
        scaleRowExactly(row, rows.key.width, channels, rows.model, dySquared);
}

// Kept factor rows: the image's rows in the order they lie in memory, one stream for the
// processor to fetch ahead.
void correctRowsInOrder(unsigned char* image, int stride, int channels, const LensRows& rows, int first, int last)
{
    for (int y = first; y != last; ++y) {
        const int i = static_cast<int>(std::llabs(static_cast<std::int64_t>(y) - rows.key.centreY) - rows.nearest);
        const std::uint32_t* factors =
            rows.fixed[i] ? rows.factors.data() + static_cast<std::size_t>(i) * rows.key.width : nullptr;
        scaleRow(image + static_cast<std::size_t>(y) * stride, factors, channels, rows, rows.dySquared(i));
    }
}

// Factor rows not kept: each made once for the rows at distance nearest + i above and below
// the centre row.
void correctMirroredRows(unsigned char* image, int stride, int channels, const LensRows& rows, int first, int last)
{
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(rows.key.width));
    for (int i = first; i != last; ++i) {
        const double dySquared = rows.dySquared(i);
        const std::uint32_t* factors =
            lensFixedFactors(rows.model, dySquared, rows.key.width, scratch.data()) ? scratch.data() : nullptr;
        const std::int64_t distance = rows.nearest + i, centreY = rows.key.centreY;
        const std::int64_t ys[2] = {centreY - distance, centreY + distance};
        for (int side = 0; side < (distance == 0 ? 1 : 2); ++side)
            if (ys[side] >= 0 && ys[side] < rows.key.height)
                scaleRow(image + static_cast<std::size_t>(ys[side]) * stride, factors, channels, rows, dySquared);
    }
}

// Factor rows not kept, rows first .. last - 1 alone: each row's factors made for it.
void correctRowsAlone(unsigned char* image, int stride, int channels, const LensRows& rows, int first, int last)
{
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(rows.key.width));
    for (int y = first; y != last; ++y) {
        const double dySquared =
            rows.dySquared(static_cast<int>(std::llabs(static_cast<std::int64_t>(y) - rows.key.centreY) - rows.nearest));
        const std::uint32_t* factors =
            lensFixedFactors(rows.model, dySquared, rows.key.width, scratch.data()) ? scratch.data() : nullptr;
        scaleRow(image + static_cast<std::size_t>(y) * stride, factors, channels, rows, dySquared);
    }
}

void correctImage(unsigned char* image, int channels, const LensRows& rows)
{
    const int stride = rgbStride(rows.key.width, channels);
    const bool large = static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows.key.height) >= kParallelBytes;
    const bool kept = !rows.factors.empty();
    overRows(kept ? rows.key.height : rows.count, large, [&](int first, int end) {
        if (kept)
            correctRowsInOrder(image, stride, channels, rows, first, end);
        else
            correctMirroredRows(image, stride, channels, rows, first, end);
    });
}

// The factor rows of a correction, or none when it leaves the image as it is; a refused one
// is logged when `logRefusal`.
std::shared_ptr<const LensRows> lensRowsOf(const unsigned char* image, int width, int height, int channels,
                                           int centreX, int centreY, float param1, float param2, float brighten,
                                           bool logRefusal)
{
    if (std::fabs(static_cast<double>(brighten)) < 1e-9 || height < 1 || width < 1 || channels < 1 || !image)
        return nullptr;
    if (!isUsableLens(param1, param2, brighten)) {
        if (logRefusal)
            logLine(L"zel::LensDistort:  parameters %g, %g, %g refused; the image is left as it is.",
                    static_cast<double>(param1), static_cast<double>(param2), static_cast<double>(brighten));
        return nullptr;
    }
    const std::int64_t squares = static_cast<std::int64_t>(width) * width + static_cast<std::int64_t>(height) * height;
    const LensModel model{param1 / 200.0, param2 / 200.0, 4.0 / static_cast<double>(squares),
                          static_cast<float>(-brighten / 10.0f), centreX};
    return factorRowsOf({width, height, centreX, centreY, param1, param2, brighten}, model);
}

} // namespace

bool lensFixedFactors(const LensModel& lens, double dySquared, int width, std::uint32_t* factors)
{
    constexpr double kOne = 1 << kLensFixedBits;
    for (int x = 0; x < width; ++x) {
        const double factor = lensFactor(lens, dySquared, x);
        if (!(factor < 4.0))
            return false;
        factors[x] = factor > 0.0 ? static_cast<std::uint32_t>(std::llround(factor * kOne)) : 0;
    }
    return true;
}

void scaleRowFixed(unsigned char* row, const std::uint32_t* factors, int width, int channels, const LensModel& lens,
                   double dySquared)
{
    if (!scaleRowFixedVector(row, factors, width, channels, lens, dySquared))
        scaleRowFixedPlain(row, factors, width, channels, lens, dySquared);
}

void scaleRowFixedPlain(unsigned char* row, const std::uint32_t* factors, int width, int channels,
                        const LensModel& lens, double dySquared)
{
    constexpr std::uint32_t kHalf = 1u << (kLensFixedBits - 1), kFraction = (1u << kLensFixedBits) - 1;
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
            unsigned char& sample = row[x * channels + c];
            const std::uint32_t product = sample * factors[x] + kHalf;
            if (((product + kLensFixedMargin) & kFraction) < 2 * kLensFixedMargin)
                sample = scaledExactly(sample, lensFactor(lens, dySquared, x));
            else
                sample = static_cast<unsigned char>(std::min(product >> kLensFixedBits, 255u));
        }
}

void scaleRowExactly(unsigned char* row, int width, int channels, const LensModel& lens, double dySquared)
{
    for (int x = 0; x < width; ++x) {
        const double factor = lensFactor(lens, dySquared, x);
        for (int c = 0; c < channels; ++c)
            row[x * channels + c] = scaledExactly(row[x * channels + c], factor);
    }
}

void LensDistort(unsigned char* image, int width, int height, int channels, ePixelFormat, int centreX, int centreY,
                 float param1, float param2, float brighten, IProgress*)
{
    if (const auto rows = lensRowsOf(image, width, height, channels, centreX, centreY, param1, param2, brighten, true))
        correctImage(image, channels, *rows);
}

void LensDistortRows(unsigned char* image, int width, int height, int channels, ePixelFormat, int centreX,
                     int centreY, float param1, float param2, float brighten, int firstRow, int lastRow)
{
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, height);
    if (firstRow >= lastRow)
        return;
    const auto rows =
        lensRowsOf(image, width, height, channels, centreX, centreY, param1, param2, brighten, firstRow == 0);
    if (!rows)
        return;
    const int stride = rgbStride(width, channels);
    if (rows->factors.empty())
        correctRowsAlone(image, stride, channels, *rows, firstRow, lastRow);
    else
        correctRowsInOrder(image, stride, channels, *rows, firstRow, lastRow);
}

} // namespace zel
