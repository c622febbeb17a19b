#pragma once

// How each simulated cooled camera shows itself on USB: its bus, USB ids or WinUSB class,
// and the model and colour bytes of its EEPROM identity block.

#include <cstdint>
#include <optional>

namespace outside::cooled {

struct UsbIdentity {
    bool winUsb;
    std::uint16_t productId;  // qCyUsb cameras
    int classIndex;           // qWinUsb cameras
    std::uint8_t modelByte;
    bool colourFlag;
};

std::optional<UsbIdentity> usbIdentityOf(std::uint32_t type);

}  // namespace outside::cooled
