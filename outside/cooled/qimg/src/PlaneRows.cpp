// The rows of the mosaic planes with SSE2 (every x86-64 processor has it), 16 pairs of
// samples at a time, the rest one by one. 16-bit rows start on even addresses (frames and
// planes have rows padded to 4 bytes).

#include "PlaneRows.h"

#include <emmintrin.h>

namespace qimg {

namespace {

// Takes rows of alternating samples apart into even and odd columns, and weaves them together
// again. Each function runs a vector loop over whole steps, then passes the number of pairs done
// to splitRest or mergeRest for the remainder. Pointers are to bytes at 16 bits too, so there a
// pair index is doubled for a plane and quadrupled for a frame row.
constexpr int kPairsPerStep = 16;

__m128i load(const std::uint8_t* at)
{
    // Unaligned access, as rows are padded to 4 bytes, not 16.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

void store(std::uint8_t* at, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

template <typename Sample>
void splitRest(const Sample* row, int from, int pairs, Sample* even, Sample* odd)
{
    for (int x = from; x < pairs; ++x) {
        even[x] = row[2 * x];
        odd[x] = row[2 * x + 1];
    }
}

template <typename Sample>
void mergeRest(const Sample* even, const Sample* odd, int from, int pairs, Sample* row)
{
    for (int x = from; x < pairs; ++x) {
        row[2 * x] = even[x];
        row[2 * x + 1] = odd[x];
    }
}

// The low (even) and high (odd) halves of each 16-bit lane, sign-extended so that a
// saturating pack gives them back unchanged.
__m128i evenWords(__m128i pairs)
{
    // The left shift drops the odd sample, and the arithmetic right shift copies the sign. 0x9000
    // becomes 0xFFFF9000, which packs back to 0x9000; zero-extended, it would saturate to 0x7FFF.
    return _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
}

__m128i oddWords(__m128i pairs)
{
    return _mm_srai_epi32(pairs, 16);
}

}  // namespace

void splitRow8(const std::uint8_t* row, int pairs, std::uint8_t* even, std::uint8_t* odd)
{
    // On little-endian x86 the low byte of each 16-bit lane is the even column.
    const __m128i low = _mm_set1_epi16(0x00FF);
    int x = 0;
    // Stops before a partial step: 40 pairs take two steps and leave 8 for splitRest.
    for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
        const __m128i a = load(row + 2 * x), b = load(row + 2 * x + 16);
        // Masked lanes lie in 0..255, so the saturating pack changes nothing.
        store(even + x, _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        store(odd + x, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
    splitRest(row, x, pairs, even, odd);
}

void splitRow16(const std::uint8_t* row, int pairs, std::uint8_t* even, std::uint8_t* odd)
{
    int x = 0;
    for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
        const std::uint8_t* at = row + 4 * x;
        const __m128i a = load(at), b = load(at + 16), c = load(at + 32), d = load(at + 48);
        // Each register holds four pairs, so two of them fill one register of a plane.
        store(even + 2 * x, _mm_packs_epi32(evenWords(a), evenWords(b)));
        store(even + 2 * x + 16, _mm_packs_epi32(evenWords(c), evenWords(d)));
        store(odd + 2 * x, _mm_packs_epi32(oddWords(a), oddWords(b)));
        store(odd + 2 * x + 16, _mm_packs_epi32(oddWords(c), oddWords(d)));
    }
    splitRest(reinterpret_cast<const std::uint16_t*>(row), x, pairs, reinterpret_cast<std::uint16_t*>(even),
              reinterpret_cast<std::uint16_t*>(odd));
}

void mergeRow8(const std::uint8_t* even, const std::uint8_t* odd, int pairs, std::uint8_t* row)
{
    int x = 0;
    for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
        const __m128i a = load(even + x), b = load(odd + x);
        store(row + 2 * x, _mm_unpacklo_epi8(a, b));
        store(row + 2 * x + 16, _mm_unpackhi_epi8(a, b));
    }
    mergeRest(even, odd, x, pairs, row);
}

void mergeRow16(const std::uint8_t* even, const std::uint8_t* odd, int pairs, std::uint8_t* row)
{
    int x = 0;
    for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
        // A register holds only 8 samples of a plane, so 16 pairs take two rounds, each reading 16
        // bytes per plane and writing 32.
        for (int half = 0; half < 2; ++half) {
            const __m128i a = load(even + 2 * x + 16 * half), b = load(odd + 2 * x + 16 * half);
            store(row + 4 * x + 32 * half, _mm_unpacklo_epi16(a, b));
            store(row + 4 * x + 32 * half + 16, _mm_unpackhi_epi16(a, b));
        }
    }
    mergeRest(reinterpret_cast<const std::uint16_t*>(even), reinterpret_cast<const std::uint16_t*>(odd), x, pairs,
              reinterpret_cast<std::uint16_t*>(row));
}

}  // namespace qimg
