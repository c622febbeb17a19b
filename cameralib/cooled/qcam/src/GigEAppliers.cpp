/*
 * Turns the settings held in the camera record into request payloads, opcode first, and sends them
 * through gigeRequest. Type 0x60800 takes its settings together in one fixed-length block, type
 * 0x80500 takes lists of 16-bit registers, and the remaining functions send one setting each. The
 * functions read the record when called and leave its changed flags alone, so a caller clears a
 * flag before calling; a change made meanwhile then stays raised.
 */
#include "GigEAppliers.h"

#include <algorithm>
#include <cmath>

#include <qCam/CooledProtocol.h>
#include <qCam/SensorGain.h>

#include "Family4Exposure.h"
#include "UsbAppliers.h"

namespace qcam {

namespace g = protocol::gige;

namespace {

void sendRegisterList(Camera& camera, const std::vector<SensorRegister>& entries)
{
    // The entry count travels in one byte, so a list may hold at most 255 entries. Each entry adds
    // four bytes, address before value, so two entries make a payload of 10 bytes.
    Bytes payload{g::kRegister16List, static_cast<std::uint8_t>(entries.size())};
    for (const SensorRegister& entry : entries) {
        payload.resize(payload.size() + 4);
        putBig16(payload, payload.size() - 4, entry.address);
        putBig16(payload, payload.size() - 2, entry.value);
    }
    gigeRequest(camera, std::move(payload));
}

void sendRegister8(Camera& camera, std::uint16_t reg, std::uint8_t value)
{
    Bytes payload{g::kRegister8, 0, 0, value};
    putBig16(payload, 1, reg);
    gigeRequest(camera, std::move(payload));
}

}  // namespace

Bytes settingBlock60800(const Camera& camera)
{
    // The upper limit is 65535 seconds in milliseconds, the most the 16-bit seconds field can
    // hold.
    const double exposure = std::clamp(double(camera.exposure), 0.0, 65535000.0);
    Bytes block(g::kSettingBlockLength, 0);
    block[0] = g::kSettingBlock;
    putBig16(block, 15, 20);
    const double seconds = std::trunc(exposure / 1000 + 0.5);
    putBig16(block, 20, static_cast<std::uint32_t>(seconds));
    // Seconds are rounded to the nearest, so the remainder runs from -499 to 500 and a negative
    // one is sent as its 16-bit two's complement. An exposure of 1400 gives 1 second and 400.
    const auto remainder = static_cast<std::int16_t>(std::trunc(exposure - 1000 * seconds + 0.5));
    putBig16(block, 22, static_cast<std::uint16_t>(remainder));
    // Scales 0 to 100 onto one byte: 50 becomes 127 and 100 becomes 255.
    block[26] = static_cast<std::uint8_t>(camera.gain * 255 / 100);
    block[30] = camera.binX;
    block[31] = camera.binY;
    return block;
}

void applySettings60800(Camera& camera)
{
    gigeRequest(camera, settingBlock60800(camera));
    Bytes fineTune{g::kFineTune};
    for (int i = 0; i < 5; ++i) fineTune.push_back(camera.fineTune[i]);
    gigeRequest(camera, std::move(fineTune));
}

void applyWindow80500(Camera& camera)
{
    const int binning = camera.binY;
    const SensorWindow window = window2592(outputSize(camera), binning);
    const std::uint16_t code = binningCode(camera.type, binning);
    // The size registers take the last index, not the count: 1000 rows are sent as 999. Both
    // binning registers get the same code, derived from binY alone.
    sendRegisterList(camera, {{1, static_cast<std::uint16_t>(window.rowStart)},
                              {2, static_cast<std::uint16_t>(window.columnStart)},
                              {3, static_cast<std::uint16_t>(window.rows - 1)},
                              {4, static_cast<std::uint16_t>(window.columns - 1)},
                              {0x22, code},
                              {0x23, code}});
}

void applyExposure80500(Camera& camera)
{
    const Family4Readout readout{camera.type, camera.speed, 0, camera.outputWidth, camera.binY};
    const Family4Exposure exposure = family4ExposureCommands(readout, camera.exposure);
    // The sensor counts exposure in rows, and the row count depends on speed, output width and
    // binning as well as on the exposure.
    sendRegisterList(camera, {{family4ShutterRegister(camera.type), static_cast<std::uint16_t>(exposure.rows)}});
}

void applyGain80500(Camera& camera)
{
    sendRegisterList(camera, gainRegisters(camera.type, camera.gain, camera.binY));
}

void applyDepthGigE(Camera& camera)
{
    gigeRequest(camera, {g::kDepth, static_cast<std::uint8_t>(camera.depth == kDepth16 ? 1 : 0)});
}

void applyTriggerGigE(Camera& camera)
{
    gigeRequest(camera, {g::kTrigger, static_cast<std::uint8_t>(camera.triggerMode == 20 ? 1 : 0)});
}

void applyExposureGigE(Camera& camera)
{
    Bytes payload{g::kExposure};
    // The double goes least significant byte first, unlike the register values, which go high byte
    // first.
    const Bytes exposure = littleEndianDouble(camera.exposure);
    payload.insert(payload.end(), exposure.begin(), exposure.end());
    gigeRequest(camera, std::move(payload));
}

void applyGainGigE(Camera& camera)
{
    // These types get one request per register, with only the low byte of the value.
    for (const SensorRegister& write : gainRegisters(camera.type, camera.gain, camera.binY))
        sendRegister8(camera, write.address, static_cast<std::uint8_t>(write.value));
}

}  // namespace qcam
