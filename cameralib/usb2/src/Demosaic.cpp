/*
 * Rebuilds a BGR image from an 8-bit Bayer frame by one of three methods. The bilinear one
 * averages direct neighbours in a single pass. The other two first estimate green for the whole
 * frame, then derive red and blue from how they differ from green, so the green plane must be
 * complete before the second pass starts. The caller owns that plane, which lets its memory be
 * reused between frames.
 */
#include "Demosaic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tqvorere {

namespace {

// Green sites come in two kinds because their neighbours differ: on a red row, red lies left and
// right and blue above and below; on a blue row it is the other way round.
enum class Site { GreenOnRedRow, Red, Blue, GreenOnBlueRow };

Site siteAt(int row, int column)
{
    // Even rows run green, red and odd rows blue, green, so (0, 1) is red and (1, 0) is blue.
    if ((row & 1) == 0)
        return (column & 1) == 0 ? Site::GreenOnRedRow : Site::Red;
    return (column & 1) == 0 ? Site::Blue : Site::GreenOnBlueRow;
}

int clampByte(int v) { return std::clamp(v, 0, 255); }

// A view of the raw frame that doesn't own it; the samples must outlive the object. Reads outside
// the frame repeat the edge sample, which can be of another colour than the position asked for.
// Width and height must be at least 1, or the clamp has no valid range.
class Mosaic {
public:
    Mosaic(const uint8_t* raw, int width, int height) : raw(raw), width(width), height(height) {}
    int at(int row, int column) const
    {
        row = std::clamp(row, 0, height - 1);
        column = std::clamp(column, 0, width - 1);
        return raw[row * width + column];
    }

private:
    const uint8_t* raw;
    int width;
    int height;
};

void put(uint8_t* bgr, int width, int row, int column, int blue, int green, int red)
{
    // Values must already lie in 0 to 255, since the casts below would wrap anything else.
    uint8_t* p = bgr + (static_cast<size_t>(row) * width + column) * 3;
    p[0] = static_cast<uint8_t>(blue);
    p[1] = static_cast<uint8_t>(green);
    p[2] = static_cast<uint8_t>(red);
}

void bilinear(const uint8_t* raw, uint8_t* bgr, int width, int height)
{
    // The loops leave out a border one pixel wide, which stays black.
    std::memset(bgr, 0, static_cast<size_t>(width) * height * 3);
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* up = raw + (y - 1) * width;
        const uint8_t* mid = raw + y * width;
        const uint8_t* down = raw + (y + 1) * width;
        for (int x = 1; x < width - 1; ++x) {
            const int m = mid[x], n = up[x], s = down[x], w = mid[x - 1], e = mid[x + 1];
            // The diagonal neighbour of a green site is green too, so the green cases average it
            // with the site's own sample.
            const int ne = up[x + 1];
            const int diagonal = (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]) >> 2;
            const int cross = (n + s + w + e) >> 2;
            switch (siteAt(y, x)) {
            case Site::GreenOnRedRow: put(bgr, width, y, x, (n + s) >> 1, (m + ne) >> 1, (w + e) >> 1); break;
            case Site::Red: put(bgr, width, y, x, diagonal, cross, m); break;
            case Site::Blue: put(bgr, width, y, x, m, cross, diagonal); break;
            case Site::GreenOnBlueRow: put(bgr, width, y, x, (w + e) >> 1, (m + ne) >> 1, (n + s) >> 1); break;
            }
        }
    }
}

// Green estimate of the adaptive method at every position (edges read clamped samples).
void adaptiveGreen(const Mosaic& mosaic, int width, int height, std::vector<int16_t>& green)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int m = mosaic.at(y, x);
            const Site site = siteAt(y, x);
            if (site == Site::GreenOnRedRow || site == Site::GreenOnBlueRow) {
                green[y * width + x] = static_cast<int16_t>(m);
                continue;
            }
            const int n = mosaic.at(y - 1, x), s = mosaic.at(y + 1, x);
            const int w = mosaic.at(y, x - 1), e = mosaic.at(y, x + 1);
            const int n2 = mosaic.at(y - 2, x), s2 = mosaic.at(y + 2, x);
            const int w2 = mosaic.at(y, x - 2), e2 = mosaic.at(y, x + 2);
            // Each direction adds the bend in the site's own colour to the step between its green
            // neighbours. The smaller sum marks the direction without an edge, and green is taken
            // along it.
            const int dh = std::abs(2 * m - w2 - e2) + std::abs(w - e);
            const int dv = std::abs(2 * m - n2 - s2) + std::abs(n - s);
            int g;
            // The average is corrected by a quarter of the bend: with w = e = 100, m = 120 and w2
            // = e2 = 110, green becomes 100 + 5 = 105. A tie uses all four sides.
            if (dh < dv)
                g = ((w + e) >> 1) + ((2 * m - w2 - e2) >> 2);
            else if (dv < dh)
                g = ((n + s) >> 1) + ((2 * m - n2 - s2) >> 2);
            else
                g = ((n + s + w + e) >> 2) + ((4 * m - n2 - s2 - w2 - e2) >> 3);
            // The correction can push the estimate out of the byte range, so it is clamped before
            // it is stored.
            green[y * width + x] = static_cast<int16_t>(clampByte(g));
        }
    }
}

void adaptive(const uint8_t* raw, uint8_t* bgr, int width, int height, std::vector<int16_t>& green)
{
    const Mosaic mosaic(raw, width, height);
    adaptiveGreen(mosaic, width, height, green);
    std::memset(bgr, 0, static_cast<size_t>(width) * height * 3);
    auto G = [&](int row, int column) { return static_cast<int>(green[row * width + column]); };
    // Colour at a green site from two neighbours of that colour.
    auto pair = [&](int y, int x, int dy, int dx) {
        const int a = mosaic.at(y - dy, x - dx), b = mosaic.at(y + dy, x + dx);
        // Half of the amount by which green here exceeds the neighbours' mean green is added.
        // Neighbours 50 and 70, green 100 here and 90 at both of them give 60 + 5 = 65.
        return clampByte(((a + b) >> 1) + ((2 * mosaic.at(y, x) - G(y - dy, x - dx) - G(y + dy, x + dx)) >> 2));
    };
    // Opposite colour at a red or blue site from the diagonals.
    auto diagonal = [&](int y, int x) {
        const int g = G(y, x);
        const int ne = mosaic.at(y - 1, x + 1), sw = mosaic.at(y + 1, x - 1);
        const int nw = mosaic.at(y - 1, x - 1), se = mosaic.at(y + 1, x + 1);
        const int gne = G(y - 1, x + 1), gsw = G(y + 1, x - 1), gnw = G(y - 1, x - 1), gse = G(y + 1, x + 1);
        // Compares the two diagonals as adaptiveGreen compares rows and columns, with the green
        // plane supplying the bend. The calmer diagonal wins, and equal sums use all four corners.
        const int d1 = std::abs(2 * g - gne - gsw) + std::abs(ne - sw);
        const int d2 = std::abs(2 * g - gnw - gse) + std::abs(nw - se);
        int v;
        if (d1 < d2)
            v = ((ne + sw) >> 1) + ((2 * g - gne - gsw) >> 1);
        else if (d2 < d1)
            v = ((nw + se) >> 1) + ((2 * g - gnw - gse) >> 1);
        else
            v = ((ne + sw + nw + se) >> 2) + ((4 * g - gne - gsw - gnw - gse) >> 2);
        return clampByte(v);
    };
    // G reads the plane without clamping and reaches one step out, so the loop must stay off the
    // edge. The two outer rows and columns on each side remain black.
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            const int m = mosaic.at(y, x);
            switch (siteAt(y, x)) {
            case Site::GreenOnRedRow: put(bgr, width, y, x, pair(y, x, 1, 0), m, pair(y, x, 0, 1)); break;
            case Site::GreenOnBlueRow: put(bgr, width, y, x, pair(y, x, 0, 1), m, pair(y, x, 1, 0)); break;
            case Site::Red: put(bgr, width, y, x, diagonal(y, x), G(y, x), m); break;
            case Site::Blue: put(bgr, width, y, x, m, G(y, x), diagonal(y, x)); break;
            }
        }
    }
}

// Nearest raw sample of the wanted site colours around (y, x), the position itself first.
int nearestOfColour(const Mosaic& mosaic, int y, int x, bool (*wanted)(Site), int width, int height)
{
    // The order decides between candidates at equal distance: left and right come before up and
    // down, and the diagonals come last.
    static const int offsets[9][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& o : offsets) {
        const int row = y + o[0], column = x + o[1];
        if (row < 0 || row >= height || column < 0 || column >= width)
            continue;
        if (wanted(siteAt(row, column)))
            return mosaic.at(row, column);
    }
    // Not reached in a frame of at least 2 by 2, because every position then has a neighbouring
    // block holding all the colours.
    return 0;
}

bool isRed(Site s) { return s == Site::Red; }
bool isBlue(Site s) { return s == Site::Blue; }
bool isGreen(Site s) { return s == Site::GreenOnRedRow || s == Site::GreenOnBlueRow; }

void edgeDirectedGreen(const Mosaic& mosaic, int width, int height, std::vector<int16_t>& green)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int g;
            // Edge positions lack a neighbour on at least one side, so they copy a nearby green
            // sample.
            if (y == 0 || x == 0 || y == height - 1 || x == width - 1) {
                g = nearestOfColour(mosaic, y, x, isGreen, width, height);
            } else if (isGreen(siteAt(y, x))) {
                g = mosaic.at(y, x);
            } else {
                const int n = mosaic.at(y - 1, x), s = mosaic.at(y + 1, x);
                const int w = mosaic.at(y, x - 1), e = mosaic.at(y, x + 1);
                const int dv = std::abs(n - s), dh = std::abs(w - e);
                // Averages across the smaller step: n = 100, s = 104, w = 60, e = 140 give 102
                // from the column. Plain averages stay within a byte, so no clamp is needed.
                g = dv < dh ? (n + s) >> 1 : dh < dv ? (w + e) >> 1 : (n + s + w + e) >> 2;
            }
            green[y * width + x] = static_cast<int16_t>(g);
        }
    }
}

void edgeDirected(const uint8_t* raw, uint8_t* bgr, int width, int height, std::vector<int16_t>& green)
{
    const Mosaic mosaic(raw, width, height);
    edgeDirectedGreen(mosaic, width, height, green);
    auto G = [&](int row, int column) { return static_cast<int>(green[row * width + column]); };
    auto along = [&](int y, int x, int dy, int dx) {
        const int a = mosaic.at(y - dy, x - dx), b = mosaic.at(y + dy, x + dx);
        // Adds the whole difference in green: the numbers that make 65 in the adaptive method's
        // `pair` make 60 + 100 - 90 = 70 here.
        return clampByte(((a + b) >> 1) + G(y, x) - ((G(y - dy, x - dx) + G(y + dy, x + dx)) >> 1));
    };
    auto diagonal = [&](int y, int x) {
        // All four corners count equally here; no diagonal is preferred.
        const int sum = mosaic.at(y - 1, x - 1) + mosaic.at(y - 1, x + 1) + mosaic.at(y + 1, x - 1) + mosaic.at(y + 1, x + 1);
        const int greens = G(y - 1, x - 1) + G(y - 1, x + 1) + G(y + 1, x - 1) + G(y + 1, x + 1);
        return clampByte((sum >> 2) + G(y, x) - (greens >> 2));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Border pixels take the nearest red and blue samples, so every pixel is written and
            // the buffer needs no clearing first.
            if (y == 0 || x == 0 || y == height - 1 || x == width - 1) {
                put(bgr, width, y, x, nearestOfColour(mosaic, y, x, isBlue, width, height), G(y, x),
                    nearestOfColour(mosaic, y, x, isRed, width, height));
                continue;
            }
            const int m = mosaic.at(y, x);
            switch (siteAt(y, x)) {
            case Site::GreenOnRedRow: put(bgr, width, y, x, along(y, x, 1, 0), m, along(y, x, 0, 1)); break;
            case Site::GreenOnBlueRow: put(bgr, width, y, x, along(y, x, 0, 1), m, along(y, x, 1, 0)); break;
            case Site::Red: put(bgr, width, y, x, diagonal(y, x), G(y, x), m); break;
            case Site::Blue: put(bgr, width, y, x, m, G(y, x), diagonal(y, x)); break;
            }
        }
    }
}

}  // namespace

DemosaicMethod demosaicMethodFromByte(uint8_t method)
{
    switch (method) {
    case 1: return DemosaicMethod::Adaptive;
    case 2: return DemosaicMethod::EdgeDirected;
    // An unknown byte falls back to bilinear, so a bad setting still gives a picture.
    default: return DemosaicMethod::Bilinear;
    }
}

void demosaic(DemosaicMethod method, const uint8_t* raw, uint8_t* bgr, int width, int height,
              std::vector<int16_t>& greenPlane)
{
    // The methods need a neighbour on both sides of a pixel. Smaller frames come out black, and a
    // negative size counts as 0, so nothing is written.
    if (width < 3 || height < 3) {
        std::memset(bgr, 0, static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 3);
        return;
    }
    // The old contents don't matter, because both methods that use the plane fill every position
    // before reading it.
    greenPlane.resize(static_cast<size_t>(width) * height);
    switch (method) {
    case DemosaicMethod::Bilinear: bilinear(raw, bgr, width, height); break;
    case DemosaicMethod::Adaptive: adaptive(raw, bgr, width, height, greenPlane); break;
    case DemosaicMethod::EdgeDirected: edgeDirected(raw, bgr, width, height, greenPlane); break;
    }
}

}  // namespace tqvorere
