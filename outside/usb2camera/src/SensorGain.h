#pragma once

// The analog gain each model's sensor reads from the code of the analog-gain request.

#include <cstdint>
#include <optional>

#include <outside/usb2/Protocol.h>

namespace outside::usb2 {

// Nothing for a code that no gain of the model writes.
std::optional<unsigned> sensorGainOfCode(const ModelFirmware& model, std::uint16_t code);

}  // namespace outside::usb2
