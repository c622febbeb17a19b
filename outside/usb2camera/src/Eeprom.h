#pragma once

#include <cstdint>
#include <vector>

#include <outside/usb2/Protocol.h>

namespace outside::usb2 {

// The camera's 64 KiB EEPROM, addressed in bytes and moved as 16-bit words (first byte
// in the high half). Requests may write only while the model's write-enable word has
// opened it; protected writes are acknowledged and ignored, as a serial EEPROM with its
// write-protect pin set does. Not locked: the firmware serialises access.
class Eeprom {
public:
    explicit Eeprom(const ModelFirmware& model);

    void loadFactoryContents(int deviceIndex);
    void erase();
    std::uint16_t read(std::uint16_t address) const;
    // A write by request: the protection address takes the enable and protect words.
    void write(std::uint16_t address, std::uint16_t word);
    // Direct access, ignoring protection.
    void poke(std::uint16_t address, std::uint16_t word);
    bool isWritable() const { return writable && !locked; }
    void protect() { writable = false; }
    // A locked EEPROM acknowledges writes and keeps its contents, write-enabled or not.
    void setLocked(bool on) { locked = on; }

private:
    const ModelFirmware& model;
    std::vector<std::uint8_t> bytes;
    bool writable = false;
    bool locked = false;
};

}  // namespace outside::usb2
