#include <zel/bayer.h>

#include <dc1394/conversions.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace zel {
namespace {

// The kit's codes are libdc1394's own numbering.
constexpr bool sameCode(int kit, int library)
{
    return kit == library;
}
static_assert(sameCode(BayerMatrixRGGB, DC1394_COLOR_FILTER_RGGB) && sameCode(BayerMatrixGBRG, DC1394_COLOR_FILTER_GBRG) &&
              sameCode(BayerMatrixGRBG, DC1394_COLOR_FILTER_GRBG) && sameCode(BayerMatrixBGGR, DC1394_COLOR_FILTER_BGGR));
static_assert(sameCode(Bayer2RGBNearest, DC1394_BAYER_METHOD_NEAREST) &&
              sameCode(Bayer2RGBSimple, DC1394_BAYER_METHOD_SIMPLE) &&
              sameCode(Bayer2RGBBilinear, DC1394_BAYER_METHOD_BILINEAR) &&
              sameCode(Bayer2RGBHQLinear, DC1394_BAYER_METHOD_HQLINEAR) &&
              sameCode(Bayer2RGBDownsample, DC1394_BAYER_METHOD_DOWNSAMPLE) &&
              sameCode(Bayer2RGBEdgeSense, DC1394_BAYER_METHOD_EDGESENSE) &&
              sameCode(Bayer2RGBVNG, DC1394_BAYER_METHOD_VNG) && sameCode(Bayer2RGBAHD, DC1394_BAYER_METHOD_AHD));

// libdc1394's routines address their borders with fixed offsets; smaller frames are refused.
constexpr unsigned long kMinimumSide = 8;
constexpr unsigned long kMaximumSide = 1u << 16;

eReturnCode checkArguments(const void* raw, const void* rgb, unsigned long width, unsigned long height,
                           eBayerMatrix pattern, eBayer2RGBMethod method)
{
    const unsigned int methodValue = static_cast<unsigned int>(method);
    if (methodValue == Bayer2RGBEdgeSense)
        return ReturnUnsupportedMethod;
    if (methodValue > Bayer2RGBAHD)
        return ReturnInvalidMethod;
    if (pattern < BayerMatrixRGGB || pattern > BayerMatrixBGGR)
        return ReturnInvalidBayerMatrix;
    if (!raw || !rgb || width < kMinimumSide || height < kMinimumSide || width > kMaximumSide ||
        height > kMaximumSide)
        return ReturnFailure;
    return ReturnSuccess;
}

eReturnCode fromLibraryCode(dc1394error_t code)
{
    switch (code) {
    case DC1394_SUCCESS:
        return ReturnSuccess;
    case DC1394_INVALID_COLOR_FILTER:
        return ReturnInvalidBayerMatrix;
    case DC1394_INVALID_BAYER_METHOD:
        return ReturnInvalidMethod;
    case DC1394_FUNCTION_NOT_SUPPORTED:
        return ReturnUnsupportedMethod;
    default:
        return ReturnFailure;
    }
}

// libdc1394 downsamples into a (width / 2) x (height / 2) image at the start of the buffer.
// Spread it over the whole frame, each half-size pixel covering a 2 x 2 cell. Going backwards
// is safe in place: every source pixel lies at or before the destination being written.
template <typename Sample>
void expandDownsampled(Sample* rgb, unsigned long width, unsigned long height)
{
    const unsigned long halfWidth = width / 2;
    const unsigned long halfHeight = height / 2;
    for (unsigned long y = height; y-- > 0;) {
        const unsigned long sourceRow = std::min(y / 2, halfHeight - 1);
        for (unsigned long x = width; x-- > 0;) {
            const unsigned long sourceColumn = std::min(x / 2, halfWidth - 1);
            const Sample* source = rgb + 3 * (sourceRow * halfWidth + sourceColumn);
            Sample* target = rgb + 3 * (y * width + x);
            const Sample red = source[0], green = source[1], blue = source[2];
            target[0] = red;
            target[1] = green;
            target[2] = blue;
        }
    }
}

// AHD builds static tables on its first call, which is not safe while another thread does the
// same; one small decode under call_once builds them before any real frame.
void prepareAhdTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr uint32_t side = kMinimumSide;
        std::vector<uint8_t> raw8(side * side, 128), rgb8(3 * side * side);
        dc1394_bayer_decoding_8bit(raw8.data(), rgb8.data(), side, side, DC1394_COLOR_FILTER_RGGB,
                                   DC1394_BAYER_METHOD_AHD);
        std::vector<uint16_t> raw16(side * side, 128), rgb16(3 * side * side);
        dc1394_bayer_decoding_16bit(raw16.data(), rgb16.data(), side, side, DC1394_COLOR_FILTER_RGGB,
                                    DC1394_BAYER_METHOD_AHD, 16);
    });
}

// Runs libdc1394 (through `decode`, which takes the raw buffer and its sides) for the method.
// Downsampling reads whole 2 x 2 cells, past the end of the raw buffer when a side is odd: it
// then decodes a copy of the even top-left part, and the expansion repeats the last cells over
// the odd row and column.
template <typename Sample, typename Decode>
eReturnCode decodeWith(const Sample* raw, Sample* rgb, unsigned long width, unsigned long height,
                       eBayer2RGBMethod method, Decode decode)
{
    if (method == Bayer2RGBAHD)
        prepareAhdTables();
    if (method != Bayer2RGBDownsample)
        return decode(raw, width, height);
    eReturnCode result;
    if (width % 2 == 0 && height % 2 == 0) {
        result = decode(raw, width, height);
    } else {
        const unsigned long evenWidth = width & ~1ul, evenHeight = height & ~1ul;
        std::vector<Sample> even;
        try {
            even.resize(evenWidth * evenHeight);
        } catch (const std::bad_alloc&) {
            return ReturnFailure;
        }
        for (unsigned long y = 0; y < evenHeight; ++y)
            std::copy_n(raw + y * width, evenWidth, even.data() + y * evenWidth);
        result = decode(even.data(), evenWidth, evenHeight);
    }
    if (result == ReturnSuccess)
        expandDownsampled(rgb, width, height);
    return result;
}

} // namespace

eReturnCode ImageBayerDecoding8bit(const unsigned char* __restrict raw, unsigned char* __restrict rgb,
                                   unsigned long width, unsigned long height, eBayerMatrix pattern,
                                   eBayer2RGBMethod method)
{
    const eReturnCode checked = checkArguments(raw, rgb, width, height, pattern, method);
    if (checked != ReturnSuccess)
        return checked;
    return decodeWith(raw, rgb, width, height, method, [&](const unsigned char* samples, unsigned long w, unsigned long h) {
        return fromLibraryCode(dc1394_bayer_decoding_8bit(samples, rgb, static_cast<uint32_t>(w),
                                                          static_cast<uint32_t>(h),
                                                          static_cast<dc1394color_filter_t>(pattern),
                                                          static_cast<dc1394bayer_method_t>(method)));
    });
}

eReturnCode ImageBayerDecoding16bit(const unsigned short* __restrict raw, unsigned short* __restrict rgb,
                                    unsigned long width, unsigned long height, eBayerMatrix pattern,
                                    eBayer2RGBMethod method, unsigned long bits)
{
    const eReturnCode checked = checkArguments(raw, rgb, width, height, pattern, method);
    if (checked != ReturnSuccess)
        return checked;
    if (bits < 1 || bits > 16)
        return ReturnFailure;
    return decodeWith(raw, rgb, width, height, method, [&](const unsigned short* samples, unsigned long w, unsigned long h) {
        return fromLibraryCode(dc1394_bayer_decoding_16bit(samples, rgb, static_cast<uint32_t>(w),
                                                           static_cast<uint32_t>(h),
                                                           static_cast<dc1394color_filter_t>(pattern),
                                                           static_cast<dc1394bayer_method_t>(method),
                                                           static_cast<uint32_t>(bits)));
    });
}

} // namespace zel
