/*
 * Judges a processed image against the raw mosaic it was made from, by sampling a coarse grid. At
 * each grid point compareWithRaw averages the raw sites per colour, skips the point when a wide
 * and a narrow average disagree, and sorts the rest into grey or coloured before judging the image
 * there. Points that are neither go uncounted, so a caller needs the two counts as well as the
 * mismatches to know that anything was compared.
 */
#include "SceneCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tqvorere::testing {

Colour rawColour(const std::vector<uint8_t>& raw, int width, int height, int x, int y, int half)
{
    double sum[3] = {0, 0, 0};
    int count[3] = {0, 0, 0};
    // The window includes both ends, 13 by 13 sites for a half of 6, and is cut at the frame's
    // borders. Columns 0 to 3 never enter the means.
    for (int row = std::max(y - half, 0); row <= std::min(y + half, height - 1); ++row) {
        for (int column = std::max(x - half, 4); column <= std::min(x + half, width - 1); ++column) {
            // Row 2, column 5 is red (0) and row 3, column 4 is blue (2); both kinds of green site
            // share channel 1.
            const int channel = (row % 2 == 0) ? (column % 2 == 0 ? 1 : 0) : (column % 2 == 0 ? 2 : 1);
            sum[channel] += raw[static_cast<size_t>(row) * width + column];
            ++count[channel];
        }
    }
    // A channel without a site in the window comes out as 0 instead of dividing by zero.
    return {sum[0] / std::max(count[0], 1), sum[1] / std::max(count[1], 1), sum[2] / std::max(count[2], 1)};
}

Colour imageColour(const uint8_t* bgr, int width, int height, size_t stride, bool bottomUp, int x, int y, int half)
{
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int row = std::max(y - half, 0); row <= std::min(y + half, height - 1); ++row) {
        // In a bottom-up image of 480 rows, row 0 is stored as row 479.
        const int stored = bottomUp ? height - 1 - row : row;
        for (int column = std::max(x - half, 0); column <= std::min(x + half, width - 1); ++column) {
            const uint8_t* p = bgr + stored * stride + static_cast<size_t>(column) * 3;
            sum[0] += p[2];
            sum[1] += p[1];
            sum[2] += p[0];
            ++count;
        }
    }
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

namespace {

// 0 red, 1 green, 2 blue when one channel leads the others by `margin`, else -1.
int dominant(const Colour& c, double margin)
{
    const double v[3] = {c.red, c.green, c.blue};
    // The lead must be strict over both others: with margin 60, (150, 80, 70) gives 0, but (140,
    // 80, 70) gives -1.
    for (int i = 0; i < 3; ++i)
        if (v[i] > v[(i + 1) % 3] + margin && v[i] > v[(i + 2) % 3] + margin)
            return i;
    return -1;
}

bool isNeutral(const Colour& c, double spread)
{
    const double high = std::max({c.red, c.green, c.blue}), low = std::min({c.red, c.green, c.blue});
    return high - low <= spread;
}

std::string describe(int x, int y, const Colour& raw, const Colour& image)
{
    std::ostringstream text;
    text << "at " << x << "," << y << " raw (" << raw.red << "," << raw.green << "," << raw.blue << ") image ("
         << image.red << "," << image.green << "," << image.blue << ")";
    return text.str();
}

}  // namespace

SceneReport compareWithRaw(const std::vector<uint8_t>& raw, const uint8_t* bgr, int width, int height, size_t stride,
                           bool bottomUp, int greyTolerance)
{
    SceneReport report;
    for (int gy = 1; gy < 8; ++gy) {
        for (int gx = 1; gx < 12; ++gx) {
            // For 640 by 480 this gives x from 53 to 586 and y from 60 to 420, clear of the
            // borders.
            const int x = gx * width / 12, y = gy * height / 8;
            const Colour r = rawColour(raw, width, height, x, y);
            const Colour centre = rawColour(raw, width, height, x, y, 2);
            if (std::fabs(r.red - centre.red) > 3 || std::fabs(r.green - centre.green) > 3
                || std::fabs(r.blue - centre.blue) > 3)
                continue;  // an edge of the scene
            const Colour i = imageColour(bgr, width, height, stride, bottomUp, x, y);
            if (isNeutral(r, 3) && r.green > 20 && r.green < 240) {
                ++report.neutralPoints;
                // Each channel is held to the raw green, so a tint fails too: raw 100 with
                // tolerance 5 accepts 87 to 97.
                const double expected = r.green - 8;
                if (std::fabs(i.red - expected) > greyTolerance || std::fabs(i.green - expected) > greyTolerance
                    || std::fabs(i.blue - expected) > greyTolerance)
                    report.mismatches.push_back("grey " + describe(x, y, r, i));
            } else if (const int d = dominant(r, 60); d >= 0) {
                // The image needs a lead of only 30 where the raw had 60, so processing may weaken
                // a colour but not change which channel leads.
                ++report.colouredPoints;
                if (dominant(i, 30) != d)
                    report.mismatches.push_back("colour " + describe(x, y, r, i));
            }
        }
    }
    return report;
}

}  // namespace tqvorere::testing
