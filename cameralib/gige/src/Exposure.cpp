// Exposure, snapshot exposure time, trigger frequency and count, debounce, and the switch
// between preview and snapshot operation.

#include <algorithm>
#include <cstdint>

#include <platform/Clock.h>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraTypes.h"
#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"
#include "RowTime.h"

using namespace yrgige;

namespace {

namespace p = protocol;

// Types in no group get YR_ERR_NO_DEVICE from the functions that ask here. Type 13 passes, so it
// can answer range queries and take a trigger frequency.
bool inGroups(int type)
{
    return typeGroup(type) != TypeGroup::None;
}

// Type 13 is in a group but takes no exposure value or snapshot record, so the functions for those
// ask here instead of inGroups.
bool inGroupsWithout13(int type)
{
    return inGroups(type) && type != 13;
}

// Microseconds per sensor row, worked out anew from the chip version and the slots, so it can
// change when a slot does. A result of 0 or less means unknown, and a caller that divides by it
// must test that first.
double rowTime(const Device& device)
{
    return rowTimeMicroseconds(device.chipVersion, device.slots);
}

// Rows from microseconds for types 4, 5, 7 and 8, limited to the rows of [lowest, highest]
// microseconds; false when the row time is unknown.
bool microsecondsToRows(const Device& device, int64_t t, int64_t lowest, int64_t highest, int64_t& rows)
{
    const double d = rowTime(device);
    if (d <= 0)
        return false;
    // Adding d - 1 before the cut rounds up when d is a whole number: with d = 40, 1000
    // microseconds give 1039 / 40 = 25 rows and 1001 give 1040 / 40 = 26.
    const auto toRows = [d](int64_t microseconds) { return static_cast<int64_t>((microseconds + d - 1) / d); };
    // The limits go through the same rounding as t, so a time on a limit gives exactly the limit's
    // rows. With d = 40 and 1000 to 500000 microseconds the result stays within 25 to 12500.
    rows = std::max(std::min(toRows(t), toRows(highest)), toRows(lowest));
    return true;
}

// Sends the flags as the first of four command bytes and reports through sent whether the camera
// took them. Preview uses 0x80, and so does trigger 3; the other snapshot triggers use 0xA0.
void sendSnapshotTrigger(Device& device, uint8_t flags, bool& sent)
{
    // The tag stays in a local because sendCommand gets a pointer into it.
    const auto tag = commandTag(p::kSnapshotTrigger);
    sent = sendCommand(device, tag.data(), std::array<uint8_t, 4>{flags, 0, 0, 0});
}

// The type-9/10/13 register program of snapshot operation.
void writeSnapshotProgram9(Device& device)
{
    // The order matters: 0x18C is written twice and ends at 0x1110, and 0xC0 comes last, once the
    // rest of the program is in place. switchSensorToPreview puts 0xC0 back to 1.
    const uint16_t writes[][2] = {
        {0x180, 0x1010}, {0x181, 0x729F}, {0x182, 0x729F}, {0x183, 0x729F}, {0x184, 0x729F}, {0x185, 0x701F},
        {0x186, 0x701F}, {0x187, 0x549F}, {0x188, 0x549F}, {0x189, 0x541F}, {0x18A, 0x541F}, {0x18B, 0x101F},
        {0x18C, 0x101F}, {0x18C, 0x1110}, {0xC0, 0x11},
    };
    for (const auto& write : writes)
        writeSensorAddress16(device, write[0], write[1]);
}

// Preview: the command's flag, and the sensors that leave trigger operation before the
// camera does.
void prepareSensorForPreview(Device& device, std::array<uint8_t, 4>& command)
{
    // Snapshot operation leaves this byte at 0, so it alone tells the two commands apart when no
    // trigger source is set.
    command[0] = 0x80;
    device.previewMode = 1;
    device.previewTrigger = 0;
    if (device.cameraType == 14) {
        // Slot 5 keeps a copy of what register 0x301A holds. Snapshot operation writes 0x11D4
        // there, which differs only in bit 8.
        device.slot(5) = 0x10D4;
        writeSensor16(device, 0x301A, 0x10D4);
        writeSensor16(device, 0x3026, 0xFFFF);
    } else if (device.cameraType == 15 || device.cameraType == 16) {
        // Clears bits 8 and 11 and sets bit 2, and switchSensorToSnapshot does the reverse. A slot
        // of 0x19D8 becomes 0x10DC here and 0x19D8 again there; the other bits stay as they were.
        device.slot(19) = uint16_t((device.slot(19) & 0xF6FF) | 0x0004);
        writeSensor16(device, 0x301A, device.slot(19));
    }
    device.trigger3 = false;
}

// Snapshot: the trigger source in the command, and for trigger 3 what type 14's camera and
// the sensor of types 7 and 8 need first; false when type 14's camera could not be told.
bool prepareSensorForSnapshot(Device& device, int trigger, std::array<uint8_t, 4>& command)
{
    const int type = device.cameraType;
    // A trigger outside 1 to 3 leaves the source byte at 0.
    if (trigger == 1 || trigger == 2) {
        command[3] = uint8_t(trigger);
    } else if (trigger == 3) {
        if (type == 14) {
            // Type 14 must hear of trigger 3 before the mode command goes out. A failure here ends
            // the change before that command and before trigger3 is touched.
            bool sent = false;
            sendSnapshotTrigger(device, 0x80, sent);
            if (!sent)
                return false;
        }
        command[3] = 3;
        if (type == 7 || type == 8) {
            // The same value as in preview operation. snapshotSlot22 replaces it with 0x4396 once
            // the camera has taken the command.
            device.slot(22) = 0x4006;
            writeSlot(device, 22);
        }
    }
    device.trigger3 = trigger == 3;
    return true;
}

// The trigger input and the output level of the I/O modes, into the command.
void addInputOutputModes(const int io[2], std::array<uint8_t, 4>& command)
{
    // Each mode changes a single bit and leaves the other alone. Neither prepare function writes
    // command[2], so it is 0 on entry and the clearing cases leave it 0.
    switch (io[0]) {
    case 1: command[2] |= 0x20; break;
    case 2: command[2] &= ~0x10; break;
    case 3: command[2] |= 0x10; break;
    default: command[2] &= ~0x20; break;
    }
    // The level is bit 4 of the byte whose low bits hold the trigger source: trigger 2 with level
    // 1 gives 0x12.
    if (io[1] == 1)
        command[3] |= 0x10;
    else
        command[3] &= ~0x10;
}

// The sensor's part of preview operation, once the camera has taken the command.
void switchSensorToPreview(Device& device)
{
    // Cases that return skip the 100 ms wait at the end, and those that break take it. Types 15
    // and 16 fall to the default because prepareSensorForPreview has already written their
    // register.
    switch (device.cameraType) {
    case 1: case 2:
        writeSensor8(device, 0x1B, 1);
        writeSensor8(device, 0x07, 0x388);
        writeSensor8(device, 0x20, 0x1B1);
        return;
    case 9: case 10: case 13:
        writeSensorAddress16(device, 0xC0, 1);
        return;
    case 14: {
        bool sent = false;
        sendSnapshotTrigger(device, 0x80, sent);
        return;
    }
    // Clears bits 8 to 11, where snapshotSlot22 puts the trigger source. The 49216 of type 5 is
    // 0xC040, which has the same four bits clear.
    case 4: device.slot(22) &= 0xF0FF; writeSlot(device, 22); break;
    case 5: device.slot(22) = 49216; writeSlot(device, 22); break;
    case 7: case 8: device.slot(22) = 0x4006; writeSlot(device, 22); break;
    default: break;
    }
    platform::sleepMs(100);
}

// Type 14's camera and sensor in snapshot operation; false when the camera could not be told.
bool switchType14ToSnapshot(Device& device, int trigger)
{
    // For trigger 3, prepareSensorForSnapshot has already sent the camera its flags, 0x80 instead
    // of 0xA0, and a second message would replace them.
    if (trigger != 3) {
        bool sent = false;
        sendSnapshotTrigger(device, 0xA0, sent);
        if (!sent)
            return false;
    }
    device.slot(5) = 0x11D4;
    writeSensor16(device, 0x301A, 0x11D4);
    // Register 0x3026 is where the sensor learns of trigger 3, as 0x301A gets the same value for
    // each trigger. Preview sets it to 0xFFFF.
    writeSensor16(device, 0x3026, trigger == 3 ? 0xFDF0 : 0x1FF0);
    return true;
}

// The trigger source in sensor slot 22 of types 4, 5, 7 and 8.
uint16_t snapshotSlot22(int type, int trigger, uint16_t value)
{
    // For types 4 and 5 the source sits in bits 8 to 11: 3 for trigger 1, 7 for trigger 2 and 1
    // for the rest. Type 4 keeps the other bits of the slot, some of which applyModeSlots sets;
    // type 5 gets whole values, 0xC340, 0xC740 and 0xC140.
    switch (type) {
    case 4:
        return trigger == 1   ? uint16_t((value & 0xF3FF) | 0x0300)
               : trigger == 2 ? uint16_t((value & 0xF7FF) | 0x0700)
                              : uint16_t((value & 0xF1FF) | 0x0100);
    case 5:
        return trigger == 1 ? 49984 : trigger == 2 ? 51008 : 49472;
    // Reached for types 7 and 8 only, because the caller passes no others. Preview's 0x4006 has
    // bits 8 and 9 clear, and each value here has them set.
    default:
        return trigger == 1 || trigger == 2 ? 0x4316 : trigger == 3 ? 0x4396 : 0x4306;
    }
}

// The sensor's part of snapshot operation, once the camera has taken the command; false
// when type 14's camera could not be told.
bool switchSensorToSnapshot(Device& device, int trigger)
{
    // Mirrors switchSensorToPreview, with its own waits: types 1 and 2 need 20 ms, type 14 returns
    // without one, and the rest wait 100 ms.
    switch (device.cameraType) {
    case 15: case 16:
        device.slot(19) = uint16_t((device.slot(19) & 0xFFFB) | 0x0900);
        writeSensor16(device, 0x301A, device.slot(19));
        break;
    case 9: case 10: case 13:
        writeSnapshotProgram9(device);
        break;
    case 14:
        return switchType14ToSnapshot(device, trigger);
    case 4: case 5: case 7: case 8:
        device.slot(22) = snapshotSlot22(device.cameraType, trigger, device.slot(22));
        writeSlot(device, 22);
        break;
    case 1: case 2:
        writeSensor8(device, 0x1B, 0);
        writeSensor8(device, 0x07, 0x398);
        writeSensor8(device, 0x20, 0x3D5);
        platform::sleepMs(20);
        return true;
    default:
        break;
    }
    platform::sleepMs(100);
    return true;
}

// Called only after the camera and the sensor have both changed over. It keeps the mode twice, in
// the snapshot record and in the preview fields that YR_GetPreviewSnapMode answers from, so both
// must be set together.
YR_STATUS finishPreviewSnapMode(Device& device, int mode, int trigger)
{
    device.snap.mode = mode;
    device.snap.trigger = trigger;
    device.previewMode = mode;
    device.previewTrigger = trigger;
    device.restartPacketNumbering = true;
    return YR_SUCCESS;
}

}  // namespace

// Exposure

YRGIGE_API YR_STATUS YR_SetExposureEnable(int on, int index)
{
    return exportCall("YR_SetExposureEnable", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // Only stored in the device's record; no register or command is written here.
        device.exposure.enable = on;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetExposureEnable(int* on, int index)
{
    return exportCall("YR_GetExposureEnable", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        *on = device.exposure.enable;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetExposureAuto(int on, int index)
{
    return exportCall("YR_SetExposureAuto", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // Stored as given, like the enable flag, without a message to the camera.
        device.exposure.autoExposure = on;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetExposureAuto(int* on, int index)
{
    return exportCall("YR_GetExposureAuto", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        *on = device.exposure.autoExposure;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetExposureRange(int, int, int index)
{
    // The two unnamed arguments are not used: the range follows from the camera type alone.
    // YR_SetExposureValue limits to what is stored here, so this has to run before it.
    return exportCall("YR_SetExposureRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        ExposureBlock& block = device.exposure;
        switch (device.cameraType) {
        case 1: case 2: block.maximum = 32765; block.minimum = 1; return YR_SUCCESS;
        case 4: block.maximum = 16383; block.minimum = 1; return YR_SUCCESS;
        case 5: case 7: case 8: {
            // Without a known row time the range in rows cannot be computed; it stays.
            const double d = rowTime(device);
            if (d <= 0)
                return YR_ERR_FAILED;
            // The rows that fit into two seconds, the longest snapshot time: a row time of 50
            // microseconds gives 40000.
            block.maximum = static_cast<int32_t>(2000000 / d);
            block.minimum = 1;
            return YR_SUCCESS;
        }
        case 9: case 10: block.maximum = 65535; block.minimum = 1; return YR_SUCCESS;
        // An empty range, since type 13 takes no exposure value.
        case 13: block.maximum = 0; block.minimum = 0; return YR_SUCCESS;
        case 14: block.maximum = 65534; block.minimum = 2; return YR_SUCCESS;
        case 15: case 16: block.maximum = 65535; block.minimum = 1; return YR_SUCCESS;
        default: return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetExposureRange(YR_Range* range, int index)
{
    return exportCall("YR_GetExposureRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        // Types with a constant range answer it directly, even before YR_SetExposureRange has run.
        // The others answer what that function stored, because for types 5, 7 and 8 it depends on
        // the row time. Type 13 falls to the default.
        switch (device.cameraType) {
        case 1: case 2: *range = {32765, 1}; return YR_SUCCESS;
        case 14: *range = {65534, 2}; return YR_SUCCESS;
        case 15: case 16: *range = {65535, 1}; return YR_SUCCESS;
        case 4: case 5: case 7: case 8: case 9: case 10:
            *range = {device.exposure.maximum, device.exposure.minimum};
            return YR_SUCCESS;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetExposureValue(int rows, int index)
{
    // Limits the rows to the stored range, keeps them in exposure.value and the slots, and writes
    // them in the way each type needs. YR_SetSnapExpTime comes through here as well for types 1,
    // 2, 9, 10 and 14 to 16.
    return exportCall("YR_SetExposureValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        const int type = device.cameraType;
        if (!inGroupsWithout13(type))
            return YR_ERR_NO_DEVICE;
        // The minimum is applied last and so wins. With type 14's range of 2 to 65534, a request
        // for 1 row becomes 2.
        int v = std::max(std::min(rows, device.exposure.maximum), device.exposure.minimum);
        device.exposure.value = v;
        switch (type) {
        case 1: case 2:
            device.slot(15) = uint16_t(v);
            writeSensor8(device, 0xAF, 0);
            writeSlot(device, 15);
            break;
        case 4:
            device.slot(15) = uint16_t(v);
            writeSlot(device, 15);
            break;
        case 5: case 7: case 8:
            // Slots are 16 bits wide, so the value is split over two: 70000 rows put 1 in slot 18
            // and 4464 in slot 15. YR_GetExposureValue joins them again.
            device.slot(18) = uint16_t(v >> 16);
            device.slot(15) = uint16_t(v & 0xFFFF);
            writeSlot(device, 18);
            writeSlot(device, 15);
            if (type == 5) {
                // Type 5's camera is also told how far the exposure runs past the frame, in
                // microseconds. With a row time of 50 and a height of 1536, 2000 rows give 464 *
                // 50 = 23200; an exposure shorter than the frame gives a negative figure, sent as
                // 0.
                const int64_t n = static_cast<int64_t>(rowTime(device) * (v - device.height));
                const auto tag = commandTag(p::kExposureValue);
                sendCommand(device, tag.data(), static_cast<uint32_t>(n > 0 ? n : 0));
            }
            break;
        case 9: case 10: {
            device.slot(15) = uint16_t(v);
            // The size comes from the sensor slots. The call also sets the device's region width
            // and height to it.
            YR_Resolution window{};
            YR_GetResolution(&window, index);
            const int w = window.width;
            const int h = window.height;
            // The division by 62 is a whole-number one and the last division by 10 drops the rest.
            // For 1280 x 1024: 1304 / 62 = 21, (21 + 4.65) * 1024 + 51.36 = 26316.96, cut to
            // 26316, gives 2631.
            const int timing = static_cast<int>(((w / 8 * 8 + 24) / 62 + 4.65) * h + 51.36) / 10;
            writeSensorAddress16(device, 0xC8, uint16_t(timing));
            // Limited to what 16 bits hold, and never 0, whatever range is stored.
            writeSensorAddress16(device, 0xC9, uint16_t(std::clamp(v, 1, 65535)));
            break;
        }
        case 14:
            device.slot(15) = uint16_t(v);
            // Slot 19 is the line length that the window functions set for type 14. The register
            // takes 256 more, the same sum that writeType14Window writes.
            writeSensor16(device, 0x0342, uint16_t(device.slot(19) + 256));
            writeSensor16(device, 0x0202, device.slot(15));
            break;
        case 15: case 16:
            device.slot(15) = uint16_t(v);
            writeSensor16(device, 0x3012, uint16_t(v));
            break;
        }
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetExposureValue(int* rows, int index)
{
    // Answers from the slots and does not read the sensor.
    return exportCall("YR_GetExposureValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (rows == nullptr)
            return YR_ERR_PARAM;
        const int type = device.cameraType;
        if (!inGroupsWithout13(type))
            return YR_ERR_NO_DEVICE;
        // Joins the halves from YR_SetExposureValue: slot 18 = 1 and slot 15 = 4464 give 70000.
        // Only four bits of slot 18 count, so the result has at most 20 bits.
        if (type == 5 || type == 7 || type == 8)
            *rows = ((device.slot(18) & 0xF) << 16) + device.slot(15);
        else
            *rows = device.slot(15);
        // YR_SetSnapExpTime writes the slots of types 4, 5, 7 and 8 without touching
        // exposure.value; this brings it up to date.
        device.exposure.value = *rows;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetExposureInfo(YR_ExposureInfo* info, int index)
{
    // Fills the record step by step and stops at the first getter that fails, leaving the
    // remaining fields as the caller had them and still answering YR_SUCCESS. Type 13 has no range
    // to answer, so it gets only the two flags.
    return exportCall("YR_GetExposureInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (info == nullptr)
            return YR_ERR_PARAM;
        int value = 0;
        if (YR_GetExposureAuto(&value, index) != YR_SUCCESS)
            return YR_SUCCESS;
        info->autoExposure = value;
        if (YR_GetExposureEnable(&value, index) != YR_SUCCESS)
            return YR_SUCCESS;
        info->enable = value;
        YR_Range range{};
        if (YR_GetExposureRange(&range, index) != YR_SUCCESS)
            return YR_SUCCESS;
        info->maximum = range.maximum;
        info->minimum = range.minimum;
        if (YR_GetExposureValue(&value, index) == YR_SUCCESS)
            info->value = value;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetExposureInfo(YR_ExposureInfo info, int index)
{
    return exportCall("YR_SetExposureInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        YR_STATUS status = YR_SetExposureEnable(info.enable, index);
        // Each step runs even after a failure, and the status words are combined bit by bit, so
        // two different failures can give a value that is neither of them. The range must come
        // before the value, which is limited to it.
        status |= YR_SetExposureAuto(info.autoExposure, index);
        status |= YR_SetExposureRange(info.maximum, info.minimum, index);
        status |= YR_SetExposureValue(info.value, index);
        return status;
    });
}

// Snapshot exposure time

YRGIGE_API YR_STATUS YR_SetSnapExpTime(int microseconds, int index)
{
    // Keeps the requested time and turns it into rows by a formula for each type. Where a divisor
    // or the row time is unusable, the rows stay as they were and the answer is still YR_SUCCESS.
    return exportCall("YR_SetSnapExpTime", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        const int type = device.cameraType;
        if (!inGroupsWithout13(type))
            return YR_ERR_NO_DEVICE;
        device.snap.exposureTime = microseconds;
        // The formulas need 64 bits: t * 1000 leaves the int range from 2147484 microseconds on.
        const int64_t t = microseconds;
        // Divisors that the register table can leave at 0 keep the exposure as it was.
        switch (type) {
        case 1: case 2: {
            // Slots 16 and 3 together make up the length of a row. With 244 + 1280 = 1524, slot 19
            // at 180 and t = 10000, the rows are (270000 - 180) / 1524 = 177. Dividing by 1000
            // before multiplying cuts t * 27 to whole thousands.
            const int64_t divisor = int64_t(device.slot(16)) + device.slot(3);
            if (divisor > 0)
                YR_SetExposureValue(static_cast<int>(((t * 27 / 1000) * 1000 - device.slot(19)) / divisor), index);
            break;
        }
        case 4: {
            int64_t rows = 0;
            // Goes straight to the slot, so the limits are these microseconds and not the stored
            // exposure range.
            if (microsecondsToRows(device, t, 1000, 500000, rows)) {
                device.slot(15) = uint16_t(rows);
                writeSlot(device, 15);
            }
            break;
        }
        case 5: case 7: case 8: {
            int64_t rows = 0;
            // The same 10 to 2000000 microseconds that YR_GetSnapExpTimeRange answers.
            if (microsecondsToRows(device, t, 10, 2000000, rows)) {
                device.slot(15) = uint16_t(rows & 0xFFFF);
                device.slot(18) = uint16_t((rows >> 16) & 0xF);
                writeSlot(device, 15);
                writeSlot(device, 18);
            }
            break;
        }
        case 9: case 10:
            // One unit stands for 10 microseconds, so the shortest snapshot time of 10 gives 1.
            YR_SetExposureValue(static_cast<int>(t / 10), index);
            break;
        case 14:
            // Slot 19 is the line length, 2654 for a width of 1280. A time of 10000 microseconds
            // then gives (1600000 - 1010) / 2654 = 602 rows.
            if (device.slot(19) > 0)
                YR_SetExposureValue(static_cast<int>((t * 160 - 1010) / device.slot(19)), index);
            break;
        case 15: case 16:
            // This comes to 16.5 microseconds a row: 10000 microseconds give 1000000 / 1650 = 606
            // rows.
            YR_SetExposureValue(static_cast<int>((t * 1000 / 10) / 1650), index);
            break;
        }
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetSnapExpTime(int* microseconds, int index)
{
    return exportCall("YR_GetSnapExpTime", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (microseconds == nullptr)
            return YR_ERR_PARAM;
        // The answer is the time last stored, not one worked back from the rows, so rounding in
        // the conversion does not show.
        if (!inGroupsWithout13(device.cameraType))
            return YR_ERR_NO_DEVICE;
        *microseconds = device.snap.exposureTime;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetSnapExpTimeRange(YR_Range* range, int index)
{
    return exportCall("YR_GetSnapExpTimeRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        // Type 13 is let through here and answers an empty range, 0 to 0.
        if (!inGroups(device.cameraType))
            return YR_ERR_NO_DEVICE;
        *range = device.cameraType == 13 ? YR_Range{0, 0} : YR_Range{2000000, 10};
        return YR_SUCCESS;
    });
}

// Trigger

YRGIGE_API YR_STATUS YR_GetTrigFreqRange(YR_Range* range, int index)
{
    return exportCall("YR_GetTrigFreqRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        if (!inGroups(device.cameraType))
            return YR_ERR_NO_DEVICE;
        range->minimum = 1;
        // The maximum depends on the type and on the present frame width, so a caller has to ask
        // again after changing the size.
        triggerFrequencyMaximum(device.cameraType, device.width, range->maximum);
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetTrigImgCountRange(YR_Range* range, int index)
{
    return exportCall("YR_GetTrigImgCountRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        // The largest image count is the type's trigger frequency maximum at the present width,
        // and the smallest is 0.
        if (!inGroupsWithout13(device.cameraType))
            return YR_ERR_NO_DEVICE;
        *range = {triggerFrequencyMaximumForAnyWidth(device.cameraType, device.width), 0};
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetSnapTrigFreqImgCount(int frequency, int count, int index)
{
    return exportCall("YR_SetSnapTrigFreqImgCount", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (!inGroups(device.cameraType))
            return YR_ERR_NO_DEVICE;
        const int maximum = triggerFrequencyMaximumForAnyWidth(device.cameraType, device.width);
        // Raising the frequency to 1 keeps a request of 0 or less from reaching the division below
        // as a zero divisor.
        const int limited = std::min(std::max(frequency, 1), maximum);
        const auto period = commandTag(p::kTriggerPeriod);
        // The camera takes a period in microseconds, with the rest dropped: 30 per second gives
        // 33333.
        sendCommand(device, period.data(), static_cast<uint32_t>(1000000 / limited));
        const auto images = commandTag(p::kImageCount);
        sendCommand(device, images.data(), static_cast<uint32_t>(std::max(count, 0)));
        // The record keeps both figures as asked for, not as limited for the camera: a frequency
        // of 0 is sent as a period of 1000000 and read back as 0.
        device.snap.triggerFrequency = frequency;
        device.snap.imageCount = count;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetSnapTrigFreqImgCount(int* frequency, int* count, int index)
{
    return exportCall("YR_GetSnapTrigFreqImgCount", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (frequency == nullptr || count == nullptr)
            return YR_ERR_PARAM;
        if (!inGroupsWithout13(device.cameraType))
            return YR_ERR_NO_DEVICE;
        *frequency = device.snap.triggerFrequency;
        *count = device.snap.imageCount;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetSnapDebounceTime(int time, int index)
{
    return exportCall("YR_SetSnapDebounceTime", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        sendCommand(device, p::kDebounceTime, static_cast<uint32_t>(time));
        device.snap.debounceTime = time;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetSnapDebounceTime(int* time, int index)
{
    return exportCall("YR_GetSnapDebounceTime", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (time == nullptr)
            return YR_ERR_PARAM;
        *time = device.snap.debounceTime;
        return YR_SUCCESS;
    });
}

// Snapshot record

YRGIGE_API YR_STATUS YR_SetSnapInfo(YR_SnapInfo info, int index)
{
    // Limits the caller's record, stores it, then applies it through the single setters. The range
    // fields of the caller are ignored and filled from the camera type and the frame width.
    return exportCall("YR_SetSnapInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (!inGroupsWithout13(device.cameraType))
            return YR_ERR_NO_DEVICE;
        YR_SnapInfo& record = device.snap;
        record.mode = info.mode;
        record.trigger = info.trigger;
        record.debounceTime = info.debounceTime;
        record.imageCount = info.imageCount;
        YR_Range exposureRange{};
        YR_GetSnapExpTimeRange(&exposureRange, index);
        record.exposureMaximum = exposureRange.maximum;
        record.exposureMinimum = exposureRange.minimum;
        // The type check above rules out the empty range, so the limits are 10 and 2000000: a time
        // of 5 becomes 10.
        record.exposureTime = std::max(std::min(info.exposureTime, exposureRange.maximum), exposureRange.minimum);
        record.frequencyMaximum = triggerFrequencyMaximumForAnyWidth(device.cameraType, device.width);
        record.frequencyMinimum = 1;
        record.triggerFrequency =
            std::max(std::min(info.triggerFrequency, record.frequencyMaximum), record.frequencyMinimum);
        record.ioMode = info.ioMode;
        record.ioLevel = info.ioLevel;
        // The setters below write into device.snap themselves; preview operation, for one, sets
        // its trigger to 0. The copy keeps the values as they were before the first call.
        const YR_SnapInfo applied = record;
        YR_SetPreviewSnapMode(applied.mode, applied.trigger, index);
        YR_SetSnapDebounceTime(applied.debounceTime, index);
        YR_SetSnapExpTime(applied.exposureTime, index);
        YR_SetSnapTrigFreqImgCount(applied.triggerFrequency, applied.imageCount, index);
        YR_SetSnapIOMode(applied.ioMode, applied.ioLevel, index);
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetSnapInfo(YR_SnapInfo* info, int index)
{
    return exportCall("YR_GetSnapInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (info == nullptr)
            return YR_ERR_PARAM;
        if (!inGroups(device.cameraType))
            return YR_ERR_NO_DEVICE;
        // The ranges and I/O modes are refreshed in the device's own record before it is copied
        // out, so this getter also changes the stored state.
        YR_SnapInfo& record = device.snap;
        YR_Range range{};
        YR_GetSnapExpTimeRange(&range, index);
        record.exposureMaximum = range.maximum;
        record.exposureMinimum = range.minimum;
        record.frequencyMaximum = triggerFrequencyMaximumForAnyWidth(device.cameraType, device.width);
        record.frequencyMinimum = 1;
        // Zeroed so that the record gets defined values whatever the call below answers.
        int modes[2] = {};
        YR_GetSnapIOMode(modes, index);
        record.ioMode = modes[0];
        record.ioLevel = modes[1];
        *info = record;
        return YR_SUCCESS;
    });
}

// Preview and snapshot operation

YRGIGE_API YR_STATUS YR_SetPreviewSnapMode(int mode, int trigger, int index)
{
    // The change has a fixed order: prepare the sensor, send the camera the mode command, switch
    // the sensor, record the new mode. A failure on the way returns before finishPreviewSnapMode,
    // so no new mode is recorded in the snapshot record.
    return exportCall("YR_SetPreviewSnapMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        const int type = device.cameraType;
        // Anything but 0 (snapshot) or 1 (preview) counts as preview.
        if (mode != 0 && mode != 1)
            mode = 1;
        // Trigger 3 exists for types 7, 8 and 14 only; elsewhere anything above 2 becomes 1.
        if (type != 7 && type != 8 && type != 14 && trigger > 2)
            trigger = 1;
        // Has to come before trigger is set to 0 for preview below, or the condition could not
        // hold.
        if (device.chipVersion != 0x1801 && device.chipVersion != 0x2C01 && trigger == 3 && mode == 1)
            writeRegisters(device, p::kRegFlash, {0});
        int io[2] = {};
        YR_GetSnapIOMode(io, index);
        std::array<uint8_t, 4> command{};
        if (mode == 1) {
            trigger = 0;
            prepareSensorForPreview(device, command);
        } else if (!prepareSensorForSnapshot(device, trigger, command)) {
            return YR_ERR_FAILED;
        }
        // Must follow the preparation, which assigns the whole of command[3] and would wipe out
        // the level bit.
        addInputOutputModes(io, command);
        if (!sendCommand(device, p::kSnapshotMode, command))
            return YR_ERR_FAILED;
        if (mode == 1)
            switchSensorToPreview(device);
        else if (!switchSensorToSnapshot(device, trigger))
            return YR_ERR_FAILED;
        return finishPreviewSnapMode(device, mode, trigger);
    });
}

YRGIGE_API YR_STATUS YR_GetPreviewSnapMode(int* modeAndTrigger, int index)
{
    // The caller's array must hold two ints: the mode, then the trigger.
    return exportCall("YR_GetPreviewSnapMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (modeAndTrigger == nullptr)
            return YR_ERR_PARAM;
        modeAndTrigger[0] = device.previewMode;
        modeAndTrigger[1] = device.previewTrigger;
        return YR_SUCCESS;
    });
}
