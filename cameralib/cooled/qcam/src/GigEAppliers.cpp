#include "GigEAppliers.h"

#include <algorithm>
#include <cmath>

#include <qCam/CooledProtocol.h>

#include "UsbAppliers.h"

namespace qcam {

namespace g = protocol::gige;

namespace {

struct RegisterEntry {
    std::uint16_t reg;
    std::uint16_t value;
};

void sendRegisterList(Camera& camera, std::initializer_list<RegisterEntry> entries)
{
    Bytes payload{g::kRegister16List, static_cast<std::uint8_t>(entries.size())};
    for (const RegisterEntry& entry : entries) {
        payload.resize(payload.size() + 4);
        putBig16(payload, payload.size() - 4, entry.reg);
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
    const double exposure = std::clamp(double(camera.exposure), 0.0, 65535000.0);
    Bytes block(g::kSettingBlockLength, 0);
    block[0] = g::kSettingBlock;
    putBig16(block, 15, 20);
    const double seconds = std::trunc(exposure / 1000 + 0.5);
    putBig16(block, 20, static_cast<std::uint32_t>(seconds));
    const auto remainder = static_cast<std::int16_t>(std::trunc(exposure - 1000 * seconds + 0.5));
    putBig16(block, 22, static_cast<std::uint16_t>(remainder));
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
    sendRegisterList(camera, {{1, static_cast<std::uint16_t>(window.rowStart)},
                              {2, static_cast<std::uint16_t>(window.columnStart)},
                              {3, static_cast<std::uint16_t>(window.rows - 1)},
                              {4, static_cast<std::uint16_t>(window.columns - 1)},
                              {0x22, code},
                              {0x23, code}});
}

void applyExposure80500(Camera& camera)
{
    const int b = camera.binY;
    const int blanking = b == 4 ? 1458 : b == 2 ? 776 : 450;
    const int lineUnits = std::max(346 * b + 140, static_cast<int>(camera.outputWidth / 2) + blanking);
    const double t = std::max(0.0, double(camera.exposure));
    const double rows = std::trunc((t * 1000 + 2 * (208 * b + 5) * 0.01) / (lineUnits * 0.02));
    sendRegisterList(camera, {{9, static_cast<std::uint16_t>(std::min(rows, 65535.0))}});
}

void applyGain80500(Camera& camera)
{
    const int gain = camera.gain;
    const std::uint16_t code = gainCode2592(0x40500, gain, camera.binY);
    sendRegisterList(camera, {{0x2B, code}, {0x2C, code}, {0x2D, code}, {0x2E, code},
                              {0x3E, static_cast<std::uint16_t>(gain < 21 ? 7 : 0x87)}});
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
    const Bytes exposure = littleEndianDouble(camera.exposure);
    payload.insert(payload.end(), exposure.begin(), exposure.end());
    gigeRequest(camera, std::move(payload));
}

void applyGainGigE(Camera& camera)
{
    const qCamType type = camera.type;
    const int gain = camera.gain;
    if (type == 0x60100 || type == 0x60500) {
        const int v = static_cast<int>(2048 - 2048 * std::pow(10.0, -1.35 * gain / 100));
        sendRegister8(camera, 0x000A, static_cast<std::uint8_t>(v >> 8));
        sendRegister8(camera, 0x0009, static_cast<std::uint8_t>(v));
    } else if (type == 0x80600) {
        sendRegister8(camera, 0x301F, static_cast<std::uint8_t>(2 * gain));
        sendRegister8(camera, 0x3020, static_cast<std::uint8_t>((2 * gain) >> 8));
    }
}

}  // namespace qcam
