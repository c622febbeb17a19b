// The colour pass with AVX-512 (VBMI byte permutes, VNNI dot products): 16 pixels per step.
// The fixed-point arithmetic is the plain pass's, exactly: 16-bit coefficients multiplied
// into 32-bit sums that start from the offsets, the truncating divisions done in single
// precision with a bounded error and a correction that keeps them exact, the clamping to
// 0..255 done by saturating packs, and the tone table looked up with byte permutes over its
// four 64-byte quarters.
#include "colour_pass_p.h"

// GCC 12's AVX-512 headers build their undefined vectors from themselves, which
// -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <cstring>

#define ZEL_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512vnni")))

namespace zel {
namespace {

constexpr int kPixelsPerStep = 16;

bool fitsInt16(int value)
{
    return value >= -32768 && value <= 32767;
}

bool processorSuitsVector()
{
    static const bool suits = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                              __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni");
    return suits;
}

// Byte indices and coefficients laid out for vpermb and vpdpwssd: 32-bit lane l of group g
// computes output byte 16 g + l of the step as k3 + (R, G) . (k0, k1) + (B, 0) . (k2, 0).
struct StepTables {
    alignas(64) std::uint8_t redGreenIndex[3][64];
    alignas(64) std::uint8_t blueIndex[3][64];
    alignas(64) std::int16_t redGreenWeights[3][32];
    alignas(64) std::int16_t blueWeights[3][32];
    alignas(64) std::int32_t offsets[3][16];
    alignas(64) std::uint8_t lumaRedGreenIndex[64];
    alignas(64) std::uint8_t lumaBlueIndex[64];
    alignas(64) std::uint8_t packedOrder[64]; // where output byte p lies after the packs
};

void buildTables(const ColourPass& pass, StepTables& t)
{
    std::memset(&t, 0, sizeof t);
    const int redByte = pass.blueFirst ? 2 : 0, blueByte = pass.blueFirst ? 0 : 2;
    const int channelOfByte[3] = {pass.blueFirst ? 2 : 0, 1, pass.blueFirst ? 0 : 2};
    for (int g = 0; g < 3; ++g) {
        for (int l = 0; l < 16; ++l) {
            const int position = 16 * g + l;
            const int pixelStart = position / 3 * 3;
            const int j = pass.monochrome ? 1 : channelOfByte[position % 3];
            t.redGreenIndex[g][4 * l] = static_cast<std::uint8_t>(pixelStart + redByte);
            t.redGreenIndex[g][4 * l + 2] = static_cast<std::uint8_t>(pixelStart + 1);
            t.blueIndex[g][4 * l] = static_cast<std::uint8_t>(pixelStart + blueByte);
            t.redGreenWeights[g][2 * l] = static_cast<std::int16_t>(pass.matrix.k[0][j]);
            t.redGreenWeights[g][2 * l + 1] = static_cast<std::int16_t>(pass.matrix.k[1][j]);
            t.blueWeights[g][2 * l] = static_cast<std::int16_t>(pass.matrix.k[2][j]);
            t.offsets[g][l] = pass.matrix.k[3][j];
            // Two 32-to-16 packs and a 16-to-8 pack leave lane l of group g in 128-bit lane
            // l / 4, at 4 g + l % 4.
            t.packedOrder[position] = static_cast<std::uint8_t>(16 * (l / 4) + 4 * g + l % 4);
        }
    }
    for (int l = 0; l < 16; ++l) {
        t.lumaRedGreenIndex[4 * l] = static_cast<std::uint8_t>(3 * l + redByte);
        t.lumaRedGreenIndex[4 * l + 2] = static_cast<std::uint8_t>(3 * l + 1);
        t.lumaBlueIndex[4 * l] = static_cast<std::uint8_t>(3 * l + blueByte);
    }
}

constexpr __mmask64 kEvenBytes = 0x5555555555555555ULL;
constexpr __mmask64 kFirstOfFour = 0x1111111111111111ULL;

struct Registers {
    __m512i redGreenIndex[3], blueIndex[3], redGreenWeights[3], blueWeights[3], offsets[3];
    __m512i lumaRedGreenIndex, lumaBlueIndex, lumaRedGreenWeights, lumaBlueWeights;
    __m512i packedOrder;
    __m512i tone[4];
};

ZEL_VECTOR_TARGET void loadRegisters(const StepTables& t, const std::uint8_t* tone, Registers& r)
{
    for (int g = 0; g < 3; ++g) {
        r.redGreenIndex[g] = _mm512_load_si512(t.redGreenIndex[g]);
        r.blueIndex[g] = _mm512_load_si512(t.blueIndex[g]);
        r.redGreenWeights[g] = _mm512_load_si512(t.redGreenWeights[g]);
        r.blueWeights[g] = _mm512_load_si512(t.blueWeights[g]);
        r.offsets[g] = _mm512_load_si512(t.offsets[g]);
    }
    r.lumaRedGreenIndex = _mm512_load_si512(t.lumaRedGreenIndex);
    r.lumaBlueIndex = _mm512_load_si512(t.lumaBlueIndex);
    r.lumaRedGreenWeights = _mm512_set1_epi32((7154 << 16) | 2125);
    r.lumaBlueWeights = _mm512_set1_epi32(465);
    r.packedOrder = _mm512_load_si512(t.packedOrder);
    for (int q = 0; q < 4; ++q)
        r.tone[q] = tone ? _mm512_loadu_si512(tone + 64 * q) : _mm512_setzero_si512();
}

// The 16 outputs of group g as 32-bit levels, not yet clamped.
ZEL_VECTOR_TARGET inline __m512i transformGroup(__m512i pixels, const Registers& r, int g)
{
    const __m512i redGreen = _mm512_maskz_permutexvar_epi8(kEvenBytes, r.redGreenIndex[g], pixels);
    const __m512i blue = _mm512_maskz_permutexvar_epi8(kFirstOfFour, r.blueIndex[g], pixels);
    const __m512i sum = _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(r.offsets[g], redGreen, r.redGreenWeights[g]), blue,
                                            r.blueWeights[g]);
    // For sums from 0 to 255999, sum / 1000 in single precision is within 5e-5 of the
    // quotient, which lies at least 1e-3 below the next whole number unless it is one: adding
    // 5e-4 makes truncation exact. Sums outside give levels outside 0..255, which the packs
    // saturate as the clamp would.
    const __m512 quotient = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum), _mm512_set1_ps(1e-3f), _mm512_set1_ps(5e-4f));
    return _mm512_cvttps_epi32(quotient);
}

// The three groups' levels as the step's 48 output bytes, saturated to 0..255.
ZEL_VECTOR_TARGET inline __m512i packGroups(__m512i first, __m512i second, __m512i third, const Registers& r)
{
    const __m512i words = _mm512_packus_epi32(first, second);
    const __m512i lastWords = _mm512_packus_epi32(third, third);
    return _mm512_permutexvar_epi8(r.packedOrder, _mm512_packus_epi16(words, lastWords));
}

ZEL_VECTOR_TARGET inline __m512i luminance(__m512i pixels, const Registers& r)
{
    const __m512i redGreen = _mm512_maskz_permutexvar_epi8(kEvenBytes, r.lumaRedGreenIndex, pixels);
    const __m512i blue = _mm512_maskz_permutexvar_epi8(kFirstOfFour, r.lumaBlueIndex, pixels);
    const __m512i weighted = _mm512_dpwssd_epi32(
        _mm512_madd_epi16(redGreen, r.lumaRedGreenWeights), blue, r.lumaBlueWeights);
    // The same for the division by 10000: the error stays below 3e-5, the gap to the next whole
    // number is at least 1e-4, and 5e-5 is added.
    const __m512 quotient =
        _mm512_fmadd_ps(_mm512_cvtepi32_ps(weighted), _mm512_set1_ps(1e-4f), _mm512_set1_ps(5e-5f));
    return _mm512_cvttps_epi32(quotient);
}

ZEL_VECTOR_TARGET inline __m512i lookUp(__m512i bytes, const Registers& r)
{
    const __m512i low = _mm512_permutex2var_epi8(r.tone[0], bytes, r.tone[1]);
    const __m512i high = _mm512_permutex2var_epi8(r.tone[2], bytes, r.tone[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

struct Step {
    __m512i bytes;
    __mmask64 mask; // the step's own bytes: 3 per pixel, up to 48
    bool whole;     // loaded (and stored back) as a whole 64-byte vector
};

// Whole 64-byte loads and stores where the row has room for them, as masked ones are slow;
// the 16 bytes after a step are stored back as they were loaded.
ZEL_VECTOR_TARGET inline Step loadStep(const unsigned char* row, int x, int width)
{
    const int pixels = width - x < kPixelsPerStep ? width - x : kPixelsPerStep;
    const __mmask64 mask = (1ULL << (3 * pixels)) - 1;
    const bool whole = 3 * (width - x) >= 64;
    return {whole ? _mm512_loadu_si512(row + 3 * x) : _mm512_maskz_loadu_epi8(mask, row + 3 * x), mask, whole};
}

ZEL_VECTOR_TARGET std::uint64_t runRows(unsigned char* image, int width, int height, int stride,
                                        const ColourPass& pass, const Registers& r)
{
    std::uint64_t total = 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image + static_cast<std::size_t>(y) * stride;
        __m512i rowLuminance = _mm512_setzero_si512();
        Step step = loadStep(row, 0, width);
        for (int x = 0; x < width; x += kPixelsPerStep) {
            // The next step is loaded before this one is stored: a load that overlaps a
            // pending store waits for it.
            const Step next = x + kPixelsPerStep < width ? loadStep(row, x + kPixelsPerStep, width) : step;
            const __m512i input = step.bytes;
            if (pass.measureLuminance)
                rowLuminance = _mm512_add_epi32(rowLuminance, luminance(_mm512_maskz_mov_epi8(step.mask, input), r));
            __m512i output = input;
            if (pass.applyMatrix)
                output = packGroups(transformGroup(input, r, 0), transformGroup(input, r, 1),
                                    transformGroup(input, r, 2), r);
            if (pass.tone)
                output = lookUp(output, r);
            if (step.whole)
                _mm512_storeu_si512(row + 3 * x, _mm512_mask_blend_epi8(step.mask, input, output));
            else
                _mm512_mask_storeu_epi8(row + 3 * x, step.mask, output);
            step = next;
        }
        total += static_cast<std::uint32_t>(_mm512_reduce_add_epi32(rowLuminance));
    }
    return total;
}

bool matrixSuitsVector(const ColourPass& pass)
{
    if (!pass.applyMatrix)
        return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!fitsInt16(pass.matrix.k[i][j]))
                return false;
    return true;
}

} // namespace

bool runColourPassVector(unsigned char* image, int width, int height, int stride, const ColourPass& pass,
                         std::uint64_t& luminanceSum)
{
    if (!processorSuitsVector() || !matrixSuitsVector(pass) || width <= 0 || height <= 0)
        return false;
    StepTables tables;
    buildTables(pass, tables);
    Registers registers;
    loadRegisters(tables, pass.tone, registers);
    luminanceSum = runRows(image, width, height, stride, pass, registers);
    return true;
}

} // namespace zel
