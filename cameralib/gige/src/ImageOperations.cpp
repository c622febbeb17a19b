// Mirror, colour, gamma, brightness and contrast, data type and one-key white balance.

#include <vector>

#include <platform/Clock.h>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "Capture.h"
#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"

using namespace yrgige;

namespace {

namespace p = protocol;

constexpr uint16_t kSensorRowMirror = 0x8000;
constexpr uint16_t kSensorColumnMirror = 0x4000;
// One-key white balance gives up after this many rounds (each waits for one frame).
constexpr int kWhiteBalanceRounds = 100;

// Clears both mirror bits, then sets those the mode asks for: 1 the row bit, 2 the column bit, 3
// both, 0 neither. The other bits of the value survive. With the sensor bits, 0x8003 and mode 2 go
// through 0x0003 to 0x4003.
uint16_t withMirrorBits(uint16_t value, int mode, uint16_t rowBit, uint16_t columnBit)
{
    value = static_cast<uint16_t>(value & ~(rowBit | columnBit));
    if (mode == 1 || mode == 3)
        value |= rowBit;
    if (mode == 2 || mode == 3)
        value |= columnBit;
    return value;
}

// Inverse of withMirrorBits: the row bit counts 1 and the column bit 2, so 0x4003 with the sensor
// bits gives 2.
int decodeMirrorBits(uint16_t value, uint16_t rowBit, uint16_t columnBit)
{
    return ((value & rowBit) != 0 ? 1 : 0) | ((value & columnBit) != 0 ? 2 : 0);
}

// Column start of types 7 and 8 when columns are mirrored, by resolution mode.
int mirroredColumnStart(int resolutionMode, int current)
{
    switch (resolutionMode) {
    case 0: return 18;
    case 1: case 2: return 20;
    case 3: return 24;
    default: return current;
    }
}

// Changes the cached value only; the caller has to send slot 19 to register 0x301A for the sensor
// to see it.
void setSlot19Bit2(Device& device, bool on)
{
    uint16_t& value = device.slots[19].value;
    value = on ? uint16_t(value | 0x0004) : uint16_t(value & ~0x0004);
}

// Start gains in the order YR_GainValue is initialised with, the floor for stepping down, and the
// limits of the green-to-channel ratio that counts as balanced. Red and blue share the lower
// limit.
struct WhiteBalanceStart {
    int gains[5];
    int lowest;
    double upperRed, upperBlue, lower;
};

bool whiteBalanceStart(int type, WhiteBalanceStart& start)
{
    switch (type) {
    case 1: case 9: start = {{1, 100, 100, 100, 100}, 100, 1.02, 1.02, 0.95}; return true;
    case 16: start = {{32, 32, 32, 32, 32}, 32, 1.02, 1.02, 0.95}; return true;
    case 5: start = {{8, 8, 8, 8, 8}, 8, 1.06, 1.06, 0.91}; return true;
    case 7: start = {{8, 8, 8, 8, 8}, 8, 1.08, 1.05, 0.95}; return true;
    case 14: start = {{1, 1, 1, 1, 1}, 1, 1.02, 1.01, 0.91}; return true;
    default: return false;
    }
}

// One step of a channel: raise the gain while green outweighs it, lower it (not below the
// lowest gain) while it outweighs green. False once the channel is balanced.
bool stepChannel(double ratio, double upper, double lower, int lowest, int& gain)
{
    // The ratio is green divided by the channel, so a high one means a weak channel. With type 5,
    // green 110 against red 100 gives 1.10, above 1.06, and a gain of 8 becomes 9.
    if (ratio > upper) {
        ++gain;
        return true;
    }
    if (ratio < lower) {
        // At the floor the channel counts as finished although it still outweighs green, so it
        // uses up no more rounds. With gain and floor at 100, a ratio of 0.90 under a limit of
        // 0.95 leaves 100 and returns false.
        if (gain - 1 < lowest) {
            gain = lowest;
            return false;
        }
        --gain;
        return true;
    }
    return false;
}

}  // namespace

// Records the mode in the device, merges it into the cached slot 0 and, depending on the camera
// type, sends registers. YR_GetImageMirror answers from these cached values, so the bits used for
// a type have to match in both functions.
YRGIGE_API YR_STATUS YR_SetImageMirror(int mode, int index)
{
    return exportCall("YR_SetImageMirror", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (mode < 0 || mode > 3)
            return YR_ERR_MODE;
        device.mirrorMode = mode;
        SensorSlot& readMode = device.slots[0];
        switch (device.cameraType) {
        case 1: case 2:
            readMode.value = withMirrorBits(readMode.value, mode, 0x10, 0x20);
            writeSlot(device, 0);
            return YR_SUCCESS;
        case 4: case 5: case 7: case 8:
            readMode.value = withMirrorBits(readMode.value, mode, kSensorRowMirror, kSensorColumnMirror);
            if (device.cameraType == 7 || device.cameraType == 8) {
                // Mirrored columns (modes 2 and 3) need another column start, which depends on the
                // resolution mode: 24 for resolution mode 3, for example. Mirror modes 0 and 1 go
                // back to 16.
                uint16_t& columnStart = device.slots[1].value;
                columnStart = static_cast<uint16_t>(mode < 2 ? 16 : mirroredColumnStart(device.resolutionMode, columnStart));
                writeSlot(device, 1);
            }
            writeSlot(device, 0);
            return YR_SUCCESS;
        case 9: case 10:
            readMode.value = static_cast<uint16_t>(mode);
            return YR_SUCCESS;
        case 13:
            // Type 13 drops the requested mode again and still reports success.
            device.mirrorMode = 0;
            return YR_SUCCESS;
        case 14:
            readMode.value = withMirrorBits(readMode.value, mode, kSensorRowMirror, kSensorColumnMirror);
            writeSensor16(device, 0x3040, readMode.value);
            return YR_SUCCESS;
        case 15: case 16: {
            readMode.value = withMirrorBits(readMode.value, mode, kSensorRowMirror, kSensorColumnMirror);
            writeSensor16(device, 0x3040, readMode.value);
            // The passes differ in bit 15 of the value for 0x30D4. Each sends slot 19 with bit 2
            // cleared before that write and with bit 2 set after it, so the bit ends up set
            // whatever it was before. The pauses, 30 and then 200 ms, block the caller.
            const uint16_t passes[2] = {0x6007, 0xE007};
            const uint32_t pauses[2] = {30, 200};
            for (int pass = 0; pass < 2; ++pass) {
                setSlot19Bit2(device, false);
                writeSensor16(device, 0x301A, device.slots[19].value);
                writeSensor16(device, 0x30D4, passes[pass]);
                setSlot19Bit2(device, true);
                writeSensor16(device, 0x301A, device.slots[19].value);
                platform::sleepMs(pauses[pass]);
            }
            return YR_SUCCESS;
        }
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetImageMirror(int* mode, int index)
{
    return exportCall("YR_GetImageMirror", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (mode == nullptr)
            return YR_ERR_PARAM;
        // The mode is decoded from the cached slot; no register is read from the camera here.
        const uint16_t readMode = device.slots[0].value;
        switch (device.cameraType) {
        case 1: case 2: *mode = decodeMirrorBits(readMode, 0x10, 0x20); break;
        case 4: case 5: case 7: case 8: case 14: *mode = decodeMirrorBits(readMode, kSensorRowMirror, kSensorColumnMirror); break;
        case 9: case 10: *mode = readMode; break;
        case 15: case 16: *mode = device.mirrorMode; return YR_SUCCESS;
        default: return YR_ERR_NO_DEVICE;
        }
        device.mirrorMode = *mode;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetImageColorStat(int on, int index)
{
    return exportCall("YR_SetImageColorStat", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        switch (device.cameraType) {
        case 1: case 5: case 7: case 9: case 14: case 16: device.colour = on; return YR_SUCCESS;
        // Colour is held at 0 for these types whatever was asked, yet the call succeeds;
        // YR_GetImageColorStat tells the effective state.
        case 2: case 4: case 8: case 10: case 15: device.colour = 0; return YR_SUCCESS;
        default: return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetImageColorStat(int* on, int index)
{
    return exportCall("YR_GetImageColorStat", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        switch (device.cameraType) {
        case 1: case 2: case 4: case 5: case 7: case 8: case 9: case 10: case 14: case 15: case 16:
            *on = device.colour;
            return YR_SUCCESS;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetImageGammaStat(int on, int index)
{
    return exportCall("YR_SetImageGammaStat", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        switch (device.cameraType) {
        case 1: case 2: case 4: case 5: case 7: case 8:
            // The capture thread sizes its gamma work buffer itself.
            device.gamma = on;
            return YR_SUCCESS;
        case 9: case 10: case 13: case 14: case 15: case 16:
            device.gamma = 0;
            return YR_ERR_NOT_SUPPORTED;
        default:
            return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_GetImageGammaStat(int* on, int index)
{
    return exportCall("YR_GetImageGammaStat", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (on == nullptr)
            return YR_ERR_PARAM;
        switch (device.cameraType) {
        case 1: case 2: case 4: case 5: case 7: case 8: *on = device.gamma; return YR_SUCCESS;
        case 9: case 10: case 13: case 14: case 15: case 16: return YR_ERR_NOT_SUPPORTED;
        default: return YR_ERR_NO_DEVICE;
        }
    });
}

YRGIGE_API YR_STATUS YR_SetBrightnessFactor(float factor, int index)
{
    return exportCall("YR_SetBrightnessFactor", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr)
            return YR_ERR_PARAM;
        device->brightness = factor;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetBrightnessFactor(float* factor, int index)
{
    return exportCall("YR_GetBrightnessFactor", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || factor == nullptr)
            return YR_ERR_PARAM;
        *factor = device->brightness;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetContrastFactor(float factor, int index)
{
    return exportCall("YR_SetContrastFactor", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr)
            return YR_ERR_PARAM;
        // buildContrastTable scales by contrast + 1, so a factor of -1 would flatten every level
        // to one value, while -0.94 still leaves a slope of 0.06. Values just above -1, such as
        // -0.97, pass unchanged.
        device->contrast = factor > 1.0F ? 1.0F : factor <= -1.0F ? -0.94F : factor;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetContrastFactor(float* factor, int index)
{
    return exportCall("YR_GetContrastFactor", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr || factor == nullptr)
            return YR_ERR_PARAM;
        *factor = device->contrast;
        return YR_SUCCESS;
    });
}

// Takes the index first, unlike the other setters here. Types 1 and 3 are refused and change
// nothing, 2 turns raw data on, and any other number turns it off and succeeds.
YRGIGE_API YR_STATUS YR_SetImageDataType(int index, int type)
{
    return exportCall("YR_SetImageDataType", YR_ERR_FAILED, [&]() -> YR_STATUS {
        Device* device = deviceAt(index);
        if (device == nullptr)
            return YR_ERR_PARAM;
        if (type == 1 || type == 3)
            return YR_ERR_FAILED;
        device->rawDataType = type == 2;
        return YR_SUCCESS;
    });
}

// Searches the red and blue gains by at most one step per round: trigger one frame, compare its
// channel sums, adjust, return to free run and set the new gains. A round without a frame changes
// no gain but still counts towards the limit.
YRGIGE_API YR_STATUS YR_AKeyWhiteBalance(int index)
{
    return exportCall("YR_AKeyWhiteBalance", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_LIFECYCLE("YR_AKeyWhiteBalance", index, YR_ERR_PARAM, YR_ERR_FAILED);
        WhiteBalanceStart start{};
        if (!whiteBalanceStart(device.cameraType, start))
            return YR_ERR_NOT_SUPPORTED;
        YR_GainValue gains{start.gains[0], start.gains[1], start.gains[2], start.gains[3], start.gains[4]};
        bool adjustRed = true;
        bool adjustBlue = true;
        const size_t size = size_t(device.channels) * device.width * device.height;
        ByteBuffer buffer;
        if (!buffer.allocate(size))
            return YR_ERR_FAILED;
        const uint8_t* frame = buffer.data();
        // Each round's frame is taken with the gains it adjusts, the first with the start gains.
        YR_SetGainValue(&gains, index);
        for (int round = 0; round < kWhiteBalanceRounds && (adjustRed || adjustBlue); ++round) {
            YR_SetPreviewSnapMode(0, 0, index);
            // The camera answers this read once it has taken the switch; the frames it sent
            // in free run, with the gains of before, came ahead of the answer. The frame of the
            // trigger is the first newer than them.
            std::vector<uint32_t> control;
            if (readRegisters(device, p::kRegControl, 1, kReplyTimeoutMs, control) != YR_SUCCESS)
                continue;
            // Has to be read between the answer and the trigger. Earlier, a free-run frame still
            // on its way could pass as newer; later, the triggered frame might already be counted,
            // and the wait would be for one after it.
            const int freeRunFrame = device.reader.newestFrameIdRead();
            YR_SnapSWTrigger(index);
            if (copyFrameNewerThan(device, freeRunFrame, buffer.data(), size) != YR_SUCCESS)
                continue;
            double blue = 0;
            double green = 0;
            double red = 0;
            for (size_t i = 0; i + 2 < size; i += 3) {
                blue += frame[i];
                green += frame[i + 1];
                red += frame[i + 2];
            }
            // A channel that has settled is not stepped again, even while the other one goes on.
            if (adjustRed)
                adjustRed = stepChannel(green / red, start.upperRed, start.lower, start.lowest, gains.r);
            if (adjustBlue)
                adjustBlue = stepChannel(green / blue, start.upperBlue, start.lower, start.lowest, gains.b);
            YR_SetPreviewSnapMode(1, 0, index);
            YR_SetGainValue(&gains, index);
        }
        // A failed round leaves through continue, before the switch back to free run, so the mode
        // is restored here for that case.
        YR_SetPreviewSnapMode(1, 0, index);
        // A flag still set means that channel had not settled within the rounds; the gains reached
        // so far stay set.
        return adjustRed || adjustBlue ? YR_ERR_TIMEOUT : YR_SUCCESS;
    });
}
