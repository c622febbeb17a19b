// Black level and gain operations, by camera type group.

#include <algorithm>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "CameraTypes.h"
#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"

using namespace yrgige;

namespace {

namespace p = protocol;

// The casts are needed because the operators promote to int; the other bits of the word are kept.
void setBit(uint16_t& value, uint16_t bit, bool on)
{
    value = on ? static_cast<uint16_t>(value | bit) : static_cast<uint16_t>(value & ~bit);
}

// Type 13 is ruled out by number, whatever group it belongs to: its gains are neither stored nor
// read.
bool isGainType(int type)
{
    const TypeGroup group = typeGroup(type);
    return group != TypeGroup::None && type != 13;
}

// The limits [low, high] of a range setter.
struct Limits {
    int low, high;
};

// Adjusts {maximum, minimum} into the limits: each end within them, the maximum above the
// minimum (else the upper limit). True when nothing had to change.
bool limitRange(const Limits& limits, int maximum, int minimum, YR_Range& stored)
{
    // The minimum is clamped first because the maximum is compared with the clamped value. With
    // limits 8 to 128, a maximum of 200 and a minimum of 3 are stored as 128 and 8 and give false;
    // a maximum of 10 with a minimum of 20 becomes 128 and 20.
    int adjustedMinimum = std::clamp(minimum, limits.low, limits.high);
    int adjustedMaximum = maximum > limits.high || maximum <= adjustedMinimum ? limits.high : maximum;
    stored = {adjustedMaximum, adjustedMinimum};
    return adjustedMaximum == maximum && adjustedMinimum == minimum;
}

// Gives false and leaves limits untouched for a type without gain limits, type 13 included.
// YR_SetGainRange and YR_GetGainRange both rest on this table.
bool gainLimits(int type, Limits& limits)
{
    switch (type) {
    case 1: case 9: limits = {1, 630}; return true;
    case 2: limits = {1, 4}; return true;
    case 4: limits = {1, 15}; return true;
    case 5: case 7: case 8: limits = {8, 128}; return true;
    case 10: limits = {1, 5}; return true;
    case 14: limits = {1, 319}; return true;
    case 15: case 16: limits = {1, 224}; return true;
    default: return false;
    }
}

// In the order of the gain values and of slots 10 to 14: global, G1, G2, R, B.
const uint16_t kGainRegisters16[5] = {0x305E, 0x3056, 0x305C, 0x305A, 0x3058};

// White-balance values of types 1 and 9: R, G1, G1, B, each times 10.24.
void sendWhiteBalance(Device& device, const YR_GainValue& g)
{
    // The cast drops the fraction: a gain of 110 gives 1126.4 and is sent as 1126, and 80 gives
    // 819.
    const auto scaled = [](int value) { return static_cast<uint32_t>(static_cast<int>(value * 10.24)); };
    writeRegisters(device, p::kRegWhiteBalance, {scaled(g.r), scaled(g.g1), scaled(g.g1), scaled(g.b)});
}

// Three spans with different codings: 3 becomes 0x18, 5 becomes 0x54 and 9 becomes 0x61. 8 comes
// out as 0x60, which already looks like the top span, and decodeType4 reads it there as 0 + 8. A
// value outside 1 to 15 leaves code untouched.
bool type4Code(int v, uint16_t& code)
{
    if (v >= 1 && v <= 4)
        code = uint16_t(v * 8);
    else if (v >= 5 && v <= 8)
        code = uint16_t((v * 4) | 0x40);
    else if (v >= 9 && v <= 15)
        code = uint16_t((v - 8) | 0x60);
    else
        return false;
    return true;
}

// Up to 32 the code is the value itself. From 33 to 48 it moves once in four steps: 33 to 35 all
// give 0x50, and 36 gives 0x54. Above that the distance from 48 goes into the high byte, so 128
// gives 80 << 8 | 0x60 = 0x5060.
bool type578Code(int v, uint16_t& code)
{
    if (v >= 8 && v <= 32)
        code = uint16_t(v);
    else if (v >= 33 && v <= 48)
        code = uint16_t((static_cast<int>((v - 32) * 0.25 + 4) * 4) | 0x40);
    else if (v >= 49 && v <= 128)
        code = uint16_t(((v - 48) << 8) | 0x60);
    else
        return false;
    return true;
}

// Steps get coarser as the gain rises: 1, 2, 4, 8 and then 16 values share a code. 64 and 65 both
// give 0x1841, 128 gives 0x1C41, 192 gives 0x1CC1 and 256 gives 0x1DC1. The offsets make each span
// above the first start at 1 in its low bits.
bool type14Code(int v, uint16_t& code)
{
    if (v >= 1 && v <= 63)
        code = uint16_t(v | 0x1040);
    else if (v >= 64 && v <= 127)
        code = uint16_t(((v - 62) / 2) | 0x1840);
    else if (v >= 128 && v <= 191)
        code = uint16_t(((v - 124) / 4) | 0x1C40);
    else if (v >= 192 && v <= 255)
        code = uint16_t(((v - 184) / 8) | 0x1CC0);
    else if (v >= 256 && v <= 319)
        code = uint16_t(((v - 240) / 16) | 0x1DC0);
    else
        return false;
    return true;
}

// Inverse of type4Code. The top span has to be tested first, since its codes have bit 6 set as
// well. 0x54 has bit 6 set and 20 in its low six bits, so it gives 2 * 20 * 0.125 = 5.
int decodeType4(uint16_t code)
{
    if ((code & 0x60) == 0x60)
        return (code & 7) + 8;
    return static_cast<int>((((code >> 6) & 1) + 1) * (code & 0x3F) * 0.125);
}

// Keeps the order global, G1, G2, R, B that YR_GetGainValue unpacks by position.
void storeGains(Device& device, const YR_GainValue& g)
{
    const int32_t values[5] = {g.global, g.g1, g.g2, g.r, g.b};
    std::copy(values, values + 5, device.gain.gain);
}

// The gain block's enable and automatic flags: kept for the types with gains, sent nowhere.
YR_STATUS setGainFlag(const char* name, int32_t GainBlock::*flag, int on, int index)
{
    return exportCall(name, YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (!isGainType(device.cameraType))
            return YR_ERR_NO_DEVICE;
        // The member pointer selects the flag. The number is kept as given, not reduced to 0 or 1,
        // and the getter returns that same number.
        device.gain.*flag = on;
        return YR_SUCCESS;
    });
}

YR_STATUS getGainFlag(const char* name, int32_t GainBlock::*flag, int* on, int index)
{
    return exportCall(name, YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // The pointer is checked before the type, and *on is written only on success.
        if (on == nullptr)
            return YR_ERR_PARAM;
        if (!isGainType(device.cameraType))
            return YR_ERR_NO_DEVICE;
        *on = device.gain.*flag;
        return YR_SUCCESS;
    });
}

}  // namespace

// Black level

YRGIGE_API YR_STATUS YR_SetBlackLevelEnable(int on, int index)
{
    return exportCall("YR_SetBlackLevelEnable", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        switch (device.cameraType) {
        // Slot 5 holds a control word shared with YR_SetBlackLevelAuto, so a single bit is changed
        // and the whole word sent. For types 1, 2 and 14 both functions use the same bit in
        // opposite senses: switching the level on makes automatic read as off.
        case 1: case 2:
            setBit(device.slot(5), 0x01, on != 0);
            writeSlot(device, 5);
            return YR_SUCCESS;
        // Here the bit means "off", hence the inverted test, and automatic has a bit of its own.
        case 4: case 5:
            setBit(device.slot(5), 0x02, on == 0);
            writeSlot(device, 5);
            return YR_SUCCESS;
        case 14:
            setBit(device.slot(5), 0x08, on != 0);
            writeSensor16(device, 0x301A, device.slot(5));
            return YR_SUCCESS;
        // Known types without this function answer "not supported"; a type in none of the lists
        // counts as no device.
        case 7: case 8: case 9: case 10: case 13: case 15: case 16:
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetBlackLevelEnable(int* on, int index)
{
    return exportCall("YR_GetBlackLevelEnable", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        // The answer comes from the word kept in the device, so nothing is asked of the camera.
        const uint16_t control = device.slot(5);
        switch (device.cameraType) {
        case 1: case 2: *on = control & 0x01; return YR_SUCCESS;
        case 4: case 5: *on = (control & 0x02) == 0; return YR_SUCCESS;
        case 14: *on = (control & 0x08) != 0; return YR_SUCCESS;
        // These types report the level as on along with the error, so a caller that ignores the
        // status still finds a defined value.
        case 7: case 8: case 9: case 10: case 13: case 15: case 16: *on = 1; return YR_ERR_NOT_SUPPORTED;
        default: return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetBlackLevelAuto(int on, int index)
{
    return exportCall("YR_SetBlackLevelAuto", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        switch (device.cameraType) {
        // The bit stands for manual control in these types, so automatic clears it.
        case 1: case 2: case 4: case 5:
            setBit(device.slot(5), 0x01, on == 0);
            writeSlot(device, 5);
            return YR_SUCCESS;
        // Types 9 and 10 set the bit for automatic, the reverse of the group above, and send the
        // word with writeRegisters to the register their slot names.
        case 9: case 10:
            setBit(device.slot(5), 0x01, on != 0);
            writeRegisters(device, device.slots[5].reg, {device.slot(5)});
            return YR_SUCCESS;
        case 14:
            setBit(device.slot(5), 0x08, on == 0);
            writeSensor16(device, 0x301A, device.slot(5));
            return YR_SUCCESS;
        case 7: case 8: case 13: case 15: case 16:
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetBlackLevelAuto(int* on, int index)
{
    return exportCall("YR_GetBlackLevelAuto", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        const uint16_t control = device.slot(5);
        switch (device.cameraType) {
        case 1: case 2: case 4: case 5: *on = (control & 0x01) == 0; return YR_SUCCESS;
        case 14: *on = (control & 0x08) == 0; return YR_SUCCESS;
        // *on is left as the caller had it, unlike the next group, which gets 1.
        case 9: case 10: return YR_ERR_NOT_SUPPORTED;
        case 7: case 8: case 13: case 15: case 16: *on = 1; return YR_ERR_NOT_SUPPORTED;
        default: return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetBlackLevelRange(int maximum, int minimum, int index)
{
    return exportCall("YR_SetBlackLevelRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        Limits limits{};
        switch (device.cameraType) {
        case 1: case 2: limits = {-127, 127}; break;
        case 4: case 5: limits = {-255, 255}; break;
        case 14: limits = {0, 4095}; break;
        case 7: case 8: case 9: case 10: case 13: case 15: case 16:
            // An empty range also governs YR_SetBlackLevelValue: after this it refuses any level
            // but 0 with YR_ERR_PARAM before looking at the type.
            device.blackLevelRange = {0, 0};
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
        // YR_ERR_PARAM does not mean the old range was kept: the adjusted one is already stored.
        return limitRange(limits, maximum, minimum, device.blackLevelRange) ? YR_SUCCESS : YR_ERR_PARAM;
    });
}

YRGIGE_API YR_STATUS YR_GetBlackLevelRange(YR_Range* range, int index)
{
    return exportCall("YR_GetBlackLevelRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        switch (device.cameraType) {
        case 1: case 2: case 4: case 5: case 14:
            *range = device.blackLevelRange;
            return YR_SUCCESS;
        case 7: case 8: case 9: case 10:
            // This getter changes state: it clears the stored range for these types, while the
            // group below reports it as it stands.
            device.blackLevelRange = {0, 0};
            *range = device.blackLevelRange;
            return YR_ERR_NOT_SUPPORTED;
        case 13: case 15: case 16:
            *range = device.blackLevelRange;
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetBlackLevelValue(const int32_t value[5], int index)
{
    return exportCall("YR_SetBlackLevelValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (value == nullptr)
            return YR_ERR_PARAM;
        // value[0] is neither checked nor used. The check comes before the type is looked at and
        // before anything is stored or sent, so one bad level refuses the whole set.
        for (int i = 1; i <= 4; ++i)
            if (value[i] < device.blackLevelRange.minimum || value[i] > device.blackLevelRange.maximum)
                return YR_ERR_PARAM;
        switch (device.cameraType) {
        case 1: case 2:
            // Only value[1] counts for these types. -1 is stored as 254, 0xFE, and the getter
            // turns it back with 126 - 127.
            device.slot(6) = static_cast<uint16_t>(value[1] < 0 ? value[1] + 255 : value[1]);
            writeSlot(device, 6);
            return YR_SUCCESS;
        case 4: case 5:
            // Four separate levels go to slots 6 to 9, negatives in nine bits: -1 becomes 511,
            // 0x1FF, and -255 becomes 0x101. All four slots are filled before the first is sent.
            for (int i = 1; i <= 4; ++i)
                device.slot(5 + i) = static_cast<uint16_t>(value[i] < 0 ? value[i] + 512 : value[i]);
            for (int k = 6; k <= 9; ++k)
                writeSlot(device, k);
            return YR_SUCCESS;
        case 14:
            device.slot(6) = static_cast<uint16_t>(value[1]);
            setBit(device.slot(5), 0x08, false);
            writeSensor16(device, 0x301A, device.slot(5));
            writeSensor16(device, 0x301E, device.slot(6));
            return YR_SUCCESS;
        case 7: case 8:
            return YR_ERR_NOT_SUPPORTED;
        case 9: case 10: case 13: case 15: case 16:
            device.slot(6) = 0;
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetBlackLevelValue(int32_t value[5], int index)
{
    return exportCall("YR_GetBlackLevelValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (value == nullptr)
            return YR_ERR_PARAM;
        switch (device.cameraType) {
        case 1: case 2: {
            // The setter stores a negative level v as v + 255, so -127 is 0x80.
            const int stored = device.slot(6);
            // Bit 7 marks a negative level; positive ones end at 127 and never reach it.
            value[1] = (stored & 0x80) != 0 ? (stored & 0x7F) - 127 : stored;
            value[2] = value[3] = value[4] = 0;
            return YR_SUCCESS;
        }
        case 14:
            value[1] = device.slot(6);
            value[2] = value[3] = value[4] = 0;
            return YR_SUCCESS;
        case 4: case 5:
            for (int i = 1; i <= 4; ++i) {
                const int stored = device.slot(5 + i);
                // Bit 8 is the sign: 0x1FF gives 255 - 256 = -1. A bare 0x100 is read as 0, not as
                // -256.
                value[i] = (stored & 0x100) != 0 && stored != 0x100 ? (stored & 0xFF) - 256 : stored & 0xFF;
            }
            return YR_SUCCESS;
        case 7: case 8: case 9: case 10: case 13: case 15: case 16:
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetBlackLevelInfo(YR_BlackLevelInfo* info, int index)
{
    return exportCall("YR_GetBlackLevelInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (info == nullptr)
            return YR_ERR_PARAM;
        YR_BlackLevelInfo read{};
        YR_Range range{};
        // The results are ORed, so the sum is YR_SUCCESS only if all four calls succeeded;
        // otherwise it can be a mix of codes matching no single one. The reads go into a local,
        // and *info is filled even then.
        YR_STATUS status = YR_GetBlackLevelAuto(&read.autoLevel, index);
        status |= YR_GetBlackLevelEnable(&read.enable, index);
        status |= YR_GetBlackLevelRange(&range, index);
        status |= YR_GetBlackLevelValue(read.value, index);
        read.maximum = range.maximum;
        read.minimum = range.minimum;
        read.value[0] = 0;
        device.blackLevelRange = range;
        // Type 13 gets a fixed answer in place of what was read, zeros with a range of 0 to 1, and
        // that range is stored as well. The status still carries the errors.
        if (device.cameraType == 13) {
            read = {};
            read.maximum = 1;
            device.blackLevelRange = {1, 0};
        }
        *info = read;
        return status;
    });
}

YRGIGE_API YR_STATUS YR_SetBlackLevelInfo(YR_BlackLevelInfo info, int index)
{
    return exportCall("YR_SetBlackLevelInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // The order matters. The range has to be stored before the levels, which are checked
        // against it, and where enable and automatic share a bit, the later automatic call decides
        // it. A failed step does not stop the ones after it.
        YR_STATUS status = YR_SetBlackLevelEnable(info.enable, index);
        status |= YR_SetBlackLevelAuto(info.autoLevel, index);
        status |= YR_SetBlackLevelRange(info.maximum, info.minimum, index);
        status |= YR_SetBlackLevelValue(info.value, index);
        return status;
    });
}

// Gain

YRGIGE_API YR_STATUS YR_SetGainEnable(int on, int index)
{
    return setGainFlag("YR_SetGainEnable", &GainBlock::enable, on, index);
}

YRGIGE_API YR_STATUS YR_GetGainEnable(int* on, int index)
{
    return getGainFlag("YR_GetGainEnable", &GainBlock::enable, on, index);
}

YRGIGE_API YR_STATUS YR_SetGainAuto(int on, int index)
{
    return setGainFlag("YR_SetGainAuto", &GainBlock::autoGain, on, index);
}

YRGIGE_API YR_STATUS YR_GetGainAuto(int* on, int index)
{
    return getGainFlag("YR_GetGainAuto", &GainBlock::autoGain, on, index);
}

YRGIGE_API YR_STATUS YR_SetGainRange(int maximum, int minimum, int index)
{
    return exportCall("YR_SetGainRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // The stored range is emptied as well as refused.
        if (device.cameraType == 13) {
            device.gain.maximum = device.gain.minimum = 0;
            return YR_ERR_PARAM;
        }
        Limits limits{};
        if (!gainLimits(device.cameraType, limits))
            return YR_ERR_NO_DEVICE;
        YR_Range stored{};
        // The adjusted range is stored even when YR_ERR_PARAM is returned: for type 1, 999 and 0
        // leave 630 and 1 in force.
        const bool unchanged = limitRange(limits, maximum, minimum, stored);
        device.gain.maximum = stored.maximum;
        device.gain.minimum = stored.minimum;
        return unchanged ? YR_SUCCESS : YR_ERR_PARAM;
    });
}

YRGIGE_API YR_STATUS YR_GetGainRange(YR_Range* range, int index)
{
    return exportCall("YR_GetGainRange", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (range == nullptr)
            return YR_ERR_PARAM;
        Limits limits{};
        if (device.cameraType == 13 || !gainLimits(device.cameraType, limits))
            return YR_ERR_NO_DEVICE;
        // Only types 4, 5, 7 and 8 report the range that was set. For the others the answer is the
        // type's full span: type 1 gives 630 and 1 even after a range of 100 to 10 was stored.
        switch (device.cameraType) {
        case 4: case 5: case 7: case 8:
            *range = {device.gain.maximum, device.gain.minimum};
            break;
        default:
            *range = {limits.high, 1};
            break;
        }
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetGainValue(const YR_GainValue* gains, int index)
{
    return exportCall("YR_SetGainValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (gains == nullptr)
            return YR_ERR_PARAM;
        const YR_GainValue& g = *gains;
        const int values[5] = {g.global, g.g1, g.g2, g.r, g.b};
        const int type = device.cameraType;
        // All five values have to lie in the stored range, and they are checked before anything is
        // sent, so a refused set changes nothing. Type 9 skips the check and relies on the clamp
        // of its global step further down.
        if (type != 9)
            for (int v : values)
                if (v < device.gain.minimum || v > device.gain.maximum)
                    return YR_ERR_PARAM;
        switch (type) {
        case 1: case 2: {
            const int global = std::clamp(g.global, 1, 630);
            // Register 0xAF is set to 0 ahead of each global gain; the tests expect the two writes
            // in this order.
            writeSensor8(device, 0xAF, 0);
            writeSensor8(device, 0x35, uint16_t(global));
            device.slot(10) = uint16_t(global);
            // Type 1 sends its colour gains as white-balance values through camera registers,
            // apart from the sensor's global gain. Type 2 has only the global gain to send.
            if (type == 1) {
                sendWhiteBalance(device, g);
                for (int i = 1; i <= 4; ++i)
                    device.slot(10 + i) = uint16_t(values[i]);
            }
            storeGains(device, g);
            return YR_SUCCESS;
        }
        case 4: case 5: case 7: case 8: {
            for (int i = 0; i < 5; ++i) {
                device.gain.gain[i] = values[i];
                uint16_t code = 0;
                // A value without a code leaves the slot's earlier code in place, and that code
                // goes out with the batch.
                if (type == 4 ? type4Code(values[i], code) : type578Code(values[i], code))
                    device.slot(10 + i) = code;
            }
            std::vector<uint16_t> codes;
            for (int k = 10; k <= 14; ++k)
                codes.push_back(device.slot(k));
            // The register order matches slots 10 to 14: global, G1, G2, R, B. All five are sent
            // even if one changed: red 16 over gains of 8 goes out as 8, 8, 8, 16, 8.
            writeSensorBatch(device, {0x35, 0x2B, 0x2E, 0x2D, 0x2C}, codes);
            return YR_SUCCESS;
        }
        case 9: case 10: {
            static const uint16_t kSteps[5] = {0x1E2, 0xE2, 0x62, 0xA2, 0x22};
            // The clamp also keeps the table index within 0 to 4: step 1 sends 0x1E2 and step 5
            // sends 0x22.
            const int step = std::clamp(g.global, 1, 5);
            device.slot(10) = uint16_t(step);
            writeSensorAddress16(device, 0xCC, kSteps[step - 1]);
            if (type == 9) {
                sendWhiteBalance(device, g);
                for (int i = 1; i <= 4; ++i)
                    device.slot(10 + i) = uint16_t(values[i]);
            }
            storeGains(device, g);
            return YR_SUCCESS;
        }
        case 14:
            for (int i = 0; i < 5; ++i) {
                device.gain.gain[i] = values[i];
                uint16_t code = 0;
                if (type14Code(values[i], code))
                    device.slot(10 + i) = code;
                // Sent one register at a time, from the slot, so a value without a code repeats
                // the earlier one.
                writeSensor16(device, kGainRegisters16[i], device.slot(10 + i));
            }
            return YR_SUCCESS;
        case 15: case 16:
            for (int i = 0; i < 5; ++i) {
                // These types take the gain itself as the code. The clamped value is the one
                // stored, so a later read gives what the sensor was sent.
                const int v = std::clamp(values[i], 1, 224);
                device.gain.gain[i] = v;
                device.slot(10 + i) = uint16_t(v);
                writeSensor16(device, kGainRegisters16[i], uint16_t(v));
            }
            return YR_SUCCESS;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetGainValue(YR_GainValue* gains, int index)
{
    return exportCall("YR_GetGainValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (gains == nullptr)
            return YR_ERR_PARAM;
        if (!isGainType(device.cameraType))
            return YR_ERR_NO_DEVICE;
        // Type 4 gains are worked out again from the codes in the slots, and the stored gains are
        // overwritten with the result: a slot of 0x54 reads as 5.
        if (device.cameraType == 4)
            for (int i = 0; i < 5; ++i)
                device.gain.gain[i] = decodeType4(device.slot(10 + i));
        const int32_t* stored = device.gain.gain;
        *gains = {stored[0], stored[1], stored[2], stored[3], stored[4]};
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetGainInfo(YR_GainInfo* info, int index)
{
    return exportCall("YR_GetGainInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (info == nullptr)
            return YR_ERR_PARAM;
        int on = 0;
        YR_STATUS status = YR_GetGainAuto(&on, index);
        if (status == YR_SUCCESS)
            info->autoGain = on;
        const YR_STATUS enableStatus = YR_GetGainEnable(&on, index);
        // The status gathers earlier errors, so once one call has failed the later fields stay as
        // the caller had them, even if their own call succeeds.
        if ((status |= enableStatus) == YR_SUCCESS)
            info->enable = on;
        YR_Range range{};
        const YR_STATUS rangeStatus = YR_GetGainRange(&range, index);
        if ((status |= rangeStatus) == YR_SUCCESS) {
            // The reported range is also stored in the device. For types that report their full
            // span this replaces a narrower range set before, and YR_SetGainValue checks against
            // the wider one from then on.
            device.gain.maximum = info->maximum = range.maximum;
            device.gain.minimum = info->minimum = range.minimum;
        }
        YR_GainValue gains{};
        const YR_STATUS valueStatus = YR_GetGainValue(&gains, index);
        if ((status |= valueStatus) == YR_SUCCESS) {
            const int32_t values[5] = {gains.global, gains.g1, gains.g2, gains.r, gains.b};
            std::copy(values, values + 5, info->gain);
        }
        // Type 13 ends with zeros and a maximum of 1, whatever the caller had in info, and the
        // error status is still returned.
        if (device.cameraType == 13) {
            *info = {};
            info->maximum = 1;
        }
        return status;
    });
}

YRGIGE_API YR_STATUS YR_SetGainInfo(YR_GainInfo info, int index)
{
    return exportCall("YR_SetGainInfo", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        YR_STATUS status = YR_SetGainEnable(info.enable, index);
        status |= YR_SetGainAuto(info.autoGain, index);
        // The range goes first because YR_SetGainValue checks the gains against it. Each step runs
        // even if one before it failed, so an error can leave part of the settings applied.
        status |= YR_SetGainRange(info.maximum, info.minimum, index);
        const YR_GainValue gains{info.gain[0], info.gain[1], info.gain[2], info.gain[3], info.gain[4]};
        status |= YR_SetGainValue(&gains, index);
        return status;
    });
}
