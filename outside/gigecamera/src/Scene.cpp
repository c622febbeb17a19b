/*
 * Samples a fixed test scene the way a sensor readout would, one byte per delivered pixel.
 * sceneColour defines the picture at a point; sceneImage yields the same colours in bulk, without
 * the frame counter. renderRawRows copies from that image where it can and falls back to
 * sceneColour on counter rows and beyond the sensor's edge, then applies filter and gain. A caller
 * that only needs a new frame number can ask counterRows for the affected rows and redraw just
 * those into the same buffer.
 */
#include <outside/gige/Scene.h>

#include <algorithm>
#include <cmath>

namespace outside::gige {

namespace {

constexpr double kCounterTop = 0.01;
constexpr double kCounterBottom = 0.05;
constexpr double kCounterLeft = 0.01;
constexpr double kCounterBlock = 0.03;

// Adding 0.5 before the cast rounds to the nearest level: 99.6 becomes 100. Too bright a value
// saturates at 255 instead of wrapping round.
uint8_t clampByte(double value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// Which of red (0), green (1), blue (2) the filter puts at (x, y).
int filterColour(ColourFilter filter, int x, int y)
{
    // Indexed by filter, then row parity, then column parity, so the order must match the
    // ColourFilter enum. Mono has no entry; renderRawRows deals with it before it asks for a
    // channel.
    static const int layouts[4][2][2] = {
        {{0, 1}, {1, 2}},  // RGGB
        {{1, 0}, {2, 1}},  // GRBG
        {{1, 2}, {0, 1}},  // GBRG
        {{2, 1}, {1, 0}},  // BGGR
    };
    return layouts[static_cast<int>(filter)][y & 1][x & 1];
}

}  // namespace

// sendFrame reuses its rendered picture while this holds, so a field that changes the picture must
// be compared here too, or old pixels would go out.
bool RawLayout::operator==(const RawLayout& o) const
{
    return sensorWidth == o.sensorWidth && sensorHeight == o.sensorHeight && x0 == o.x0 && y0 == o.y0 &&
           width == o.width && height == o.height && binX == o.binX && binY == o.binY && flipRows == o.flipRows &&
           flipColumns == o.flipColumns && filter == o.filter && filterFollowsSensor == o.filterFollowsSensor &&
           std::equal(std::begin(gain), std::end(gain), std::begin(o.gain));
}

const std::vector<ColourPatch>& scenePatches()
{
    // The patches must not overlap: sceneColour takes the first match while sceneImage lets the
    // last one win, and the two have to agree.
    static const std::vector<ColourPatch> patches = {
        {"red", 0.20, 0.25, 0.35, 0.45, {200, 40, 40}},      {"green", 0.425, 0.25, 0.575, 0.45, {40, 200, 40}},
        {"blue", 0.65, 0.25, 0.80, 0.45, {40, 40, 200}},     {"yellow", 0.20, 0.55, 0.35, 0.75, {200, 200, 40}},
        {"cyan", 0.425, 0.55, 0.575, 0.75, {40, 200, 200}},  {"magenta", 0.65, 0.55, 0.80, 0.75, {200, 40, 200}},
    };
    return patches;
}

Rgb sceneColour(double u, double v, int frameNumber, bool frameCounter)
{
    if (frameCounter && v >= kCounterTop && v < kCounterBottom && u >= kCounterLeft) {
        // The lowest bit is the leftmost block: u = 0.08 gives 0.07 / 0.03, so bit 2. Frame 5
        // (binary 101) shows blocks 0 and 2 white. From the ninth block on the gradient shows
        // again.
        const int bit = static_cast<int>((u - kCounterLeft) / kCounterBlock);
        if (bit < 8) {
            const uint8_t level = ((frameNumber >> bit) & 1) != 0 ? 240 : 16;
            return {level, level, level};
        }
    }
    for (const ColourPatch& patch : scenePatches())
        if (u >= patch.left && u < patch.right && v >= patch.top && v < patch.bottom)
            return patch.colour;
    const uint8_t grey = clampByte(30.0 + 140.0 * u);
    return {grey, grey, grey};
}

std::vector<Rgb> sceneImage(int sensorWidth, int sensorHeight)
{
    // Row by row: the gradient, then the patches that cross the row (sceneColour's result,
    // computed in spans).
    std::vector<Rgb> gradient(static_cast<size_t>(sensorWidth));
    // v = 0 lies above the patches, so this yields the bare gradient.
    for (int x = 0; x < sensorWidth; ++x)
        gradient[size_t(x)] = sceneColour(double(x) / sensorWidth, 0.0, 0, false);
    std::vector<Rgb> image(size_t(sensorWidth) * sensorHeight);
    for (int y = 0; y < sensorHeight; ++y) {
        Rgb* row = image.data() + size_t(y) * sensorWidth;
        std::copy(gradient.begin(), gradient.end(), row);
        const double v = double(y) / sensorHeight;
        for (const ColourPatch& patch : scenePatches()) {
            if (v < patch.top || v >= patch.bottom)
                continue;
            // The first column is rounded down and may lie just left of the patch, hence the
            // second test: 0.20 of 752 starts at 150, but 151 is the first one painted.
            for (int x = int(patch.left * sensorWidth); x < sensorWidth && double(x) / sensorWidth < patch.right; ++x)
                if (double(x) / sensorWidth >= patch.left)
                    row[x] = patch.colour;
        }
    }
    return image;
}

void renderRawRows(const RawLayout& layout, int frameNumber, bool frameCounter, int rowBegin, int rowEnd,
                   std::vector<uint8_t>& raw, const std::vector<Rgb>* scene)
{
    const int w = layout.width;
    const int h = layout.height;
    // When the size is unchanged the old bytes stay, which is what makes redrawing only a few rows
    // possible.
    raw.resize(size_t(w) * size_t(h));
    for (int r = std::max(rowBegin, 0); r < std::min(rowEnd, h); ++r) {
        const int y = layout.flipRows ? h - 1 - r : r;
        const int sensorY = layout.y0 + y * layout.binY;
        const double v = double(sensorY) / layout.sensorHeight;
        const bool counterRow = frameCounter && v >= kCounterTop && v < kCounterBottom;
        // The image holds no counter and ends at the sensor's edge, so the other rows are computed
        // point by point.
        const bool fromImage = scene != nullptr && !counterRow && sensorY < layout.sensorHeight;
        uint8_t* out = raw.data() + size_t(r) * w;
        for (int c = 0; c < w; ++c) {
            const int x = layout.flipColumns ? w - 1 - c : c;
            const int sensorX = layout.x0 + x * layout.binX;
            const Rgb colour = fromImage && sensorX < layout.sensorWidth
                                   ? (*scene)[size_t(sensorY) * layout.sensorWidth + sensorX]
                                   : sceneColour(double(sensorX) / layout.sensorWidth, v, frameNumber, frameCounter);
            if (layout.filter == ColourFilter::Mono) {
                const double luma = 0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b;
                out[c] = clampByte(luma * layout.gain[1]);
                continue;
            }
            // (x, y) is the position before mirroring, (c, r) the one after. With RGGB, mirrored
            // columns and an even width, delivered pixel 0 is green in the first case and red in
            // the second.
            const int channel = layout.filterFollowsSensor ? filterColour(layout.filter, x, y)
                                                           : filterColour(layout.filter, c, r);
            const uint8_t values[3] = {colour.r, colour.g, colour.b};
            out[c] = clampByte(values[channel] * layout.gain[channel]);
        }
    }
}

std::vector<uint8_t> renderRaw(const RawLayout& layout, int frameNumber, bool frameCounter,
                               const std::vector<Rgb>* scene)
{
    std::vector<uint8_t> raw;
    renderRawRows(layout, frameNumber, frameCounter, 0, layout.height, raw, scene);
    return raw;
}

void counterRows(const RawLayout& layout, int& rowBegin, int& rowEnd)
{
    const auto rowOf = [&](double v) {
        const int y = static_cast<int>(std::floor((v * layout.sensorHeight - layout.y0) / layout.binY));
        return layout.flipRows ? layout.height - 1 - y : y;
    };
    // One row of margin covers the rounding. For 480 unbinned rows the edges fall on rows 4 and
    // 24, giving the range 3 to 26, end excluded. Mirrored rows swap the two ends, hence min and
    // max.
    const int a = rowOf(kCounterTop) - 1;
    const int b = rowOf(kCounterBottom) + 1;
    rowBegin = std::clamp(std::min(a, b), 0, layout.height);
    rowEnd = std::clamp(std::max(a, b) + 1, 0, layout.height);
}

}  // namespace outside::gige
