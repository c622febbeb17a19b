/*
 * Keeps the simulated EEPROM as a byte array and moves it as 16-bit words, high byte first.
 * Requests come in through write, which obeys the protection state, while the factory contents and
 * direct access go through poke, which does not. Factory loading erases first, so what it does not
 * fill reads as 0xFF.
 */
#include "Eeprom.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace outside::usb2 {

namespace {

constexpr int kDeadPixelModes = 6;
constexpr int kFactoryYear = 2012, kFactoryMonth = 5, kFactoryDay = 14;

// Packs the date as year since 2009 from bit 9 up, month from bit 5 and day in the low five bits:
// 14 May 2012 gives 3 * 512 + 5 * 32 + 14 = 1710.
std::uint16_t lotDateWord(int year, int month, int day)
{
    return static_cast<std::uint16_t>(((year - 2009) % 128) * 512 + month * 32 + day);
}

}  // namespace

Eeprom::Eeprom(const ModelFirmware& model) : model(model), bytes(kEepromBytes, 0xFF) {}

void Eeprom::erase()
{
    std::fill(bytes.begin(), bytes.end(), 0xFF);
}

void Eeprom::loadFactoryContents(int deviceIndex)
{
    erase();
    std::string serial = std::string("SIM-") + model.deviceWord + "-" + std::to_string(deviceIndex);
    std::transform(serial.begin(), serial.end(), serial.begin(), [](unsigned char c) { return std::toupper(c); });
    // Pads the serial number with zero bytes, or cuts it, to the exact field size, so the copy
    // cannot run into the neighbouring fields.
    serial.resize(kEepromSerialBytes, '\0');
    std::copy(serial.begin(), serial.end(), bytes.begin() + kEepromSerialAddress);

    poke(kEepromLotDateAddress, lotDateWord(kFactoryYear, kFactoryMonth, kFactoryDay));
    std::copy(model.manufacturerTag.begin(), model.manufacturerTag.end(), bytes.begin() + kEepromManufacturerTagAddress);
    poke(kEepromDeadPixelMarkerAddress, kEepromDeadPixelMarker);
    // Writes an empty table for each mode, four bytes apart: the tag repeats the mode number in
    // both bytes (0x0303 for mode 3) and the count is 0.
    for (int mode = 0; mode < kDeadPixelModes; ++mode) {
        poke(static_cast<std::uint16_t>(kEepromDeadPixelTagAddress + 4 * mode), static_cast<std::uint16_t>(mode * 0x0101));
        poke(static_cast<std::uint16_t>(kEepromDeadPixelCountAddress + 4 * mode), 0);
    }
}

std::uint16_t Eeprom::read(std::uint16_t address) const
{
    // The cast wraps the address, so a word at 0xFFFF takes its second byte from address 0 instead
    // of reading past the array.
    const std::uint16_t next = static_cast<std::uint16_t>(address + 1);
    return static_cast<std::uint16_t>(bytes[address] << 8 | bytes[next]);
}

void Eeprom::write(std::uint16_t address, std::uint16_t word)
{
    // This address acts as a switch and is never stored to by a request; words other than the two
    // keys are ignored. It is handled before the write check because the enable word has to work
    // while the EEPROM is protected.
    if (address == kEepromProtectionAddress) {
        if (word == model.eepromWriteEnable) writable = true;
        if (word == model.eepromWriteProtect) writable = false;
        return;
    }
    if (isWritable()) poke(address, word);
}

void Eeprom::poke(std::uint16_t address, std::uint16_t word)
{
    bytes[address] = static_cast<std::uint8_t>(word >> 8);
    bytes[static_cast<std::uint16_t>(address + 1)] = static_cast<std::uint8_t>(word);
}

}  // namespace outside::usb2
