#include "SensorGain.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace outside::usb2 {

namespace {

// `count` codes from `firstCode` on, each one gain step above the one before.
struct CodeRun {
    std::uint16_t firstCode;
    unsigned firstGain;
    unsigned count;
};

// The code of the top gain is read first: below it, the top run ends on the same code.
struct SensorGainCodes {
    const char* deviceWord;
    std::uint16_t topCode;
    unsigned topGain;
    std::array<CodeRun, 5> runs;
};

constexpr std::array<CodeRun, 5> k14MpRuns{{{0x1040, 0, 64}, {0x1440, 64, 64}, {0x1840, 128, 64}, {0x1C40, 192, 64}}};
constexpr std::array<CodeRun, 5> k9MpRuns{{{0x1020, 0, 32}, {0x10A0, 32, 96}, {0x11C0, 128, 64}}};

constexpr SensorGainCodes kSensors[] = {
    {"quarvel", 0x1C7F, 256, k14MpRuns},
    {"dennor", 0x1DFF, 320,
     {{{0x1040, 0, 64}, {0x1840, 64, 64}, {0x1C40, 128, 64}, {0x1CC0, 192, 64}, {0x1DC0, 256, 64}}}},
    {"pellit", 0x11FF, 192, k9MpRuns},
    {"quesso", 0x23FF, 1023, {{k9MpRuns[0], k9MpRuns[1], k9MpRuns[2], {0x20C0, 192, 831}}}},
    {"tarvo", 0x1C7F, 256, k14MpRuns},
};

}  // namespace

std::optional<unsigned> sensorGainOfCode(const ModelFirmware& model, std::uint16_t code)
{
    const auto ofModel = [&](const SensorGainCodes& s) { return std::strcmp(s.deviceWord, model.deviceWord) == 0; };
    const SensorGainCodes* sensor = std::find_if(std::begin(kSensors), std::end(kSensors), ofModel);
    if (sensor == std::end(kSensors)) return std::nullopt;
    if (code == sensor->topCode) return sensor->topGain;
    for (const CodeRun& run : sensor->runs) {
        const unsigned step = static_cast<unsigned>(code - run.firstCode);
        if (code >= run.firstCode && step < run.count) return run.firstGain + step;
    }
    return std::nullopt;
}

}  // namespace outside::usb2
