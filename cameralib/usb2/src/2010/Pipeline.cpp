/*
 * Turns one raw sensor frame into a blue-green-red image in small steps on the caller's buffers.
 * The raw steps run in place, and each relies on the layout the one before it leaves: rows in
 * order, crop moved to the start, one byte per sample, then binned rows packed together.
 * Demosaicing fills a second buffer, on which the colour and flip steps then work in place. The
 * measuring functions only read their input, and the table builders return 256-entry lookups.
 */
#include "Pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tqvorere2010 {

namespace {

// The weights add up to 28033, not 32768, so white comes to 218 before the offset.
constexpr int kGreyRed = 8432, kGreyGreen = 16425, kGreyBlue = 3176;  // scale 32768
constexpr int kGreyOffset = 16;
constexpr int kDeadPixelLimit = 50;
constexpr int kDeadPixelLowestValue = 17;
constexpr int kDeadPixelBorderRows = 2;
constexpr int kDeadPixelBorderColumns = 4;
constexpr int kMatrixSaturation = 256 * 16384;

// The camera's colour matrix, scale 128, [input][output] over red, green, blue.
constexpr int kColourMatrix[3][3] = {{205, -63, -34}, {-65, 222, -125}, {-12, -32, 286}};

std::uint8_t saturatingSum(int a, int b)
{
    return static_cast<std::uint8_t>(std::min(255, a + b));
}

}  // namespace

void deinterleaveRows(std::uint8_t* frame, const FrameGeometry& geometry, std::vector<std::uint8_t>& scratch)
{
    if (!geometry.mode.twoHalves) return;
    const std::size_t row = geometry.rowBytes();
    const int half = geometry.mode.rowsSent / 2;
    const int skipped = geometry.mode.cropY / 2;
    // Rows are read from a copy, because the loop overwrites rows it still has to read.
    scratch.assign(frame, frame + geometry.rawBytes());
    int filled = 0;
    // With 8 rows sent and cropY 2, half is 4 and skipped is 1: output rows 0 to 5 take sent rows
    // 1, 5, 2, 6, 3, 7, and rows 6 and 7 are cleared below.
    for (int k = 0; k < half - skipped; ++k) {
        std::memcpy(frame + static_cast<std::size_t>(2 * k) * row, scratch.data() + static_cast<std::size_t>(skipped + k) * row, row);
        std::memcpy(frame + static_cast<std::size_t>(2 * k + 1) * row,
                    scratch.data() + static_cast<std::size_t>(half + skipped + k) * row, row);
        filled = 2 * k + 2;
    }
    std::memset(frame + static_cast<std::size_t>(filled) * row, 0, static_cast<std::size_t>(geometry.mode.rowsSent - filled) * row);
}

// A crop that reaches past the rows sent (the other mode's) gets black rows there, not
// what the buffer held before.
void cropRows(std::uint8_t* frame, const FrameGeometry& geometry)
{
    const std::size_t row = geometry.rowBytes();
    const std::size_t bytes = row * static_cast<std::size_t>(geometry.mode.cropHeight);
    // With 1000 rows sent, cropY 100 and cropHeight 1000, 900 rows exist and the last 100 become
    // black. The lower bound of 0 covers a crop that starts past the last row.
    const int available = std::clamp(geometry.mode.rowsSent - geometry.mode.cropY, 0, geometry.mode.cropHeight);
    std::memmove(frame, frame + row * static_cast<std::size_t>(geometry.mode.cropY), row * static_cast<std::size_t>(available));
    std::memset(frame + row * static_cast<std::size_t>(available), 0, bytes - row * static_cast<std::size_t>(available));
    // A sample 0xABC arrives as bytes AB C0; swapped, they read 0xABC0 low byte first, the form
    // reduceToEightBits and binWideRows expect.
    if (!geometry.wide) return;
    // Sent: bits 11..4, then bits 3..0 in the upper half; kept: the value times 16, low byte first.
    for (std::size_t i = 0; i < bytes; i += 2)
        std::swap(frame[i], frame[i + 1]);
}

void reduceToEightBits(std::uint8_t* frame, const FrameGeometry& geometry, int dataSelect,
                       const std::array<std::uint8_t, 256>& tone)
{
    const std::size_t samples = static_cast<std::size_t>(geometry.lineWidth) * geometry.mode.cropHeight;
    if (!geometry.wide) {
        for (std::size_t i = 0; i < samples; ++i)
            frame[i] = tone[frame[i]];
        return;
    }
    // Sample i is written at byte i but read from bytes 2i and 2i + 1, so going upwards overwrites
    // no unread sample.
    for (std::size_t i = 0; i < samples; ++i) {
        const int s = (frame[2 * i] | frame[2 * i + 1] << 8) >> 4;
        // Picks which 8 of the 12 bits are kept; a value too large for the lower windows becomes
        // 255 without passing the tone table. A sample of 800 gives tone[50] for 0, tone[200] for
        // 1 and 255 otherwise.
        switch (dataSelect) {
        case 0: frame[i] = tone[static_cast<std::size_t>(s >> 4)]; break;
        case 1: frame[i] = s >= 1024 ? 255 : tone[static_cast<std::size_t>((s >> 2) & 0xFF)]; break;
        default: frame[i] = s >= 256 ? 255 : tone[static_cast<std::size_t>(s & 0xFF)]; break;
        }
    }
}

void binRows(std::uint8_t* frame, const FrameGeometry& geometry)
{
    const Binning binning = geometry.mode.binning;
    if (binning == Binning::None) return;
    const int width = geometry.lineWidth;
    // Runs on across rows, which packs them. It never gets ahead of the input, and both results
    // are computed before either is stored.
    std::uint8_t* out = frame;
    for (int y = 0; y < geometry.mode.cropHeight; ++y) {
        const std::uint8_t* in = frame + static_cast<std::size_t>(y) * width;
        if (binning == Binning::SumOf16To2) {
            // The partners are an even number of columns apart, so only samples of one Bayer
            // colour are added. Of the 16 samples only 0, 1, 8 and 9 count; columns left over at
            // the row's end are dropped.
            for (int x = 0; x + 16 <= width; x += 16) {
                const std::uint8_t a = saturatingSum(in[x], in[x + 8]), b = saturatingSum(in[x + 1], in[x + 9]);
                *out++ = a;
                *out++ = b;
            }
            continue;
        }
        for (int x = 0; x + 4 <= width; x += 4) {
            const std::uint8_t a = binning == Binning::MeanOf4To2 ? static_cast<std::uint8_t>((in[x] + in[x + 2]) >> 1)
                                                                   : saturatingSum(in[x], in[x + 2]);
            const std::uint8_t b = binning == Binning::MeanOf4To2 ? static_cast<std::uint8_t>((in[x + 1] + in[x + 3]) >> 1)
                                                                   : saturatingSum(in[x + 1], in[x + 3]);
            *out++ = a;
            *out++ = b;
        }
    }
}

void binWideRows(std::uint8_t* frame, const FrameGeometry& geometry)
{
    const Binning binning = geometry.mode.binning;
    if (binning == Binning::None) return;
    const int width = geometry.lineWidth;
    const int step = binning == Binning::SumOf16To2 ? 16 : 4;
    const int partner = binning == Binning::SumOf16To2 ? 8 : 2;
    const auto sample = [](const std::uint8_t* p, int i) { return p[2 * i] | p[2 * i + 1] << 8; };
    std::uint8_t* out = frame;
    for (int y = 0; y < geometry.mode.cropHeight; ++y) {
        const std::uint8_t* in = frame + static_cast<std::size_t>(y) * width * 2;
        for (int x = 0; x + step <= width; x += step) {
            // Every binning takes the mean here, also those that binRows adds up; the result fits
            // in 16 bits again.
            const int a = (sample(in, x) + sample(in, x + partner)) >> 1;
            const int b = (sample(in, x + 1) + sample(in, x + 1 + partner)) >> 1;
            const std::uint8_t bytes[4] = {std::uint8_t(a), std::uint8_t(a >> 8), std::uint8_t(b), std::uint8_t(b >> 8)};
            std::memcpy(out, bytes, 4);
            out += 4;
        }
    }
}

namespace {

// Green needs two cases: beside red, its red neighbours are left and right and its blue ones above
// and below; beside blue it is the other way round.
enum Site { RedSite, GreenBesideRed, GreenBesideBlue, BlueSite };

// One inner pixel of the bilinear demosaic, its colour site known at compile time.
template <Site site>
inline void demosaicPixel(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down, int x, std::uint8_t* out)
{
    const int p = row[x];
    if constexpr (site == RedSite || site == BlueSite) {
        // A red or blue pixel keeps its own sample, takes green from the four direct neighbours
        // and the opposite colour from the four diagonal ones.
        const int cross = (row[x - 1] + row[x + 1] + up[x] + down[x]) >> 2;
        const int diagonal = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2;
        out[0] = static_cast<std::uint8_t>(site == BlueSite ? p : diagonal);
        out[1] = static_cast<std::uint8_t>(cross);
        out[2] = static_cast<std::uint8_t>(site == RedSite ? p : diagonal);
    } else {
        const int horizontal = (row[x - 1] + row[x + 1]) >> 1;
        const int vertical = (up[x] + down[x]) >> 1;
        out[0] = static_cast<std::uint8_t>(site == GreenBesideRed ? vertical : horizontal);
        out[1] = static_cast<std::uint8_t>((p + up[x + 1]) >> 1);
        out[2] = static_cast<std::uint8_t>(site == GreenBesideRed ? horizontal : vertical);
    }
}

// The inner pixels of one row whose even columns are site A and odd columns site B.
template <Site a, Site b>
void demosaicRow(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down, int width, std::uint8_t* out)
{
    // The first inner column is odd, so site b comes first. An odd width leaves one pixel over:
    // for width 5 the loop does columns 1 and 2, the last line column 3.
    int x = 1;
    for (; x + 2 < width; x += 2) {
        demosaicPixel<b>(up, row, down, x, out + 3 * x);
        demosaicPixel<a>(up, row, down, x + 1, out + 3 * x + 3);
    }
    if (x + 1 < width) demosaicPixel<b>(up, row, down, x, out + 3 * x);
}

using RowFunction = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*);

// Row functions for even and odd rows, by layout.
constexpr RowFunction kRowFunctions[3][2] = {
    {demosaicRow<GreenBesideRed, RedSite>, demosaicRow<BlueSite, GreenBesideBlue>},   // GRBG
    {demosaicRow<RedSite, GreenBesideRed>, demosaicRow<GreenBesideBlue, BlueSite>},   // RGGB
    {demosaicRow<BlueSite, GreenBesideBlue>, demosaicRow<GreenBesideRed, RedSite>},   // BGGR
};

}  // namespace

void demosaic(const std::uint8_t* bayer, int width, int height, BayerLayout layout, std::uint8_t* bgr)
{
    // Clearing first leaves the border black, since the loop writes inner pixels only; it also
    // means `bgr` must not share memory with `bayer`.
    std::memset(bgr, 0, static_cast<std::size_t>(width) * height * 3);
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 1; y + 1 < height; ++y)
        kRowFunctions[static_cast<int>(layout)][y & 1](bayer + (y - 1) * w, bayer + y * w, bayer + (y + 1) * w, width,
                                                       bgr + y * w * 3);
}

void toGrey(std::uint8_t* bgr, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, bgr += 3) {
        // Black gives 16 and white 218 + 16 = 234, so no clamp is needed.
        const int g = ((kGreyRed * bgr[2] + kGreyGreen * bgr[1] + kGreyBlue * bgr[0]) >> 15) + kGreyOffset;
        bgr[0] = bgr[1] = bgr[2] = static_cast<std::uint8_t>(g);
    }
}

void applyGainTables(std::uint8_t* bgr, std::size_t pixels, const std::array<std::array<std::uint8_t, 256>, 3>& gain)
{
    for (std::size_t i = 0; i < pixels; ++i, bgr += 3) {
        bgr[0] = gain[2][bgr[0]];
        bgr[1] = gain[1][bgr[1]];
        bgr[2] = gain[0][bgr[2]];
    }
}

void applyToneTable(std::uint8_t* bgr, std::size_t pixels, const std::array<std::uint8_t, 256>& tone)
{
    for (std::size_t i = 0; i < 3 * pixels; ++i)
        bgr[i] = tone[bgr[i]];
}

void applyColourMatrix(std::uint8_t* bgr, std::size_t pixels, const std::array<std::array<std::uint8_t, 256>, 3>& gain,
                       int saturation)
{
    const int a = saturation;
    // Weights of a grey value at scale 128. At saturation 128 they are all 0 and the colour matrix
    // acts alone; at 0 they are 39, 78 and 10 and the three outputs come out equal.
    const int w[3] = {((128 - a) * 315) >> 10, ((128 - a) * 624) >> 10, ((128 - a) * 84) >> 10};
    // Working matrix = colour matrix x saturation matrix, scale 128 x 128, [input][output].
    int working[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += kColourMatrix[i][k] * (w[k] + (k == j ? a : 0));
            working[i][j] = sum;
        }
    }
    // Each input's gain and matrix entries folded into one table per input and output.
    // Saturations up to 255 keep every sum within 32 bits.
    std::array<std::array<std::array<int, 256>, 3>, 3> terms;  // [input][output][sample]
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int v = 0; v < 256; ++v)
                terms[i][j][v] = gain[i][v] * working[i][j];
    for (std::size_t p = 0; p < pixels; ++p, bgr += 3) {
        const std::uint8_t red = bgr[2], green = bgr[1], blue = bgr[0];
        for (int j = 0; j < 3; ++j) {
            const int sum = terms[0][j][red] + terms[1][j][green] + terms[2][j][blue];
            // The shift by 14 removes both scales of 128. With saturation 128 and gains of 64, a
            // grey of 100 gives red 100, green 99 and blue 99, as the matrix columns add up to
            // 128, 127 and 127.
            bgr[2 - j] = static_cast<std::uint8_t>(sum >= kMatrixSaturation ? 255 : sum < 0 ? 0 : sum >> 14);
        }
    }
}

void mirrorRows(std::uint8_t* bgr, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bgr + static_cast<std::size_t>(y) * width * 3;
        for (int l = 0, r = width - 1; l < r; ++l, --r)
            std::swap_ranges(row + 3 * l, row + 3 * l + 3, row + 3 * r);
    }
}

void reverseRows(std::uint8_t* bgr, int width, int height)
{
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bgr + top * row, bgr + top * row + row, bgr + bottom * row);
}

bool measureWhiteBalance(const std::uint8_t* bgr, int width, int height, int x, int y, int windowWidth,
                         int windowHeight, WhiteBalanceGains& gains)
{
    // The window is cut to the image. If nothing is left, the sums stay 0 and the function returns
    // false with `gains` untouched.
    const int x1 = std::min(width, x + windowWidth), y1 = std::min(height, y + windowHeight);
    std::uint64_t sums[3] = {};  // blue, green, red
    for (int row = std::max(0, y); row < y1; ++row) {
        const std::uint8_t* p = bgr + (static_cast<std::size_t>(row) * width + std::max(0, x)) * 3;
        for (int col = std::max(0, x); col < x1; ++col, p += 3) {
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
        }
    }
    // Red and blue are divided by 64 first, so the quotients below are gains where 64 means 1.
    // Sums of 32000 red, 64000 green and 64000 blue give 128, 64 and 64.
    const std::uint64_t r = sums[2] >> 6, b = sums[0] >> 6, g = sums[1];
    if (r == 0 || b == 0 || g == 0) return false;
    const std::uint64_t gr = g / r, gb = g / b;
    if (gr <= 255 && gb <= 255) {
        gains = {int(gr), 64, int(gb)};
    } else if (gr >= gb) {
        // When a gain passes 255, all three are scaled by 255 over the largest; 16320 is 64 times
        // 255. For gr 510 and gb 128 the result is 255, 32, 64.
        gains = {255, int((16320 / gr) & 0xFF), int((gb * 255 / gr) & 0xFF)};
    } else {
        gains = {int((gr * 255 / gb) & 0xFF), int((16320 / gb) & 0xFF), 255};
    }
    return true;
}

std::array<std::uint8_t, 256> toneTable(int gamma, int contrast)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int v = std::clamp(static_cast<int>(std::pow(i / 255.0, gamma / 100.0) * 255.0), 0, 255);
        // Contrast moves a value away from 128 in proportion to its distance: with contrast 64, e
        // is 32 for both v = 192 and v = 64, giving 224 and 32.
        const int e = (std::abs(128 - v) * contrast) / 128;
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >= 128 ? std::min(255, v + e) : std::max(0, v - e));
    }
    return table;
}

std::array<std::uint8_t, 256> gainTable(int gain)
{
    // A gain of 64 leaves samples as they are; 128 turns 100 into 200, and from sample 128 up the
    // product reaches 16384 and is held at 255.
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * gain >= 16384 ? 255 : (i * gain) >> 6);
    return table;
}

std::vector<DeadPixel> detectDeadPixels(const std::uint8_t* frame, int lineWidth, int cropHeight)
{
    const int firstRow = kDeadPixelBorderRows, endRow = cropHeight - kDeadPixelBorderRows - 1;
    const int firstColumn = kDeadPixelBorderColumns, endColumn = lineWidth - kDeadPixelBorderColumns - 1;
    std::array<int, 256> histogram{};
    for (int y = firstRow; y < endRow + 1; ++y)
        for (int x = firstColumn; x < endColumn + 1; ++x)
            ++histogram[frame[static_cast<std::size_t>(y) * lineWidth + x]];
    // Counts down from the brightest value until 50 samples are reached. With 30 samples at 255
    // and 25 at 200 the threshold is 200 and the 30 are reported. If 50 are never reached it stays
    // 255, which nothing exceeds, so the list is empty.
    int threshold = 255, sum = 0;
    for (int value = 255; value >= kDeadPixelLowestValue; --value) {
        sum += histogram[static_cast<std::size_t>(value)];
        if (sum >= kDeadPixelLimit) {
            threshold = value;
            break;
        }
    }
    std::vector<DeadPixel> pixels;
    for (int y = firstRow; y < endRow + 1 && pixels.size() < kDeadPixelLimit; ++y)
        for (int x = firstColumn; x < endColumn + 1 && pixels.size() < kDeadPixelLimit; ++x)
            if (frame[static_cast<std::size_t>(y) * lineWidth + x] > threshold)
                pixels.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    return pixels;
}

void correctDeadPixels(std::uint8_t* frame, int lineWidth, int rows, const std::vector<DeadPixel>& pixels)
{
    for (const DeadPixel& pixel : pixels) {
        // Entries whose row or neighbours would lie outside this frame are skipped, which matters
        // for a list taken at another size. The neighbours used are two columns away, where the
        // Bayer colour is the same.
        if (pixel.x <= 2 || pixel.x + 2 >= lineWidth || pixel.y >= rows) continue;
        std::uint8_t* p = frame + static_cast<std::size_t>(pixel.y) * lineWidth + pixel.x;
        *p = static_cast<std::uint8_t>((p[-2] + p[2]) >> 1);
    }
}

int meanBrightness(const std::uint8_t* bgr, int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    // Wide images are measured in the middle half of each direction, a quarter of the area, which
    // the scale of 4 makes up for: 1280 x 960 sums 640 x 480 pixels.
    const bool centre = width > 640;
    const int x0 = centre ? width / 4 : 0, x1 = centre ? 3 * width / 4 : width;
    const int y0 = centre ? height / 4 : 0, y1 = centre ? 3 * height / 4 : height;
    std::uint64_t sums[3] = {};
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = bgr + (static_cast<std::size_t>(y) * width + x0) * 3;
        for (int x = x0; x < x1; ++x, p += 3) {
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
        }
    }
    const std::uint64_t area = static_cast<std::uint64_t>(width) * height, scale = centre ? 4 : 1;
    const std::uint64_t meanBlue = sums[0] * scale / area, meanGreen = sums[1] * scale / area, meanRed = sums[2] * scale / area;
    // Unlike toGrey this adds no offset, so the result runs from 0 to 218.
    return static_cast<int>((kGreyRed * meanRed + kGreyGreen * meanGreen + kGreyBlue * meanBlue) >> 15);
}

}  // namespace tqvorere2010
