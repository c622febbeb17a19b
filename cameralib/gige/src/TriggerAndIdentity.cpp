// Software trigger, trigger I/O, GPIO, the camera's frame-rate register, flash values and
// the identity texts.

#include <cstring>

#include <yrgige/Protocol.h>
#include <yrgige/YRGigE_WP.h>

#include "Device.h"
#include "ExportCall.h"
#include "Requests.h"

using namespace yrgige;

namespace {

namespace p = protocol;

constexpr size_t kIdentityChars = 31;

// Copies one identity text into the caller's buffer, which needs room for 32 bytes: up to 31
// characters and the ending zero. When the read fails, the buffer is left untouched.
YR_STATUS readIdentity(char* text, uint16_t address, int index)
{
    YRGIGE_DEVICE(index, YR_ERR_PARAM);
    if (text == nullptr)
        return YR_ERR_PARAM;
    std::string read;
    if (readRegisterText(device, address, kIdentityChars, read) != YR_SUCCESS)
        return YR_ERR_NO_ANSWER;
    // The extra byte is the zero that c_str() guarantees after the text.
    std::memcpy(text, read.c_str(), read.size() + 1);
    return YR_SUCCESS;
}

// The GPIO frames carry an all-zero source address, so they need no device record.
YR_STATUS sendGpio(int index, uint8_t code, const std::array<uint8_t, 4>& body)
{
    YRGIGE_DEVICE(index, YR_ERR_PARAM);
    const auto tag = commandTag(code);
    const Frame frame = commandFrame(MacAddress{}, tag.data(), body);
    // The frame goes straight to the link because sendFrame would refuse it without a record. A
    // missing link and a failed send give the same error code.
    return device.link && device.link->send(frame.data(), frame.size()) ? YR_SUCCESS : YR_ERR_TIMEOUT;
}

}  // namespace

YRGIGE_API YR_STATUS YR_SnapSWTrigger(int index)
{
    return exportCall("YR_SnapSWTrigger", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        const auto tag = commandTag(p::kSoftwareTrigger);
        // Success means that the trigger frame was sent; no reply is awaited.
        return sendCommand(device, tag.data()) ? YR_SUCCESS : YR_ERR_FAILED;
    });
}

YRGIGE_API YR_STATUS YR_SetSnapIOMode(int inMode, int outMode, int index)
{
    return exportCall("YR_SetSnapIOMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        // Modes out of range are not refused but fall back to 0, and the corrected values are the
        // ones stored and sent.
        if (inMode < 0 || inMode > 3)
            inMode = 0;
        if (outMode < 0 || outMode > 1)
            outMode = 0;
        // The bytes start at zero, and the preview state fills byte 0 or byte 3 before the I/O
        // bits are merged in. In preview mode 1, inMode 1 with outMode 1 gives the body 80 00 20
        // 10 in hexadecimal.
        std::array<uint8_t, 4> body{};
        if (device.previewMode == 1)
            body[0] = 0x80;
        else
            body[3] = static_cast<uint8_t>(device.previewTrigger);
        switch (inMode) {
        case 0: body[2] &= ~0x20; break;
        case 1: body[2] |= 0x20; break;
        case 2: body[2] &= ~0x10; break;
        case 3: body[2] |= 0x10; break;
        }
        // Bit 0x10 of byte 3 belongs to outMode, so it is set or cleared here whatever
        // previewTrigger put there.
        if (outMode == 1)
            body[3] |= 0x10;
        else
            body[3] &= ~0x10;
        // The pair is stored before the send, so it holds the last requested modes even when the
        // frame could not go out.
        device.snap.ioMode = inMode;
        device.snap.ioLevel = outMode;
        return sendCommand(device, p::kSnapshotMode, body) ? YR_SUCCESS : YR_ERR_FAILED;
    });
}

// Answers from the values kept in the device, without asking the camera. The caller's array must
// have room for two ints.
YRGIGE_API YR_STATUS YR_GetSnapIOMode(int* modes, int index)
{
    return exportCall("YR_GetSnapIOMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (modes == nullptr)
            return YR_ERR_PARAM;
        modes[0] = device.snap.ioMode;
        modes[1] = device.snap.ioLevel;
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetGPIOMode(int mode, int index)
{
    return exportCall("YR_SetGPIOMode", YR_ERR_FAILED, [&]() -> YR_STATUS {
        // Unlike the snapshot modes, a value out of range is refused here, before the device is
        // looked up.
        if (mode != 0 && mode != 1)
            return YR_ERR_PARAM;
        return sendGpio(index, p::kGpioMode, {0, 0, 0, static_cast<uint8_t>(mode)});
    });
}

YRGIGE_API YR_STATUS YR_SetGPIOValue(int on, int index)
{
    return exportCall("YR_SetGPIOValue", YR_ERR_FAILED, [&]() -> YR_STATUS {
        // Only the low byte of on counts: 1 and 255 both send 1, while 256 has a zero low byte and
        // sends 0.
        return sendGpio(index, p::kGpioValue, {0, 0, 0, static_cast<uint8_t>((on & 0xFF) != 0 ? 1 : 0)});
    });
}

YRGIGE_API YR_STATUS YR_GetMaxFrameRate(int* value, int index)
{
    return exportCall("YR_GetMaxFrameRate", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (value == nullptr)
            return YR_ERR_PARAM;
        if (device.cameraType == 9 || device.cameraType == 10)
            return YR_ERR_NOT_SUPPORTED;
        *value = 14;
        // The caller's value is already 14 at this point, so a failed read returns its error with
        // 14 in place. Types 9 and 10 leave earlier and keep the caller's number. After a
        // successful read the vector has exactly one element.
        std::vector<uint32_t> rate;
        if (readRegisters(device, p::kRegMaxFrameRate, 1, kFrameRateTimeoutMs, rate) != YR_SUCCESS)
            return YR_ERR_TIMEOUT;
        *value = static_cast<int>(rate[0]);
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_SetGrrMode_ExpFlash(int grr, int flash, int index)
{
    return exportCall("YR_SetGrrMode_ExpFlash", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        writeRegisters(device, p::kRegGlobalResetRelease, {static_cast<uint32_t>(grr)});
        writeRegisters(device, p::kRegFlash, {static_cast<uint32_t>(flash)});
        return YR_SUCCESS;
    });
}

YRGIGE_API YR_STATUS YR_GetUserDefNum(char* text, int index)
{
    return exportCall("YR_GetUserDefNum", YR_ERR_FAILED, [&]() -> YR_STATUS {
        return readIdentity(text, p::kRegUserNumber, index);
    });
}

YRGIGE_API YR_STATUS YR_GetFatorySeriesNum(char* text, int index)
{
    return exportCall("YR_GetFatorySeriesNum", YR_ERR_FAILED, [&]() -> YR_STATUS {
        return readIdentity(text, p::kRegFactorySerial, index);
    });
}

YRGIGE_API YR_STATUS YR_SetUserDefNum(const char* text, int index)
{
    return exportCall("YR_SetUserDefNum", YR_ERR_FAILED, [&]() -> YR_STATUS {
        YRGIGE_DEVICE(index, YR_ERR_PARAM);
        if (text == nullptr)
            return YR_ERR_FAILED;
        // strnlen looks at no more than 32 bytes, so a text without an ending zero among them is
        // refused. The longest accepted text has 31 characters.
        const size_t length = strnlen(text, 32);
        if (length >= 32 || !haveRecord(device))
            return YR_ERR_FAILED;
        // The text fills at most the 8 registers from 0x4008; a ninth would overwrite the
        // factory serial number at 0x4010.
        const size_t registers = std::min<size_t>((length + 1) / 4 + 1, p::kTextRegisters);
        // The zero filling supplies the ending zero and the padding. A text of 3 characters gets
        // (3 + 1) / 4 + 1 = 2 registers; 31 characters would get 9 and are held to 8, whose 32
        // bytes still have room for the zero.
        std::vector<uint8_t> bytes(4 * registers, 0);
        std::memcpy(bytes.data(), text, length);
        std::vector<uint32_t> values(registers);
        // The first character goes into the highest byte, which the register write frame sends
        // first, so the text travels in reading order: "AB" becomes 0x41420000.
        for (size_t i = 0; i < registers; ++i)
            values[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8 |
                        bytes[4 * i + 3];
        return writeRegisters(device, p::kRegUserNumber, values) ? YR_SUCCESS : YR_ERR_FAILED;
    });
}
