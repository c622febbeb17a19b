#pragma once

// The image steps of the capture thread written out plainly from their definitions, one
// pixel at a time, as references for the library's own.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gigetest {

inline std::vector<uint8_t> referenceContrastTable(float brightness, float contrast)
{
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) {
        const int v = int(float(i - 127) * (contrast + 1.0F) + 127.0F);
        int out = int(float(v) * (brightness + 1.0F) + 0.5F);
        table[size_t(i)] = uint8_t(out < 0 ? 0 : out > 255 ? 255 : out);
    }
    return table;
}

inline std::vector<uint8_t> referenceGammaTable()
{
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(std::trunc(std::pow((i + 0.5) / 256.0, 0.51124746) * 256.0 - 0.5));
    return table;
}

// Colour 'R', 'G' or 'B' of input pixel (x, y) for a phase named by rows 0 and 1.
inline char phaseColour(const std::string& phase, int x, int y)
{
    return phase[size_t(2 * (y & 1) + (x & 1))];
}

// Bilinear demosaicing into blue, green, red, upside down, borders repeated.
inline std::vector<uint8_t> referenceDemosaic(const std::vector<uint8_t>& in, int w, int h, const std::string& phase)
{
    std::vector<uint8_t> out(size_t(w) * h * 3);
    const auto at = [&](int x, int y) { return int(in[size_t(y) * w + x]); };
    for (int k = 0; k <= h - 3; ++k) {
        const int y = h - 2 - k;
        for (int j = 0; j <= w - 3; ++j) {
            const int x = j + 1;
            int value[3] = {};  // R, G, B
            const char own = phaseColour(phase, x, y);
            const char rowOther = phaseColour(phase, x + 1, y);  // colour of the row neighbours
            for (char colour : {'R', 'G', 'B'}) {
                int v = 0;
                if (colour == own)
                    v = at(x, y);
                else if (colour == 'G')
                    v = (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 4;
                else if (own != 'G')
                    v = (at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)) / 4;
                else if (colour == rowOther)
                    v = (at(x - 1, y) + at(x + 1, y)) / 2;
                else
                    v = (at(x, y - 1) + at(x, y + 1)) / 2;
                value[colour == 'R' ? 0 : colour == 'G' ? 1 : 2] = v;
            }
            uint8_t* pixel = &out[(size_t(k) * w + j) * 3];
            pixel[0] = uint8_t(value[2]);
            pixel[1] = uint8_t(value[1]);
            pixel[2] = uint8_t(value[0]);
        }
        for (int j = w - 2; j < w; ++j)
            for (int c = 0; c < 3; ++c)
                out[(size_t(k) * w + j) * 3 + c] = out[(size_t(k) * w + w - 3) * 3 + c];
    }
    for (int k = h - 2; k < h; ++k)
        for (size_t i = 0; i < size_t(w) * 3; ++i)
            out[size_t(k) * w * 3 + i] = out[size_t(h - 3) * w * 3 + i];
    return out;
}

inline std::vector<uint8_t> referenceGreyToThree(const std::vector<uint8_t>& in, int w, int h)
{
    std::vector<uint8_t> out(size_t(w) * h * 3);
    for (int k = 0; k < h; ++k)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[(size_t(k) * w + x) * 3 + c] = in[size_t(h - 1 - k) * w + x];
    return out;
}

inline std::vector<uint8_t> applyTable(std::vector<uint8_t> bytes, const std::vector<uint8_t>& table)
{
    for (uint8_t& b : bytes)
        b = table[b];
    return bytes;
}

}  // namespace gigetest

namespace gigetest {

// The software mirror of types 9, 10 and 13: mode 2 reads each row backwards from one pixel
// past its end (pixel 0 taking the pixel below, or its own first pixel in the last row).
inline std::vector<uint8_t> referenceMirror(const std::vector<uint8_t>& in, int w, int h, int mode)
{
    std::vector<uint8_t> out(in.size());
    for (int k = 0; k < h; ++k) {
        const bool turned = mode != 0 && mode != 2;
        const int row = turned ? h - 1 - k : k;
        for (int i = 0; i < w; ++i) {
            uint8_t value = in[size_t(row) * w + i];
            if (mode == 2 || mode == 3)
                value = i > 0 ? in[size_t(row) * w + (w - i)] : in[size_t(row + (row + 1 < h ? 1 : 0)) * w];
            out[size_t(k) * w + i] = value;
        }
    }
    return out;
}

}  // namespace gigetest
