/*
 * Turns a picture of flat-coloured quadrants into the raw bytes of a chosen pixel format, and
 * turns such bytes back into 8-bit BGR. rawFormatOf maps a code to filter pattern, bit depth and
 * byte layout; renderRaw, demosaicToBgr and expectedBgr all start from it. Brightness is a
 * separate step: exposedScene bakes a sensor response into the colours and returns a new scene,
 * which can then be rendered. No state is kept between calls, but renderRaw, rawFrameBytes and
 * readSample8 each spell out the same byte layouts, so a layout change has to be made in all
 * three.
 */
#include <outside/usb3/Scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace outside::usb3 {

namespace {

// The filter over (x, y) of a Bayer pattern: 'R', 'G' or 'B'. The first row of a cell
// holds the pattern's first two letters.
char filterAt(int x, int y, Cfa cfa)
{
    // The rows follow the numeric values of Cfa from 1 up, so reordering either one swaps colours.
    // Mono has no row here, and callers deal with it first.
    static constexpr char kCells[4][4] = {{'G', 'R', 'B', 'G'}, {'R', 'G', 'G', 'B'}, {'G', 'B', 'R', 'G'}, {'B', 'G', 'G', 'R'}};
    return kCells[static_cast<int>(cfa) - 1][((y & 1) ? 2 : 0) + ((x & 1) ? 1 : 0)];
}

uint8_t channelOf(const Rgb& colour, int x, int y, Cfa cfa)
{
    // The weights add up to 256, so the shift by 8 keeps white at 255; pure red gives 255 * 77 >>
    // 8 = 76.
    if (cfa == Cfa::Mono)
        return static_cast<uint8_t>((colour.red * 77 + colour.green * 150 + colour.blue * 29) >> 8);
    const char filter = filterAt(x, y, cfa);
    return filter == 'R' ? colour.red : filter == 'G' ? colour.green : colour.blue;
}

// Quadrant borders at even positions.
int evenHalf(int size)
{
    // Clearing the lowest bit keeps every 2x2 Bayer cell inside one quadrant, so no cell mixes two
    // colours. A size of 10 gives 4, not 5, which leaves the right or bottom part the larger one.
    return (size / 2) & ~1;
}

void putWord(uint8_t* out, uint16_t value)
{
    // High byte first; readSample8 relies on this when it takes the byte at the even offset as the
    // top 8 bits.
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

}  // namespace

Rgb Scene::at(int x, int y, int width, int height) const
{
    // Quadrants are stored row by row: 0 and 1 on top, 2 and 3 below. The border position itself
    // belongs to the right or lower quadrant.
    const int column = x >= evenHalf(width) ? 1 : 0;
    const int row = y >= evenHalf(height) ? 1 : 0;
    return quadrants[row * 2 + column];
}

namespace {

constexpr double kFullScale = 255.0;
constexpr double kMidGrey = kFullScale / 2;
// Luminance weights of red, green and blue.
constexpr double kLuma[3] = {0.299, 0.587, 0.114};
// A white with a channel below this level says too little of that channel's light.
constexpr double kDarkestWhite = 1.0;
// The steepest gamma the processing applies either way, so that a gamma setting of 0 still
// leaves a picture.
constexpr double kSteepestGamma = 16.0;

double clipped(double level)
{
    return std::clamp(level, 0.0, kFullScale);
}

// A colour as the camera records it under a response, before rounding: red, green, blue.
std::array<double, 3> recorded(const Rgb& colour, const SensorResponse& response)
{
    const double light = response.exposure * response.analogGain;
    // Clipping comes before the colour steps, as on a full sensor: a channel that overflows here
    // stays at 255 and its true ratio to the others is lost to everything below.
    std::array<double, 3> levels = {clipped(colour.red * light * response.red),
                                    clipped(colour.green * light * response.green),
                                    clipped(colour.blue * light * response.blue)};
    // A neutral setting leaves the levels exactly as they are.
    if (response.saturation != 1.0) {
        // Luma is taken before the loop changes any level. Saturation moves each channel away from
        // it or towards it: levels 200, 100, 50 have luma 124.2, so a saturation of 0 makes all
        // three 124.2, while 2 takes red to 275.8, clipped to 255.
        const double luma = kLuma[0] * levels[0] + kLuma[1] * levels[1] + kLuma[2] * levels[2];
        for (double& level : levels)
            level = clipped(luma + (level - luma) * response.saturation);
    }
    if (response.gamma != 1.0) {
        // The levels are already within 0 to 255, so the power stays in range and needs no
        // clipping. An exponent above 1 darkens and one below 1 brightens; 0 and 255 stay where
        // they are.
        const double exponent = std::clamp(response.gamma, 1.0 / kSteepestGamma, kSteepestGamma);
        for (double& level : levels)
            level = kFullScale * std::pow(level / kFullScale, exponent);
    }
    // Contrast pivots on 127.5: a factor of 2 takes 100 to 72.5 and 200 to 272.5, clipped to 255,
    // while 0 makes everything mid-grey.
    if (response.contrast != 1.0)
        for (double& level : levels)
            level = clipped(kMidGrey + (level - kMidGrey) * response.contrast);
    return levels;
}

uint8_t rounded(double level)
{
    return static_cast<uint8_t>(std::clamp(std::lround(level), 0L, 255L));
}

}  // namespace

Scene exposedScene(const Scene& scene, const SensorResponse& response)
{
    // Works on a copy, so the caller's scene keeps its unexposed colours and can be exposed again
    // with another response without rounding errors adding up.
    Scene exposed = scene;
    for (Rgb& colour : exposed.quadrants) {
        const std::array<double, 3> levels = recorded(colour, response);
        colour = {rounded(levels[0]), rounded(levels[1]), rounded(levels[2])};
    }
    return exposed;
}

// Averages the unrounded levels of all channels, so a small change of exposure shows here even
// when the rounded colours of exposedScene stay the same. Each quadrant counts equally, whatever
// its area in pixels.
double meanLevel(const Scene& scene, const SensorResponse& response)
{
    double sum = 0;
    for (const Rgb& colour : scene.quadrants)
        for (double level : recorded(colour, response))
            sum += level;
    return sum / (3 * std::size(scene.quadrants));
}

// Looks for the brightest quadrant touched by the window that can serve as a white reference, and
// returns its levels scaled by light alone, without gains or clipping. The result is empty if the
// window misses the picture or no quadrant qualifies.
std::optional<std::array<double, 3>> whiteIn(const Scene& scene, const PictureWindow& window, int width, int height,
                                             double light)
{
    // In 64 bits, so that no window a driver record holds overflows.
    const int64_t left = std::max(window.x, 0), top = std::max(window.y, 0);
    // The right edge counts from the unclipped x, so a window at -10 with width 30 covers columns
    // 0 to 19. A negative width counts as 0 and ends in the empty case below.
    const int64_t right = std::min<int64_t>(int64_t{window.x} + std::max(window.width, 0), width);
    const int64_t bottom = std::min<int64_t>(int64_t{window.y} + std::max(window.height, 0), height);
    std::optional<std::array<double, 3>> white;
    if (left >= right || top >= bottom)
        return white;
    const int columnBorder = evenHalf(width), rowBorder = evenHalf(height);
    double brightest = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            // The window is known to be non-empty and right is exclusive, so comparing one edge
            // with the border is enough. With a border at 4, a window over columns 4 and 5 touches
            // the right half only.
            const bool inColumn = column == 0 ? left < columnBorder : right > columnBorder;
            const bool inRow = row == 0 ? top < rowBorder : bottom > rowBorder;
            if (!inColumn || !inRow)
                continue;
            const Rgb& colour = scene.quadrants[row * 2 + column];
            const std::array<double, 3> levels = {colour.red * light, colour.green * light, colour.blue * light};
            // A channel at full scale would be clipped in the picture, so its ratio to the others
            // could not be trusted; a quadrant with one is passed over, however bright.
            if (*std::max_element(levels.begin(), levels.end()) >= kFullScale ||
                *std::min_element(levels.begin(), levels.end()) < kDarkestWhite)
                continue;
            const double luma = kLuma[0] * levels[0] + kLuma[1] * levels[1] + kLuma[2] * levels[2];
            // Strictly greater, so of equally bright quadrants the first in row order wins. Any
            // quadrant that got this far has a luma of at least about 1 and beats the starting 0.
            if (luma > brightest) {
                brightest = luma;
                white = levels;
            }
        }
    return white;
}

RawFormat rawFormatOf(int code)
{
    using Layout = RawFormat::Layout;
    // This order matches the order of the patterns within each run of Bayer codes, so the offset
    // into a run picks the pattern: code 16 is 16 - 15 = 1, which is RG.
    static constexpr Cfa kBayers[4] = {Cfa::GR, Cfa::RG, Cfa::GB, Cfa::BG};
    RawFormat format;
    if (code == 3 || code == 0 || code == 1 || code == 2 || code == 4 || code == 26)
        return format;
    if (code >= 11 && code <= 14)
        return {kBayers[code - 11], 8, Layout::Byte};
    if (code == 5)
        return {Cfa::Mono, 10, Layout::Packed10Four};
    if (code >= 15 && code <= 18)
        return {kBayers[code - 15], 10, Layout::Packed10Four};
    if (code == 6 || code == 27)
        return {Cfa::Mono, 10, Layout::Packed10Two};
    // This run has only three codes, so it ends at GB; 26 has already returned the default format
    // above.
    if (code >= 23 && code <= 25)
        return {kBayers[code - 23], 10, Layout::Packed10Two};
    if (code == 7)
        return {Cfa::Mono, 12, Layout::Packed12LowLast};
    if (code >= 19 && code <= 22)
        return {kBayers[code - 19], 12, Layout::Packed12LowLast};
    if (code == 8)
        return {Cfa::Mono, 12, Layout::Packed12LowMiddle};
    if (code >= 28 && code <= 31)
        return {kBayers[code - 28], 12, Layout::Packed12LowMiddle};
    if (code == 9 || code == 10)
        return {Cfa::Mono, 16, Layout::Word};
    if (code >= 32 && code <= 35)
        return {kBayers[code - 32], 16, Layout::Word};
    if (code >= 70 && code <= 73)
        return {Cfa::Mono, 8, Layout::Blob};
    return format;
}

uint16_t sampleAt(const Scene& scene, const RawFormat& format, int x, int y, int width, int height)
{
    // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255 becomes
    // 65535, the full 16-bit range.
    const uint16_t full = static_cast<uint16_t>(channelOf(scene.at(x, y, width, height), x, y, format.cfa) * 257);
    // Samples are left-aligned: the mask keeps the top bits and clears the rest. For 0xABAB, 10
    // bits leave 0xAB80 and 12 bits leave 0xABA0. The top byte is thus the 8-bit channel value at
    // every depth, which readSample8 and expectedBgr build on.
    const uint16_t mask = static_cast<uint16_t>(0xFFFFu << (16 - format.bits));
    return full & mask;
}

size_t rawFrameBytes(const RawFormat& format, int width, int height, size_t blobBytes)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (format.layout) {
    case RawFormat::Layout::Byte:
        return pixels;
    case RawFormat::Layout::Packed10Four:
        // Four pixels share five bytes, and dividing first counts whole groups only: 640 x 480
        // pixels take 384000 bytes.
        return pixels / 4 * 5;
    case RawFormat::Layout::Packed10Two:
    case RawFormat::Layout::Packed12LowLast:
    case RawFormat::Layout::Packed12LowMiddle:
        return pixels / 2 * 3;
    case RawFormat::Layout::Word:
        return pixels * 2;
    case RawFormat::Layout::Blob:
        // A blob has no size that follows from its pixels, so the caller's figure is used as it
        // is.
        return blobBytes;
    }
    return pixels;
}

std::vector<uint8_t> renderRaw(const Scene& scene, int code, int width, int height, size_t blobBytes)
{
    const RawFormat format = rawFormatOf(code);
    std::vector<uint8_t> raw(rawFrameBytes(format, width, height, blobBytes), 0);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto sample = [&](size_t index) {
        return sampleAt(scene, format, static_cast<int>(index % static_cast<size_t>(width)),
                        static_cast<int>(index / static_cast<size_t>(width)), width, height);
    };
    using Layout = RawFormat::Layout;
    switch (format.layout) {
    case Layout::Byte:
        for (size_t i = 0; i < pixels; ++i)
            raw[i] = static_cast<uint8_t>(sample(i) >> 8);
        break;
    case Layout::Blob:
        // The buffer size comes from the caller, so the loop stops at whichever ends first, pixels
        // or bytes. Bytes past the last pixel keep the zeros the buffer was created with.
        for (size_t i = 0; i < pixels && i < raw.size(); ++i)
            raw[i] = static_cast<uint8_t>(sample(i) >> 8);
        break;
    case Layout::Word:
        for (size_t i = 0; i < pixels; ++i)
            putWord(&raw[i * 2], sample(i));
        break;
    case Layout::Packed10Four:
        for (size_t group = 0; group < pixels / 4; ++group) {
            uint8_t* out = &raw[group * 5];
            out[4] = 0;
            for (int i = 0; i < 4; ++i) {
                const uint16_t value = sample(group * 4 + static_cast<size_t>(i));
                out[i] = static_cast<uint8_t>(value >> 8);
                // The fifth byte collects the two low bits of each pixel, the first pixel in the
                // lowest bits. Four pixels of 0xAB80 have low bits 2 each and give 0xAA.
                out[4] |= static_cast<uint8_t>(((value >> 6) & 3) << (2 * i));
            }
        }
        break;
    case Layout::Packed10Two:
        for (size_t group = 0; group < pixels / 2; ++group) {
            const uint16_t first = sample(group * 2);
            const uint16_t second = sample(group * 2 + 1);
            uint8_t* out = &raw[group * 3];
            out[0] = static_cast<uint8_t>(first >> 8);
            // The middle byte holds the low bits of the first pixel in bits 0 and 1 and those of
            // the second in bits 4 and 5; the other bits stay 0.
            out[1] = static_cast<uint8_t>(((first >> 6) & 3) | (((second >> 6) & 3) << 4));
            out[2] = static_cast<uint8_t>(second >> 8);
        }
        break;
    case Layout::Packed12LowLast:
    case Layout::Packed12LowMiddle:
        for (size_t group = 0; group < pixels / 2; ++group) {
            const uint16_t first = sample(group * 2);
            const uint16_t second = sample(group * 2 + 1);
            // The first pixel's low four bits go in the lower half, the second's in the upper.
            // Samples 0x1210 and 0x3430 give 0x31, so the bytes are 12 34 31 with the low bits
            // last and 12 31 34 with them in the middle.
            const uint8_t low = static_cast<uint8_t>(((first >> 4) & 0x0F) | (second & 0xF0));
            uint8_t* out = &raw[group * 3];
            const bool lowLast = format.layout == Layout::Packed12LowLast;
            out[0] = static_cast<uint8_t>(first >> 8);
            out[1] = lowLast ? static_cast<uint8_t>(second >> 8) : low;
            out[2] = lowLast ? low : static_cast<uint8_t>(second >> 8);
        }
        break;
    }
    return raw;
}

// Returns only the top 8 bits of a sample, which every layout stores as one whole byte, so the
// shared low-bit bytes are skipped and no shifting is needed. Nothing is bounds-checked here: raw
// must reach the pixel asked for.
uint8_t readSample8(const uint8_t* raw, const RawFormat& format, int x, int y, int width)
{
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    using Layout = RawFormat::Layout;
    switch (format.layout) {
    case Layout::Byte:
    case Layout::Blob:
        return raw[index];
    case Layout::Word:
        return raw[index * 2];
    case Layout::Packed10Four:
        // Skips five bytes per full group of four, then steps within the group: pixel 6 is at 1 *
        // 5 + 2 = 7.
        return raw[index / 4 * 5 + index % 4];
    case Layout::Packed10Two:
        return raw[index / 2 * 3 + (index % 2) * 2];
    case Layout::Packed12LowLast:
        return raw[index / 2 * 3 + index % 2];
    case Layout::Packed12LowMiddle:
        // The second pixel of a pair lies two bytes on, past the low bits: pixel 5 is at 2 * 3 + 2
        // = 8, where the low-last layout has it at 7.
        return raw[index / 2 * 3 + (index % 2) * 2];
    }
    return 0;
}

bool demosaicToBgr(const uint8_t* raw, size_t rawBytes, int code, int width, int height, uint8_t* bgr)
{
    const RawFormat format = rawFormatOf(code);
    // A blob needs 0 bytes by this size check and would pass it, so the layout is tested as well.
    // On false, bgr has not been touched.
    if (width < 2 || height < 2 || !raw || rawBytes < rawFrameBytes(format, width, height, 0) ||
        format.layout == RawFormat::Layout::Blob)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Rows are written bottom-up: the first raw row lands in the last row of bgr. The rows
        // have no padding, so bgr must hold width * height * 3 bytes.
        uint8_t* out = bgr + static_cast<size_t>(height - 1 - y) * rowBytes;
        // Rounding down to even finds the 2x2 cell the pixel lies in. All pixels of a cell get the
        // same colour, with no blending from neighbouring cells, which keeps the quadrant edges
        // sharp.
        const int top = y & ~1;
        for (int x = 0; x < width; ++x, out += 3) {
            const int left = x & ~1;
            if (format.cfa == Cfa::Mono) {
                const uint8_t grey = readSample8(raw, format, x, y, width);
                out[0] = out[1] = out[2] = grey;
                continue;
            }
            int red = 0, blue = 0, green = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(left + dx, width - 1);
                    const int sy = std::min(top + dy, height - 1);
                    const uint8_t value = readSample8(raw, format, sx, sy, width);
                    switch (filterAt(sx, sy, format.cfa)) {
                    case 'R':
                        red = value;
                        break;
                    case 'G':
                        green += value;
                        break;
                    default:
                        blue = value;
                        break;
                    }
                }
            }
            out[0] = static_cast<uint8_t>(blue);
            // A full cell has two green filters, whose values were added up as an int, so 200 and
            // 201 give 401 / 2 = 200 without overflowing a byte.
            out[1] = static_cast<uint8_t>(green / 2);
            out[2] = static_cast<uint8_t>(red);
        }
    }
    return true;
}

// Builds the picture directly from the scene, without packing or demosaicing, in the same
// bottom-up BGR order as demosaicToBgr, so the two can be compared byte by byte.
std::vector<uint8_t> expectedBgr(const Scene& scene, int code, int width, int height)
{
    const RawFormat format = rawFormatOf(code);
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = &bgr[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 3];
        for (int x = 0; x < width; ++x, out += 3) {
            const Rgb colour = scene.at(x, y, width, height);
            if (format.cfa == Cfa::Mono) {
                // Mono goes through sampleAt to get the same weighted grey as renderRaw; the Bayer
                // case can take the scene colour as it is, because a cell within one quadrant
                // yields exactly that colour.
                out[0] = out[1] = out[2] = static_cast<uint8_t>(sampleAt(scene, format, x, y, width, height) >> 8);
            } else {
                out[0] = colour.blue;
                out[1] = colour.green;
                out[2] = colour.red;
            }
        }
    }
    return bgr;
}

}  // namespace outside::usb3
