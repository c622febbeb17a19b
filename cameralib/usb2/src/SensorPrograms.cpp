/*
 * Holds the register sequences for three sensor families, each as a start, a mode and a speed
 * function bundled in a SensorProgram. The writes run in order and the first refused one ends the
 * sequence, leaving earlier registers changed. The quarvel and dennor start functions program the
 * mode themselves, while pellitStart ignores its index, so there the mode has to be set in a
 * separate step. Mode functions take their row from the camera and empty the dead-pixel list once
 * the sensor has accepted the writes.
 */
#include "SensorPrograms.h"

#include "CommUsb.h"
#include "Messages.h"

#include <platform/Clock.h>

#include <initializer_list>

namespace tqvorere {

namespace {

struct RegisterWrite {
    uint16_t address;
    uint16_t value;
};

// The writes in order; false at the first one the camera does not take, the rest unsent.
bool writeAll(CommUsb& camera, std::initializer_list<RegisterWrite> writes)
{
    for (const RegisterWrite& w : writes)
        if (!camera.driver.writeRegister(w.address, w.value))
            return false;
    return true;
}

// Read-modify-write: clears `clear`, then sets `set`.
bool modify(CommUsb& camera, uint16_t address, uint16_t clear, uint16_t set)
{
    uint16_t value = 0;
    // If the read fails, nothing is written. A bit named in both masks ends up set.
    return camera.driver.readRegister(address, &value) &&
           camera.driver.writeRegister(address, static_cast<uint16_t>((value & ~clear) | set));
}

bool chipIdentityMatches(CommUsb& camera)
{
    if (!camera.model.chipIdTest)
        return true;
    // If the read leaves this untouched, 0 is the value compared and shown.
    uint16_t id = 0;
    camera.driver.readRegister(protocol::kRegisterChipId, &id);
    if (id == camera.model.firmware->chipId)
        return true;
    if (camera.model.chipIdMessage)
        showMessage(formatText("0x:%4x", id));
    return false;
}

bool writeWindow(CommUsb& camera, const ModeRow& row)
{
    return writeAll(camera, {{0x0344, row.xStart}, {0x0348, row.xEnd}, {0x0346, row.yStart}, {0x034A, row.yEnd}});
}

// Called as the last step of a mode change, so a failed change keeps the old list.
void emptyDeadPixels(CommUsb& camera)
{
    std::lock_guard<std::mutex> lock(camera.deadPixelMutex);
    camera.deadPixels.clear();
}

// 14 MP sensor.

int quarvelStart(CommUsb& camera, int index)
{
    // The identity is tested before the reset, so a wrong chip gets no writes.
    if (!chipIdentityMatches(camera) || !writeAll(camera, {{0x0103, 1}}))
        return 0;
    platform::sleepMs(300);
    if (!writeAll(camera, {{0x301A, 0x0010}, {0x0300, 6}, {0x0302, 1}, {0x0304, 7}, {0x0306, 128}, {0x0308, 12},
                           {0x030A, 1}, {0x3016, 0x0111}, {0x3064, 0x0805}, {0x0112, 0x0C0C}, {0x31AE, 0x0301}}) ||
        !writeAll(camera, {{0x3154, 0x2C00}, {0x3156, 0x4A80}, {0x30D4, 0xB400}, {0x3ED2, 0xAF60}, {0x3ED4, 0xAA84},
                           {0x3EE4, 0x630D}, {0x3EE8, 0x0046}, {0x3D00, protocol::kSequencerStartWord}}))
        return 0;
    // 0x3D00 took the start word above; the table follows from 0x3D02 in steps of 2, as each
    // register holds a 16-bit word.
    uint16_t address = 0x3D02;
    for (uint16_t word : protocol::kQuarvelSequencer) {
        if (!camera.driver.writeRegister(address, word))
            return 0;
        address += 2;
    }
    // Clears 75 registers: (0x3ECA - 0x3E36) / 2 + 1.
    for (address = 0x3E36; address <= 0x3ECA; address += 2)
        if (!camera.driver.writeRegister(address, 0))
            return 0;
    return writeAll(camera, {{0x301E, 0x00A8}}) && camera.programMode(index) ? 1 : 0;
}

bool quarvelMode(CommUsb& camera, int index)
{
    const ModeRow row = camera.modeRow(index);
    if (!writeAll(camera, {{0x301A, 0x10C8}}))
        return false;
    platform::sleepMs(100);
    if (!writeAll(camera, {{0x0400, 0}, {0x306E, 0x9080}, {0x3176, 0}}) || !writeWindow(camera, row) ||
        !writeAll(camera, {{0x3178, 0}, {0x3040, row.readMode}, {0x3016, 0x0111}, {0x0400, 0}, {0x0404, 16},
                           {0x034C, row.width}, {0x034E, row.height}, {0x30D4, 0xB400}}))
        return false;
    // Keeps the camera's table equal to what the sensor is told. The two can differ before this:
    // the full-size row of quarvelModel() holds 8862, its lineLengths entry 8832.
    camera.lineLengths[index] = row.lineLength;
    if (!writeAll(camera, {{0x0342, row.lineLength}, {0x0340, row.frameLength}, {0x3012, row.frameLength}}) ||
        !writeAll(camera, {{0x3010, 0x01C0}, {0x3014, 0x0654}, {0x3018, 0}, {0x317C, 0xA00A}, {0x3EE8, 0x0047},
                           {0x3EDC, 0x52CF}, {0x3EDE, 0x2363}, {0x3EE0, 0xDB94}, {0x3EE2, 0xD963},
                           {0x3EE4, 0x630D}, {0x3EE6, 0x4544}, {0x3ED8, 0xE0E0}, {0x301A, 0x10CC}}))
        return false;
    emptyDeadPixels(camera);
    return true;
}

bool quarvelSpeed(CommUsb& camera, int speed)
{
    // The speed must be 0 to 3, the size of the speeds table; the same holds for the other two
    // speed functions.
    const FrameSpeed& s = camera.model.speeds[speed];
    if (!writeAll(camera, {{0x0100, 0}, {0x0300, 6}, {0x0302, 1}, {0x0308, 12}, {0x030A, 1}, {0x0304, s.preDivider},
                           {0x0306, s.multiplier}, {0x3016, 0x0111}, {0x3064, 0x0805}, {0x0112, 0x0C0C}}))
        return false;
    platform::sleepMs(10);
    return writeAll(camera, {{0x0100, 0x0100}});
}

// 10 MP sensor.

bool softwareReset(CommUsb& camera)
{
    // The sensor gets 300 ms after the reset before the next write. 0x0104 is left at 0x0100, and
    // dennorMode and pellitMode set it to 0 after their last register.
    if (!writeAll(camera, {{0x0103, 0x0100}}))
        return false;
    platform::sleepMs(300);
    return writeAll(camera, {{0x0104, 0x0100}});
}

bool sendStartRequest(CommUsb& camera)
{
    const uint8_t start = camera.model.firmware->sensorStart;
    // A model without a start request counts as success, with nothing sent.
    return start == protocol::kNoRequest || camera.driver.control({start, 0, 0});
}

int dennorStart(CommUsb& camera, int index)
{
    // Mode and speed come after the reset, which would otherwise discard them. The chain stops at
    // the first step that fails.
    return writeAll(camera, {{0x0100, 0}}) && softwareReset(camera) && sendStartRequest(camera) &&
                   camera.programMode(index) && camera.setFrameSpeed(camera.frameSpeed)
               ? 1
               : 0;
}

bool dennorMode(CommUsb& camera, int index)
{
    const ModeRow row = camera.modeRow(index);
    if (!writeAll(camera, {{0x0104, 0x0100}}) || !writeWindow(camera, row) ||
        !writeAll(camera, {{0x3040, row.readMode}, {0x0400, 0}, {0x0404, 16}, {0x034C, row.width},
                           {0x034E, row.height}, {0x0340, row.frameLength}, {0x0342, row.lineLength}}))
        return false;
    // Modes 3 and up keep the table's value, so the entry for the region of interest at index 5
    // isn't overwritten.
    if (index <= 2)
        camera.lineLengths[index] = row.lineLength;
    // In dennorModel() this holds for the 800 x 600 and 640 x 480 rows only.
    if (row.coarseIntegrationLow != 0 &&
        !writeAll(camera, {{0x0202, 16}, {0x3014, row.coarseIntegrationLow}, {0x3010, row.fineTiming},
                           {0x3018, 0}, {0x30D4, 0x1080}, {0x306E, 0x9080}, {0x3E00, 0x0010}}))
        return false;
    if (!writeAll(camera, {{0x0104, 0}}))
        return false;
    emptyDeadPixels(camera);
    return true;
}

bool dennorSpeed(CommUsb& camera, int speed)
{
    const FrameSpeed& s = camera.model.speeds[speed];
    // The clock values go in between writing 1 and 0 to 0x0104, and 0x0100 stays 0 until the final
    // write.
    if (!writeAll(camera, {{0x0104, 1}, {0x0100, 0}, {0x0304, s.preDivider}, {0x0306, s.multiplier}, {0x0300, 5},
                           {0x0302, 1}, {0x0308, 10}, {0x030A, 2}}))
        return false;
    platform::sleepMs(1);
    if (!writeAll(camera, {{0x301A, 0x90D8}, {0x0104, 0}}))
        return false;
    platform::sleepMs(10);
    return writeAll(camera, {{0x0100, 0x0100}});
}

// 9 MP sensor, and the 5 MP and 3 MP sensors of the same maker.

int pellitStart(CommUsb& camera, int)
{
    // Sets bit 9 of 0x3040. pellitMode later overwrites the whole register, and the read modes of
    // the pellit and quesso records, 577, 707 and 967, have that bit set too.
    if (!writeAll(camera, {{0x0100, 0}}) || !chipIdentityMatches(camera) || !softwareReset(camera) ||
        !writeAll(camera, {{0x0104, 1}}) || !modify(camera, 0x3040, 0, 1u << 9))
        return 0;
    // Sets the low six bits of both bytes to 14 and keeps the top two of each: 0xFFFF becomes
    // 0xCECE.
    for (uint16_t address : {0x3174, 0x3176, 0x3178})
        if (!modify(camera, address, 0x3F3F, (14u << 8) | 14u))
            return 0;
    // 0x3170 is changed in two steps that leave each other's bits alone: bit 10 is cleared, then
    // the low six bits are set to 15.
    return modify(camera, 0x30D4, 1u << 13, 0) && modify(camera, 0x308E, 0, (1u << 6) | (1u << 14) | (1u << 15)) &&
                   modify(camera, 0x3170, 1u << 10, 0) && modify(camera, 0x3170, 0x003F, 15) &&
                   sendStartRequest(camera) &&
                   writeAll(camera, {{0x301A, 0x00D0}, {0x301E, 0x000F}, {0x301A, 0x00D8}})
               ? 1
               : 0;
}

bool pellitMode(CommUsb& camera, int index)
{
    const ModeRow row = camera.modeRow(index);
    // The line length is read from the camera's table, not from the row, so the entry for this
    // index has to be right before the mode is set.
    if (!writeAll(camera, {{0x0104, 0x0100}}) || !writeWindow(camera, row) ||
        !writeAll(camera, {{0x3040, row.readMode}, {0x0400, row.scaleMode}, {0x0404, row.scaleFactor},
                           {0x034C, row.width}, {0x034E, row.height}, {0x300C, camera.lineLengths[index]},
                           {0x300A, row.frameLength}, {0x0104, 0}}))
        return false;
    emptyDeadPixels(camera);
    return true;
}

bool pellitSpeed(CommUsb& camera, int speed)
{
    const FrameSpeed& s = camera.model.speeds[speed];
    // If one of these writes after the first is refused, the function returns early and 0x0100
    // stays 0.
    if (!writeAll(camera, {{0x0100, 0}, {0x0104, 0x0100}, {0x0300, 4}, {0x0302, 1}, {0x0308, 8}, {0x030A, 1},
                           {0x0304, s.preDivider}, {0x0306, s.multiplier}, {0x301A, 0x90D8}, {0x0104, 0}}))
        return false;
    platform::sleepMs(10);
    return writeAll(camera, {{0x0100, 0x0100}});
}

}  // namespace

const SensorProgram& quarvelProgram()
{
    // The order is start, mode, speed. The mode and speed functions have the same signature, so
    // swapping them would compile unnoticed.
    static const SensorProgram program{quarvelStart, quarvelMode, quarvelSpeed, true};
    return program;
}

const SensorProgram& dennorProgram()
{
    static const SensorProgram program{dennorStart, dennorMode, dennorSpeed, true};
    return program;
}

const SensorProgram& pellitProgram()
{
    static const SensorProgram program{pellitStart, pellitMode, pellitSpeed, false};
    return program;
}

}  // namespace tqvorere
