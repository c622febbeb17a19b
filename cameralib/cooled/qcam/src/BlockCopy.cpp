/*
 * Copies a buffer in 128-byte blocks with stores that bypass the cache, which suits large frames.
 * Unaligned head and leftover tail are copied by ordinary means, and sizes under 16 take memcpy
 * alone. The two ranges must not overlap.
 */
#include <cstring>
#include <emmintrin.h>

#include "Capture.h"

namespace qcam {

namespace {

constexpr std::size_t kVector = 16;
constexpr std::size_t kBlock = 128;
constexpr std::size_t kPrefetchAhead = 256;

}  // namespace

void blockCopy(std::uint8_t* destination, const std::uint8_t* source, std::size_t size)
{
    if (size < kVector) {
        std::memcpy(destination, source, size);
        return;
    }
    // One unaligned vector, then on from the destination's next 16-byte boundary.
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(destination) % kVector;
    if (misalignment != 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
        // With the destination 5 bytes past a boundary, step is 11; the next store rewrites the
        // other 5 bytes with the same values.
        const std::size_t step = kVector - misalignment;
        destination += step;
        source += step;
        size -= step;
    }
    const bool sourceAligned = reinterpret_cast<std::uintptr_t>(source) % kVector == 0;
    auto* out = reinterpret_cast<__m128i*>(destination);
    for (; size >= kBlock; size -= kBlock, source += kBlock, out += kBlock / kVector) {
        _mm_prefetch(reinterpret_cast<const char*>(source + kPrefetchAhead), _MM_HINT_NTA);
        const auto* in = reinterpret_cast<const __m128i*>(source);
        __m128i v[8];
        if (sourceAligned)
            for (int i = 0; i < 8; ++i) v[i] = _mm_load_si128(in + i);
        else
            for (int i = 0; i < 8; ++i) v[i] = _mm_loadu_si128(in + i);
        // Streaming stores fault on an unaligned address, hence the head step above.
        for (int i = 0; i < 8; ++i) _mm_stream_si128(out + i, v[i]);
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any later store.
    _mm_sfence();
    std::memcpy(out, source, size);
}

}  // namespace qcam
