// Raw unpacking of each packed layout on a 2592 x 1944 frame, beside a copy of the same
// unpacked output (the goal: at most twice the copy).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "RawUnpack.h"

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
// 5,038,848 pixels, a multiple of 4, so the packed sizes below come out whole: 6,298,560 bytes at
// five bytes per four pixels and 7,558,272 at three bytes per two.
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

// The fixed seed gives the same bytes in every run, so the figures do not vary with the data. The
// low byte of each 32-bit number is kept.
std::vector<uint8_t> randomBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(7);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Common body of the unpacking benchmarks. Input and output are allocated outside the loop, so
// only unpackRaw is timed. The output has two bytes per pixel, 10,077,696 in all, whatever the
// packed layout.
void unpackLayout(benchmark::State& state, int format, size_t inputBytes)
{
    const std::vector<uint8_t> input = randomBytes(inputBytes);
    std::vector<uint8_t> output(kPixels * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantri::unpackRaw(format, kWidth, kHeight, input.data(), input.size(), output.data()));
        // Makes the compiler treat the output as read, so that the stores cannot be dropped
        // although nobody looks at the result.
        benchmark::ClobberMemory();
    }
    // Counts output bytes, not packed input bytes, so the rate can be set directly against that of
    // the copy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output.size()));
}

// The reference: it moves as many bytes as the unpackers write. Its input is therefore of the
// unpacked size and larger than theirs.
void BM_CopyOfTheOutput(benchmark::State& state)
{
    const std::vector<uint8_t> input = randomBytes(kPixels * 2);
    std::vector<uint8_t> output(kPixels * 2);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), output.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output.size()));
}

// Four pixels of 10 bits are 40 bits, exactly 5 bytes. Dividing before multiplying loses nothing,
// as the pixel count is a multiple of 4.
void BM_TenBitFourInFive(benchmark::State& state)
{
    unpackLayout(state, 15, kPixels / 4 * 5);
}

// Two pixels of 10 bits need 20 of the 24 bits in three bytes, so this layout takes more input
// than the one above for the same output.
void BM_TenBitTwoInThree(benchmark::State& state)
{
    unpackLayout(state, 24, kPixels / 2 * 3);
}

// Two pixels of 12 bits fill three bytes completely. The input size equals that of the other
// three-byte layouts, so only the format number selects the unpacking.
void BM_TwelveBitLowNibblesLast(benchmark::State& state)
{
    unpackLayout(state, 19, kPixels / 2 * 3);
}

// Same sizes as the benchmark above; a difference between the two times comes from the order of
// the bits alone.
void BM_TwelveBitLowNibblesInTheMiddle(benchmark::State& state)
{
    unpackLayout(state, 29, kPixels / 2 * 3);
}

}  // namespace

// Registered first so that the copy heads the report and the unpackers' times can be read against
// it.
BENCHMARK(BM_CopyOfTheOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenBitFourInFive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenBitTwoInThree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveBitLowNibblesLast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveBitLowNibblesInTheMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
