/*
 * Computes the expected result of the pipeline's colour stages one pixel at a time, and makes
 * random parameter sets to feed them. The matrix and both lookup tables are prepared once from the
 * parameters. Each pixel then adds to the luminance sum before it is changed, and goes through
 * matrix, gamma and tone in that order, each stage working on the bytes the one before it stored.
 */
#include "PipelineReference.h"

#include <cmath>

using zel::CameraPipelineParameters;

namespace {

void product(const float a[4][4], const float b[4][4], float p[4][4])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            p[y][x] = a[y][0] * b[0][x] + a[y][1] * b[1][x] + a[y][2] * b[2][x] + a[y][3] * b[3][x];
}

bool near(double v, double target)
{
    return std::fabs(v - target) < 1e-9;
}

int quantise(double v)
{
    return static_cast<int>(std::min(std::max(v, 0.0), 255.0) + 0.5);
}

} // namespace

int referenceColourStages(KitImage& image, const CameraPipelineParameters& p)
{
    bool identity = true;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            identity = identity && p.colorMatrix[y][x] == (x == y ? 1.0f : 0.0f);
    // The 1e-9 tolerance is finer than a float step near 1, so a gain of 1.0000001f is not neutral
    // and the matrix is applied.
    const bool neutral =
        near(p.redGain, 1) && near(p.greenGain, 1) && near(p.blueGain, 1) && near(p.saturation, 1);
    const bool applyMatrix = !neutral || p.monochrome || !identity;

    // At saturation 1, t is 0 and this is the identity. At 0 the three columns are equal, so each
    // channel becomes the same weighted grey.
    const float s = p.saturation, t = 1 - s;
    const float sat[4][4] = {{0.3086f * t + s, 0.3086f * t, 0.3086f * t, 0},
                             {0.6094f * t, 0.6094f * t + s, 0.6094f * t, 0},
                             {0.0820f * t, 0.0820f * t, 0.0820f * t + s, 0},
                             {0, 0, 0, 1}};
    const float gains[4][4] = {{p.redGain, 0, 0, 0}, {0, p.greenGain, 0, 0}, {0, 0, p.blueGain, 0}, {0, 0, 0, 1}};
    float ug[4][4], m[4][4];
    // Pixels are row vectors, so the leftmost factor acts first: caller's matrix, gains, then
    // saturation. Row 3 holds the offsets, which are therefore scaled by the gains and mixed by
    // the saturation too.
    product(p.colorMatrix, gains, ug);
    product(ug, sat, m);
    int k[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            k[i][j] = static_cast<int>(m[i][j] * 1000.0f);

    int gamma[256], tone[256];
    // Scales the curve so that 255 maps to 255. For gamma 2, d is 255 and 128 becomes 16384 / 255
    // = 64.25, stored as 64.
    const double d = std::pow(255.0, static_cast<double>(p.gamma)) / 255.0;
    // Contrast pivots on 128 and brightness shifts by 100 levels per unit: at 0.1 and contrast 1,
    // mid is 138 and 100 becomes -28 + 138 = 110.
    const float mid = 128.0f + std::lround(100.0 * p.brightness);
    for (int i = 0; i < 256; ++i) {
        gamma[i] = near(p.gamma, 1) ? i : quantise(std::pow(static_cast<double>(i), p.gamma) / d);
        const int bc = static_cast<int>(static_cast<double>((i - 128) * p.contrast + mid) + 0.5);
        tone[i] = std::min(std::max(bc, 0), 255);
    }
    const bool toneOn = !(near(p.brightness, 0) && near(p.contrast, 1));

    const int rb = p.pixelFormat == zel::PixelFormatBGR ? 2 : 0, bb = 2 - rb;
    long long sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* px = image.pixel(x, y);
            const int r = px[rb], g = px[1], b = px[bb];
            // Divided per pixel, before summing, so the fraction is dropped each time. The weights
            // add up to 9744, not 10000.
            sum += (2125 * r + 7154 * g + 465 * b) / 10000;
            if (applyMatrix) {
                int v[3];
                for (int j = 0; j < 3; ++j)
                    v[j] = std::min(std::max((k[0][j] * r + k[1][j] * g + k[2][j] * b + k[3][j]) / 1000, 0), 255);
                if (p.monochrome)
                    v[0] = v[2] = v[1];
                px[rb] = static_cast<std::uint8_t>(v[0]);
                px[1] = static_cast<std::uint8_t>(v[1]);
                px[bb] = static_cast<std::uint8_t>(v[2]);
            }
            for (int c = 0; c < 3; ++c) {
                px[c] = static_cast<std::uint8_t>(gamma[px[c]]);
                if (toneOn)
                    px[c] = static_cast<std::uint8_t>(tone[px[c]]);
            }
        }
    return static_cast<int>(sum / (static_cast<long long>(image.width) * image.height));
}

CameraPipelineParameters randomColourParameters(std::mt19937& random)
{
    // Persists between calls, so a parameter set depends on the number of earlier calls as well as
    // on the seed.
    static int count = 0;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    CameraPipelineParameters p;
    zel::CameraPipelineDefaultParameters(p);
    p.redGain = between(0.5f, 2.5f);
    p.greenGain = between(0.7f, 1.5f);
    p.blueGain = between(0.5f, 2.5f);
    p.saturation = between(0.0f, 2.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            p.colorMatrix[y][x] = (x == y ? 1.0f : 0.0f) + between(-0.3f, 0.3f);
    // The counter rises once per offset, three times per set: the first set has no tripled offset,
    // the next three have one each, in columns 0, 1 and 2.
    for (int x = 0; x < 3; ++x)
        p.colorMatrix[3][x] = between(-20.0f, 20.0f) * (++count % 4 == 0 ? 3.0f : 1.0f);
    p.gamma = between(0.4f, 2.5f);
    p.brightness = between(-0.5f, 0.5f);
    p.contrast = between(0.5f, 2.0f);
    p.monochrome = unit(random) < 0.25f;
    p.pixelFormat = unit(random) < 0.5f ? zel::PixelFormatRGB : zel::PixelFormatBGR;
    p.calcMeanLuminance = true;
    return p;
}
