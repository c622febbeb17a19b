// Gamma, level statistics and the tone-table builders.

#include <algorithm>
#include <cmath>
#include <vector>

#include <qImg/qImg.h>

#include "FrameView.h"

using namespace qimg;

namespace {

// Samples curves over 0..1 into 8-bit or 16-bit lookup tables, and counts how often each byte
// value occurs in a frame. A table request passes a curve and an untyped pointer to its parameters
// to buildTable, which picks the sample type and has fillTable call the curve for each entry.
// Curve and parameter type must therefore match, as nothing checks them. qImgGamma then rewrites
// the frame in place through its table.
template <typename Sample>
void fillTable(void* table, int bits, double (*curve)(double, const void*), const void* context)
{
    const int entries = 1 << bits;
    const double top = entries - 1;
    auto* out = static_cast<Sample*>(table);
    // With i / top the last entry is exactly 1. Clamping comes before the cast, so a curve that
    // overshoots cannot wrap round.
    for (int i = 0; i < entries; ++i)
        out[i] = static_cast<Sample>(std::lround(std::clamp(curve(i / top, context), 0.0, 1.0) * top));
}

// The table must have room for 256 bytes or 65536 16-bit entries. Other depths return -1 with
// nothing written.
int32_t buildTable(int32_t bits, void* table, double (*curve)(double, const void*), const void* context)
{
    if (table == nullptr || (bits != 8 && bits != 16)) return -1;
    if (bits == 8) fillTable<std::uint8_t>(table, 8, curve, context);
    else fillTable<std::uint16_t>(table, 16, curve, context);
    return 0;
}

// Filled by position from the caller's eight doubles, so the field order matters.
struct LevelParameters {
    double inLow, inHigh, outLow, outHigh, gammaLow, gammaHigh, black, white;
};

double levelCurve(double x, const void* context)
{
    const auto& p = *static_cast<const LevelParameters*>(context);
    const double span = p.white - p.black;
    double v = span > 0 ? (x - p.black) / span : x;
    const double inSpan = p.inHigh - p.inLow;
    // The clamp also keeps negative values from pow, which would give NaN. With input limits 0.2
    // and 0.6, 0.4 becomes 0.5.
    v = std::clamp(inSpan > 0 ? (v - p.inLow) / inSpan : v, 0.0, 1.0);
    const double gamma = p.gammaHigh - p.gammaLow;
    if (gamma > 0 && gamma != 1) v = std::pow(v, 1 / gamma);
    return p.outLow + v * (p.outHigh - p.outLow);
}

struct ToneParameters {
    double exponent, toe, contrast;
};

constexpr double kNoToe = 1.0e5;

double toneCurve(double x, const void* context)
{
    const auto& p = *static_cast<const ToneParameters*>(context);
    double y = p.exponent > 0 && p.exponent != 1 ? std::pow(x, 1 / p.exponent) : x;
    // Limits the steep start of the power curve: exponent 2 lifts 0.01 to 0.1, and toe 4 holds it
    // at 0.04.
    if (p.toe < kNoToe) y = std::min(y, p.toe * x);
    // Contrast turns about mid-scale: 0.2 moves 0.75 to 0.8.
    return 0.5 + (y - 0.5) * (1 + p.contrast);
}

template <typename Sample>
void applyTable(std::uint8_t* buffer, int w, int h, int bitsPerPixel, const std::vector<Sample>& table)
{
    cv::Mat frame = viewOf(buffer, w, h, bitsPerPixel);
    const int count = w * frame.channels();
    for (int y = 0; y < h; ++y) {
        auto* row = frame.ptr<Sample>(y);
        for (int i = 0; i < count; ++i) row[i] = table[row[i]];
    }
}

double gammaCurve(double x, const void* context)
{
    const double gamma = *static_cast<const double*>(context);
    return std::pow(x, 1 / gamma);
}

}  // namespace

int32_t qImgGamma(uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, double gamma)
{
    // Written as a negation so that NaN is refused too.
    if (!validFrame(buffer, w, h, bpp) || !(gamma > 0)) return -1;
    if (bpp == 8 || bpp == 24) {
        std::vector<std::uint8_t> table(256);
        buildTable(8, table.data(), gammaCurve, &gamma);
        applyTable(buffer, w, h, bpp, table);
    } else {
        std::vector<std::uint16_t> table(65536);
        buildTable(16, table.data(), gammaCurve, &gamma);
        applyTable(buffer, w, h, bpp, table);
    }
    return 0;
}

int32_t qImgGetLevelStats(const uint8_t* buffer, int32_t w, int32_t h, int32_t bpp, uint32_t* counters, int32_t,
                          int32_t, int32_t)
{
    if (!validFrame(buffer, w, h, bpp) || counters == nullptr || (bpp != 8 && bpp != 24)) return -1;
    std::fill(counters, counters + 256, 0u);
    const std::size_t stride = strideOf(w, bpp);
    // Leaves out the row padding; the three channels of a 24-bit pixel share the same counters.
    const int count = w * bpp / 8;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = buffer + y * stride;
        for (int i = 0; i < count; ++i) ++counters[row[i]];
    }
    return 0;
}

int32_t qImgFunc_B8D04ADF(int32_t bits, const double* parameters, void* table, int32_t, int32_t)
{
    if (parameters == nullptr) return -1;
    const LevelParameters levels{parameters[0], parameters[1], parameters[2], parameters[3],
                                 parameters[4], parameters[5], parameters[6], parameters[7]};
    return buildTable(bits, table, levelCurve, &levels);
}

int32_t qImgFunc_11D4240C(int32_t bits, double exponent, double toe, double contrast, void* table)
{
    const ToneParameters tone{exponent, toe, contrast};
    return buildTable(bits, table, toneCurve, &tone);
}
