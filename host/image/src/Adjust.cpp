/*
 * Stretches grey levels of matrices and corrects colours of RGB888 images in place. Stretching
 * cuts the rows into bands that run in parallel, and each row goes to the loop variant that suits
 * the processor. Brightness, contrast, gamma and channel offsets are worked out once for the 256
 * possible samples and applied as a lookup table, while hue and saturation take a detour through
 * floating-point HSV. The public functions check their arguments before the first write, which is
 * what keeps a refused image or matrix unchanged.
 */
#include "Image/Adjust.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>


namespace {

// Rows per parallel work unit: 130 rows make three bands of 64, 64 and 2 rows.
constexpr int kBandRows = 64;

bool usableRgb(const QImage& image)
{
    return !image.isNull() && image.format() == QImage::Format_RGB888;
}

// Applies one table per channel to an RGB888 image in place.
void applyTable(QImage& image, const cv::Mat& table)
{
    // bits() detaches an implicitly shared image, so other QImage copies keep their pixels. The
    // stride must be passed because RGB888 rows are padded to 4 bytes. As size and type already
    // match, LUT writes straight into the image.
    cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(), static_cast<size_t>(image.bytesPerLine()));
    cv::LUT(pixels, table, pixels);
}

// (v - low) x full / (high - low), rounded half up, limited to 0..full. In double precision
// with a margin of 1e-9 above the half: the exact value is either a multiple of
// 1 / (2 (high - low)) >= 7.6e-6 below the next integer or on it, and the product's error
// stays below 1e-10, so every result equals the one of integer arithmetic.
template <typename Element>
__attribute__((always_inline)) inline void stretchElements(const Element* input, Element* output, int count, int low,
                                                           int high, double scale)
{
    for (int i = 0; i < count; ++i) {
        // Clamping first keeps level within 0..high - low, so the scaled value cannot leave
        // 0..full and the narrowing cast loses nothing. For levels 50..150 on 8 bits, 100 gives 50
        // x 2.55 = 127.5 and ends as 128.
        const int level = std::clamp<int>(input[i], low, high) - low;
        output[i] = static_cast<Element>(static_cast<int>(level * scale + (0.5 + 1e-9)));
    }
}

// The same loop compiled for 512-bit vectors, which the conversions to and from double
// need to keep up with memory, for 256-bit ones, and for the processors without either.
// GCC is told to use the 512-bit width; Clang takes no vector width in a target attribute.
#if defined(__clang__)
#define HOST_IMAGE_WIDE_TARGET "avx512f,avx512bw,avx512vl,avx512dq"
#else
#define HOST_IMAGE_WIDE_TARGET "avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512"
#endif
// The loop body has to be inlined here to be compiled for this function's instruction set, hence
// always_inline on stretchElements. Running this on a processor without these extensions would be
// an illegal instruction, so it is reached only through stretchRow.
template <typename Element>
__attribute__((target(HOST_IMAGE_WIDE_TARGET))) void stretchRowWide(const Element* input, Element* output, int count,
                                                                     int low, int high, double scale)
{
    stretchElements(input, output, count, low, high, scale);
}

template <typename Element>
__attribute__((target("avx2"))) void stretchRowAvx2(const Element* input, Element* output, int count, int low,
                                                     int high, double scale)
{
    stretchElements(input, output, count, low, high, scale);
}

enum class Vectors { Wide, Avx2, None };

Vectors vectorsHere()
{
    // Initialised once, and thread-safely by the language, since bands on several threads may ask
    // at the same time. The four AVX-512 features tested are the ones the wide target enables; one
    // missing rules that variant out.
    static const Vectors here = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
            return Vectors::Wide;
        return __builtin_cpu_supports("avx2") ? Vectors::Avx2 : Vectors::None;
    }();
    return here;
}

template <typename Element>
void stretchRow(const Element* input, Element* output, int count, int low, int high, double scale)
{
    switch (vectorsHere()) {
    case Vectors::Wide: stretchRowWide(input, output, count, low, high, scale); break;
    case Vectors::Avx2: stretchRowAvx2(input, output, count, low, high, scale); break;
    case Vectors::None: stretchElements(input, output, count, low, high, scale); break;
    }
}

// Samples the curve at 0..255, rounding and limiting each value to a byte, and repeats it for the
// three channels. The curve is a plain function pointer, so the lambdas passed in cannot capture;
// a and b carry their parameters.
cv::Mat tableOf(double (*curve)(double v, double a, double b), double a, double b)
{
    cv::Mat table(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v) {
        const uchar out = cv::saturate_cast<uchar>(curve(v, a, b));
        table.at<cv::Vec3b>(0, v) = cv::Vec3b(out, out, out);
    }
    return table;
}

}  // namespace

namespace Image {

bool SetGrayStretching(cv::Mat matrix, int low, int high)
{
    // Source and destination are the same header here, so the create() in the other overload finds
    // a matching size and type and keeps the buffer.
    return SetGrayStretching(matrix, matrix, low, high);
}

bool SetGrayStretching(const cv::Mat& source, cv::Mat& destination, int low, int high)
{
    const int depth = source.depth();
    if (source.empty() || source.dims != 2 || (depth != CV_8U && depth != CV_16U))
        return false;
    const int full = depth == CV_8U ? 255 : 65535;
    if (low < 0 || low >= high || high > full)
        return false;
    const double scale = static_cast<double>(full) / (high - low);
    destination.create(source.size(), source.type());
    const cv::Mat input = source;
    // Taken after create(), so that it refers to the buffer that will receive the result.
    cv::Mat output = destination;
    // The band count is rounded up to include a short last band, and the min below stops that band
    // at the last row.
    cv::parallel_for_(cv::Range(0, (source.rows + kBandRows - 1) / kBandRows), [&](const cv::Range& bands) {
        const int end = std::min(bands.end * kBandRows, input.rows);
        for (int y = bands.start * kBandRows; y < end; ++y) {
            const int count = input.cols * input.channels();
            if (depth == CV_8U)
                stretchRow(input.ptr<uchar>(y), output.ptr<uchar>(y), count, low, high, scale);
            else
                stretchRow(input.ptr<ushort>(y), output.ptr<ushort>(y), count, low, high, scale);
        }
    });
    return true;
}

bool SetBrightnessContrast(QImage& image, int brightness, int contrast)
{
    if (!usableRgb(image) || brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100)
        return false;
    const double shift = brightness * 255.0 / 200.0;
    // Handled apart because the factor below would divide by 100 - 100 = 0.
    if (contrast == 100) {
        applyTable(image, tableOf([](double v, double s, double) { return v + s >= 127.5 ? 255.0 : 0.0; }, shift, 0));
        return true;
    }
    // Contrast 20 gives 100 / 80 = 1.25, so sample 100 becomes (100 - 127.5) x 1.25 + 127.5 =
    // 93.125, stored as 93. Contrast -100 gives 0 and turns every sample into 128.
    const double factor = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - contrast);
    applyTable(image, tableOf([](double v, double s, double f) { return (v + s - 127.5) * f + 127.5; }, shift, factor));
    return true;
}

bool SetGamma(QImage& image, int gamma)
{
    if (!usableRgb(image) || gamma < 1 || gamma > 1000)
        return false;
    // Gamma 200 gives the exponent 0.5, which lifts 64 to 255 x sqrt(64 / 255) = 127.7, stored as
    // 128.
    applyTable(image, tableOf([](double v, double exponent, double) { return 255.0 * std::pow(v / 255.0, exponent); },
                              100.0 / gamma, 0));
    return true;
}

bool SetHueSaturation(QImage& image, int hue, int saturation)
{
    if (!usableRgb(image) || hue < -100 || hue > 100 || saturation < -100 || saturation > 100)
        return false;
    if (hue == 0 && saturation == 0)
        return true;
    cv::Mat pixels(image.height(), image.width(), CV_8UC3, image.bits(), static_cast<size_t>(image.bytesPerLine()));
    cv::Mat hsv;
    // For float input in 0..1 OpenCV gives hue in degrees and saturation in 0..1, which the
    // arithmetic below relies on; 8-bit HSV would hold halved degrees.
    pixels.convertTo(hsv, CV_32F, 1.0 / 255.0);
    cv::cvtColor(hsv, hsv, cv::COLOR_RGB2HSV);
    const float turn = hue * 1.8f;
    const float scale = (100.0f + saturation) / 100.0f;
    hsv.forEach<cv::Vec3f>([turn, scale](cv::Vec3f& p, const int*) {
        // The turn can be as low as -180, and adding 360 keeps fmod's argument from going
        // negative: hue 10 turned by -180 becomes 190.
        p[0] = std::fmod(p[0] + turn + 360.0f, 360.0f);
        p[1] = std::min(p[1] * scale, 1.0f);
    });
    cv::cvtColor(hsv, hsv, cv::COLOR_HSV2RGB);
    // Size and type match the header over the image, so the result lands in the image's own rows.
    hsv.convertTo(pixels, CV_8U, 255.0);
    return true;
}

bool SetRGB(QImage& image, int red, int green, int blue)
{
    if (!usableRgb(image))
        return false;
    // The offsets are checked before the table is applied, so one bad value leaves all channels as
    // they were.
    for (int offset : {red, green, blue}) {
        if (offset < -255 || offset > 255)
            return false;
    }
    cv::Mat table(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        table.at<cv::Vec3b>(0, v) = cv::Vec3b(cv::saturate_cast<uchar>(v + red), cv::saturate_cast<uchar>(v + green),
                                              cv::saturate_cast<uchar>(v + blue));
    applyTable(image, table);
    return true;
}

}  // namespace Image
