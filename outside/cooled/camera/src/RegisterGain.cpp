#include "RegisterGain.h"

#include <algorithm>

#include <qCam/SensorGain.h>

namespace outside::cooled {

namespace {

constexpr int kHighestGain = 100;

}  // namespace

std::optional<int> gainHeldBy(std::uint32_t type, int binning, const std::map<std::uint16_t, std::uint32_t>& registers)
{
    if (qcam::gainRegisters(type, 0, binning).empty()) return std::nullopt;
    const auto holds = [&registers](const qcam::SensorRegister& write) {
        const auto found = registers.find(write.address);
        return found != registers.end() && found->second == write.value;
    };
    for (int gain = 0; gain <= kHighestGain; ++gain) {
        const std::vector<qcam::SensorRegister> program = qcam::gainRegisters(type, gain, binning);
        if (std::all_of(program.begin(), program.end(), holds)) return gain;
    }
    return 0;
}

}  // namespace outside::cooled
