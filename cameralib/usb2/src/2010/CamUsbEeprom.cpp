/*
 * Keeps the serial number and the dead-pixel tables in the camera's EEPROM, moving them as 16-bit
 * words through the driver. Each word is confirmed by a status byte, and the first failure ends
 * the operation, leaving the words already moved in place. The serial number packs two characters
 * to a word, high byte first, while the dead-pixel data is laid out per resolution mode.
 */
#include "CamUsb.h"

#include "Messages.h"

namespace tqvorere2010 {

namespace {

constexpr int kSerialLengthMask = 0xFF;
constexpr int kSerialBytes = static_cast<int>(kEepromSerialBytes);

}  // namespace

// Whole words from the serial-number address; an odd length moves its last byte with a
// zero low byte, and only the asked bytes reach the caller.
int CamUsb::writeSerialNumber(const char* data, int length)
{
    // Only the low byte of the length counts, so 256 becomes 0 and is refused.
    const int n = length & kSerialLengthMask;
    if (n < 1 || n > kSerialBytes || data == nullptr) return 0;
    for (int i = 0; i < n; i += 2) {
        const auto high = static_cast<std::uint8_t>(data[i]);
        // "ABC" is stored as 0x4142 at offset 0 and 0x4300 at offset 2.
        const auto low = i + 1 < n ? static_cast<std::uint8_t>(data[i + 1]) : std::uint8_t(0);
        if (!driver.writeEeprom(static_cast<std::uint16_t>(kEepromSerialAddress + i), static_cast<std::uint16_t>(high << 8 | low)))
            return 0;
    }
    return 1;
}

int CamUsb::readSerialNumber(char* buffer, int length)
{
    const int n = length & kSerialLengthMask;
    if (n < 1 || n > kSerialBytes || buffer == nullptr) return 0;
    for (int i = 0; i < n; i += 2) {
        std::uint16_t word = 0;
        if (!driver.readEeprom(static_cast<std::uint16_t>(kEepromSerialAddress + i), &word)) return 0;
        buffer[i] = static_cast<char>(word >> 8);
        // Skipped at the end of an odd length, so nothing is written past the caller's n bytes. No
        // terminator is added.
        if (i + 1 < n) buffer[i + 1] = static_cast<char>(word & 0xFF);
    }
    return 1;
}

// The table of the current mode; modes beyond the EEPROM's four tables store nothing.
bool CamUsb::storeDeadPixelTable(const std::vector<DeadPixel>& pixels)
{
    if (mode < 0 || mode >= kEepromDeadPixelModes) return false;
    // Both patterns go to the same word and must read back before the table is touched; the marker
    // comes second, so it is the one that stays.
    for (const std::uint16_t probe : {kEepromDeadPixelProbe, kEepromDeadPixelMarker}) {
        std::uint16_t back = 0;
        if (!driver.writeEeprom(kEepromDeadPixelMarkerAddress, probe) || !driver.readEeprom(kEepromDeadPixelMarkerAddress, &back)
            || back != probe)
            return false;
    }
    const auto m = static_cast<std::uint16_t>(mode);
    // Tag and count take four bytes per mode; mode 2 has the tag 0x0202 at offset 8.
    if (!driver.writeEeprom(static_cast<std::uint16_t>(kEepromDeadPixelTagAddress + 4 * m), static_cast<std::uint16_t>(m * 0x0101))
        || !driver.writeEeprom(static_cast<std::uint16_t>(kEepromDeadPixelCountAddress + 4 * m),
                               static_cast<std::uint16_t>(pixels.size())))
        return false;
    if (pixels.empty()) return true;
    // Each mode has 400 bytes, room for 100 pixels of two words. That equals kMaxDeadPixels, and
    // callers must keep to it so that the next mode's table stays intact.
    std::uint16_t address = static_cast<std::uint16_t>(kEepromDeadPixelTableAddress + 400 * m);
    for (const DeadPixel& pixel : pixels) {
        if (!driver.writeEeprom(address, pixel.x) || !driver.writeEeprom(static_cast<std::uint16_t>(address + 2), pixel.y))
            return false;
        address = static_cast<std::uint16_t>(address + 4);
    }
    tqvorere::showMessage(tqvorere::formatText("Write OK! Pixel: %d", static_cast<int>(pixels.size())));
    return true;
}

}  // namespace tqvorere2010
