/*
 * Reads and writes the serial number, the lot date and the dead-pixel tables in the camera's
 * EEPROM, in 16-bit words through `driver`. The three writers lift the write protection, write,
 * and restore it on success and failure alike. A dead-pixel table belongs to one resolution mode
 * and counts as stored when the common marker, the mode's tag and its count all check out. Loading
 * replaces the table used by the frame pipeline, under `deadPixelMutex`; storing leaves that table
 * alone, so the caller has to install the new one itself.
 */
#include "CommUsb.h"

#include "Messages.h"

#include <tqvorere/CameraApi.h>

#include <platform/Clock.h>

#include <algorithm>
#include <ctime>

namespace tqvorere {

namespace {

constexpr uint16_t kSerialNumberAddress = protocol::kEepromSerialAddress;
constexpr int kSerialNumberMax = static_cast<int>(protocol::kEepromSerialBytes);
constexpr uint16_t kDeadPixelMarkerAddress = protocol::kEepromDeadPixelMarkerAddress;
constexpr uint16_t kDeadPixelMarker = protocol::kEepromDeadPixelMarker;
// Written first to find out whether the EEPROM takes writes at all.
constexpr uint16_t kDeadPixelProbe = 0xAA23;
constexpr uint16_t kLotDateAddress = protocol::kEepromLotDateAddress;
constexpr uint16_t kManufacturerTagAddress = protocol::kEepromManufacturerTagAddress;
constexpr uint16_t kWriteProtectionAddress = protocol::kEepromProtectionAddress;
constexpr int kDeadPixelModes = 6;

uint16_t tableTagAddress(int mode)
{
    // Tags and counts of neighbouring modes lie 4 bytes apart, so mode 3 has its tag 12 bytes past
    // the first.
    return static_cast<uint16_t>(protocol::kEepromDeadPixelTagAddress + 4 * mode);
}
uint16_t tableCountAddress(int mode)
{
    return static_cast<uint16_t>(protocol::kEepromDeadPixelCountAddress + 4 * mode);
}
uint16_t tableEntryAddress(int mode, int i)
{
    // Each mode owns 400 bytes, room for 100 entries of 4 bytes with x first and y 2 bytes later.
    // Entry 3 of mode 2 lies 812 bytes past the base; an index of 100 would fall into the next
    // mode's table.
    return static_cast<uint16_t>(protocol::kEepromDeadPixelTableAddress + 400 * mode + 4 * i);
}

uint16_t lotDateWord()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    // Packs the years since 2009 into the top 7 bits, the month into 4 and the day into 5. Year
    // offset 15, month 3 and day 15 give 7680 + 96 + 15 = 7791.
    return static_cast<uint16_t>(((year - 2009) % 128) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
}

}  // namespace

// Opens (true) or closes the EEPROM for writing.
void CommUsb::writeProtected(bool open)
{
    if (open) {
        driver.writeEeprom(kWriteProtectionAddress, model.firmware->eepromWriteEnable);
        // The caller's first write follows directly, so the wait after the enable word belongs
        // here.
        platform::sleepMs(100);
        return;
    }
    // On these models the last data write gets 100 ms before the protection word follows it.
    if (model.pauseBeforeWriteProtect)
        platform::sleepMs(100);
    driver.writeEeprom(kWriteProtectionAddress, model.firmware->eepromWriteProtect);
}

int CommUsb::writeSerialNumber(const char* data, int length)
{
    // Only the low byte of the length counts: 256 becomes 0 and is refused.
    const int k = length & 0xFF;
    if (k == 0 || k > kSerialNumberMax || data == nullptr)
        return 0;
    writeProtected(true);
    int result = 1;
    // Two characters share a word, the first in the high byte, and the address moves by 2: "ABC"
    // goes out as 0x4142 and 0x4300. A failed write ends the loop but still reaches the call that
    // restores protection.
    for (int i = 0; i < k && result == 1; i += 2) {
        // An odd length fills the last low half with 0 rather than reading past the data.
        const uint8_t low = i + 1 < k ? static_cast<uint8_t>(data[i + 1]) : 0;
        const auto word = static_cast<uint16_t>(static_cast<uint8_t>(data[i]) << 8 | low);
        if (!driver.writeEeprom(static_cast<uint16_t>(kSerialNumberAddress + i), word))
            result = 0;
    }
    writeProtected(false);
    return result;
}

int CommUsb::readSerialNumber(char* buffer, int length)
{
    const int k = length & 0xFF;
    if (k == 0 || k > kSerialNumberMax || buffer == nullptr)
        return 0;
    // The buffer gets no terminating zero, and a read that fails midway leaves the characters
    // already copied in place.
    for (int i = 0; i < k; i += 2) {
        uint16_t word = 0;
        if (!driver.readEeprom(static_cast<uint16_t>(kSerialNumberAddress + i), &word))
            return 0;
        buffer[i] = static_cast<char>(word >> 8);
        // With an odd length the last low byte is dropped, as it would land one past the caller's
        // buffer.
        if (i + 1 < k)
            buffer[i + 1] = static_cast<char>(word & 0xFF);
    }
    return 1;
}

int CommUsb::readLotDate(uint16_t* year, uint8_t* month, uint8_t* day)
{
    uint16_t v = 0;
    if (!driver.readEeprom(kLotDateAddress, &v))
        return 0;
    // Undoes the packing of lotDateWord: 7791 / 32 is 243, and 243 % 16 gives month 3.
    const int m = (v / 32) % 16;
    if (year)
        *year = static_cast<uint16_t>(v / 512 + 2009);
    if (month)
        *month = static_cast<uint8_t>(m);
    if (day)
        *day = static_cast<uint8_t>(v % 32);
    // A word of 0xFFFF, usual for blank EEPROM, decodes to month 15 and is reported as no date.
    // The outputs have been filled by then, so callers must look at the result first.
    return m == 15 ? 0 : 1;
}

int CommUsb::writeLotDate()
{
    // Taken once, so the comparison at the end holds even if midnight passes in between.
    const uint16_t date = lotDateWord();
    writeProtected(true);
    driver.writeEeprom(kLotDateAddress, date);
    int result = 1;
    // The 8 tag bytes go out as four words, high byte first, and each is read back before the next
    // is written. The date written above is checked last.
    for (int j = 0; j < 4 && result == 1; ++j) {
        const uint16_t address = static_cast<uint16_t>(kManufacturerTagAddress + 2 * j);
        const auto word = static_cast<uint16_t>(model.firmware->manufacturerTag[2 * j] << 8 | model.firmware->manufacturerTag[2 * j + 1]);
        uint16_t back = 0;
        driver.writeEeprom(address, word);
        if (!driver.readEeprom(address, &back) || back != word)
            result = 0;
    }
    uint16_t dateBack = 0;
    if (result == 1 && (!driver.readEeprom(kLotDateAddress, &dateBack) || dateBack != date))
        result = 0;
    platform::sleepMs(100);
    writeProtected(false);
    return result;
}

void CommUsb::loadDeadPixelTable(int mode)
{
    std::vector<PixelPosition> table;
    uint16_t marker = 0, tag = 0, count = 0;
    // The order of the tests matters: the mode is checked before addresses are formed from it, and
    // a failed test skips the remaining reads. The tag repeats the mode in both bytes, 0x0303 for
    // mode 3. If a test fails, the table in use is replaced by an empty one.
    const bool stored = mode >= 0 && mode < kDeadPixelModes && driver.readEeprom(kDeadPixelMarkerAddress, &marker)
                        && marker == kDeadPixelMarker && driver.readEeprom(tableTagAddress(mode), &tag)
                        && tag == mode * 0x0101 && driver.readEeprom(tableCountAddress(mode), &count)
                        && count < kDeadPixelLimit;
    if (stored) {
        // Clamping keeps a damaged entry inside the frame: in a frame 1280 wide, x = 0xFFFF
        // becomes 1278. It relies on the frame size of this mode, so setResolutionMode has to run
        // first.
        const int maxX = std::max(frameWidth - 2, 0), maxY = std::max(frameHeight - 2, 0);
        for (int i = 0; i < count; ++i) {
            uint16_t x = 0, y = 0;
            driver.readEeprom(tableEntryAddress(mode, i), &x);
            driver.readEeprom(static_cast<uint16_t>(tableEntryAddress(mode, i) + 2), &y);
            table.push_back({static_cast<uint16_t>(std::min<int>(x, maxX)), static_cast<uint16_t>(std::min<int>(y, maxY))});
        }
    }
    // Locked only for the swap, so the slow EEPROM reads above don't hold up a frame being
    // repaired.
    std::lock_guard<std::mutex> lock(deadPixelMutex);
    deadPixels = std::move(table);
}

int CommUsb::storeDeadPixelTable(int mode, const std::vector<PixelPosition>& table)
{
    // The table must not exceed the 100 entries reserved per mode; kDeadPixelLimit keeps detection
    // within that.
    if (mode < 0 || mode >= kDeadPixelModes)
        return CAMERA_REFUSED;
    writeProtected(true);
    uint16_t back = 0;
    driver.writeEeprom(kDeadPixelMarkerAddress, kDeadPixelProbe);
    // Reading the probe back shows that the write took effect and was not merely accepted. Nothing
    // else is written before that.
    if (!driver.readEeprom(kDeadPixelMarkerAddress, &back) || back != kDeadPixelProbe) {
        showMessage("can't write!");
        writeProtected(false);
        return CAMERA_REFUSED;
    }
    // Every write must go through; the first that fails ends the table.
    bool written = driver.writeEeprom(kDeadPixelMarkerAddress, kDeadPixelMarker) &&
                   driver.readEeprom(kDeadPixelMarkerAddress, &back) && back == kDeadPixelMarker &&
                   driver.writeEeprom(tableTagAddress(mode), static_cast<uint16_t>(mode * 0x0101)) &&
                   driver.writeEeprom(tableCountAddress(mode), static_cast<uint16_t>(table.size()));
    for (size_t i = 0; written && i < table.size(); ++i) {
        const uint16_t address = tableEntryAddress(mode, static_cast<int>(i));
        written = driver.writeEeprom(address, table[i].x) && driver.writeEeprom(static_cast<uint16_t>(address + 2), table[i].y);
    }
    writeProtected(false);
    return written ? CAMERA_OK : CAMERA_REFUSED;
}

}  // namespace tqvorere
