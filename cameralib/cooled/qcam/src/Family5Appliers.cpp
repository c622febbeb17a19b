#include <algorithm>
#include <cmath>
#include <cstring>

#include <qCam/CooledProtocol.h>

#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace p = protocol;

namespace {

// The readout of one model: the row time's base per vertical binning 1 to 4, the
// overhead constant and the sensor rows.
struct Family5Timing {
    qCamType firstType, lastType;
    double base[4];
    double overhead;
    int rows;
};

constexpr Family5Timing kTimings[] = {
    {0x50100, 0x50100, {0.03461, 0.03461, 0.03461, 0.03461}, 4.641, 1050},
    {0x50101, 0x50101, {0.039375, 0.04906, 0.04906, 0.04906}, 4.641, 1050},
    {0x50300, 0x50301, {0.05164, 0.05164, 0.05164, 0.05164}, 6.593, 1476},
    {0x50600, 0x50601, {0.06836, 0.073125, 0.077965, 0.08281}, 9.875, 2224},
    {0x50900, 0x50901, {0.09164, 0.096485, 0.101325, 0.10617}, 12.109, 2728},
    {0x90600, 0x90600, {0.069845, 0.07945, 0.07945, 0.07945}, 9.875, 2224},
};

const Family5Timing& timingOf(qCamType type)
{
    for (const Family5Timing& timing : kTimings)
        if (type >= timing.firstType && type <= timing.lastType) return timing;
    return kTimings[0];
}

// 0x50101 and 0x90600 read two sensor rows per line.
bool readsLinePairs(qCamType type)
{
    return type == 0x50101 || type == 0x90600;
}

bool slowClockModel(qCamType type)
{
    return type == 0x50100 || type == 0x50101 || type == 0x90600;
}

}  // namespace

Bytes family5ExposureBlock(const Camera& camera)
{
    const qCamType type = camera.type;
    const Family5Timing& timing = timingOf(type);
    const int binning = std::clamp<int>(camera.binY, 1, 4);
    const double k = slowClockModel(type) || camera.speed == 30 ? 4.0 : 2.0;
    const double lineTime = ((100 - camera.traffic) * 0.0006664 + timing.base[binning - 1]) * k;
    const double overhead = k * timing.overhead;
    const int lines = timing.rows / (binning * (readsLinePairs(type) ? 2 : 1));
    const double frameTime = lines * lineTime;
    const double longThreshold = type == 0x90600 ? 600.0 : 2000.0;
    const double margin1 = (type == 0x90600 ? 400 : 200) * lineTime;
    const double margin2 = 400 * lineTime;

    double t = std::clamp(double(camera.exposure), 0.0, 4.0e8);
    std::uint8_t longFlag = 0, overheadFlag = 0;
    if (t >= longThreshold) {
        longFlag = 1;
        overheadFlag = 1;
        t -= margin2 + overhead;
    } else if (t - frameTime >= margin1 + overhead) {
        overheadFlag = 1;
        t -= margin1 + overhead;
    }
    int startLine = 0;
    if (t >= frameTime) {
        t -= frameTime;
    } else {
        const int rows = static_cast<int>(t / lineTime);
        startLine = lines - rows;
        t -= rows * lineTime;
    }
    t = std::max(t, 0.0);
    const double hundreds = std::trunc(t / 100);
    t -= 100 * hundreds;
    const double remainder = std::trunc(t / (k * 0.0025));

    Bytes block(13, 0);
    block[0] = longFlag;
    putBig32(block, 1, static_cast<std::uint32_t>(hundreds));
    putBig32(block, 5, static_cast<std::uint32_t>(remainder));
    block[9] = overheadFlag;
    putBig16(block, 11, static_cast<std::uint32_t>(std::max(startLine, 0)));
    return block;
}

bool family5SettingsChanged(const Camera& camera)
{
    return camera.binningChanged || camera.depthChanged || camera.speedChanged || camera.trafficChanged ||
           camera.exposureChanged || camera.gainChanged || camera.fineTuneChanged;
}

void applyFamily5Settings(Camera& camera)
{
    const qCamType type = camera.type;
    cancelExposure(camera);
    if (camera.binningChanged.exchange(false)) {
        const int binning = camera.binY * (readsLinePairs(type) ? 2 : 1);
        vendorWrite(camera, p::vendor::kD0, 0, 0, {static_cast<std::uint8_t>(binning)});
    }
    if (camera.depthChanged.exchange(false))
        vendorWrite(camera, p::vendor::kD1, 0, 0, {static_cast<std::uint8_t>(camera.depth == kDepth16 ? 16 : 8)});
    if (camera.speedChanged.exchange(false)) {
        const std::uint8_t clock = slowClockModel(type) || camera.speed == 30 ? 12 : 24;
        vendorWrite(camera, p::vendor::kD2, 0, 0, {clock});
    }
    if (camera.trafficChanged.exchange(false))
        vendorWrite(camera, p::vendor::kD3, 0, 0, {static_cast<std::uint8_t>(100 - camera.traffic)});
    if (camera.exposureChanged.exchange(false)) vendorWrite(camera, p::vendor::kD4, 0, 0, family5ExposureBlock(camera));
    if (camera.gainChanged.exchange(false)) {
        Bytes gain(2);
        putBig16(gain, 0, (camera.gain + 1) * 10);
        vendorWrite(camera, p::vendor::kD5, 0, 0, std::move(gain));
    }
    if (camera.fineTuneChanged.exchange(false)) {
        const int first = slowClockModel(type) || camera.speed == 30 ? 0 : 5;
        Bytes bytes(5);
        for (int i = 0; i < 5; ++i) bytes[i] = camera.fineTune[first + i];
        vendorWrite(camera, p::vendor::kD6, 0, 0, std::move(bytes));
    }
    streamStartFirstRoad(camera);
}

void applyModeSecondRoad(Camera& camera)
{
    const qCamType type = camera.type;
    if (type != 0x31200 && type != 0x32000 && !isFamilyBOrC(type)) return;
    const std::uint8_t mode = camera.mode;
    std::uint8_t code = mode == 20 ? 1 : mode == 21 ? 2 : 0;
    if (isFamilyBOrC(type) && type != 0xB1600) code = 0;
    vendorWrite(camera, p::vendor::kD5, 0, 0, {code});
}

void applyDepthSecondRoad(Camera& camera)
{
    vendorWrite(camera, p::vendor::kD1, 0, 0, {static_cast<std::uint8_t>(camera.depth == kDepth16 ? 1 : 0)});
}

void applyExposureSecondRoad(Camera& camera)
{
    const double t = camera.exposure;
    if (isFamilyA(camera.type)) {
        const float exposure = static_cast<float>(t);
        std::uint32_t bits;
        std::memcpy(&bits, &exposure, sizeof bits);
        for (std::uint8_t i = 1; i <= 4; ++i)
            vendorWrite(camera, p::vendor::kD3, 0, 0, {i, static_cast<std::uint8_t>(bits >> (8 * (4 - i)))});
        return;
    }
    vendorWrite(camera, p::vendor::kD4, 0, 0, littleEndianDouble(t));
}

void applyGainSecondRoad(Camera& camera)
{
    const qCamType type = camera.type;
    const int g = camera.gain;
    if (type == 0x30600 || type == 0x30601 || type == 0x31200 || type == 0x32000) {
        const bool exponential = type == 0x31200 || type == 0x32000;
        const int v = exponential ? static_cast<int>(2048 - 2048 * std::pow(10.0, -g / 100.0)) : 2 * g;
        const std::uint16_t lowRegister = exponential ? 9 : 0x301F, highRegister = exponential ? 10 : 0x3020;
        vendorWrite(camera, p::vendor::kD3, 0, lowRegister, {static_cast<std::uint8_t>(v)});
        vendorWrite(camera, p::vendor::kD3, 0, highRegister, {static_cast<std::uint8_t>(v >> 8)});
    } else if (isFamilyA(type)) {
        vendorWrite(camera, p::vendor::kD3, 0, 0, {0x00, 0x03});
        wideRegisterWrite(camera, 5, type == 0xA0500 ? (g + 60) * 5 : g * 7 + 100);
    } else if (isFamilyBOrC(type) && type != 0xB1604) {
        const int v = 3 * g + (type == 0xB1600 ? 160 : 220);
        Bytes value(2);
        putBig16(value, 0, v);
        vendorWrite(camera, p::vendor::kD3, 0, 0x52, std::move(value));
        vendorWrite(camera, p::vendor::kD3, 0, 0x42, {0x00, static_cast<std::uint8_t>(v < 256 ? 0x40 : 0x00)});
    }
}

void applyFineTuneFamilyA(Camera& camera)
{
    const std::uint32_t f0 = camera.fineTune[0], f1 = camera.fineTune[1], f2 = camera.fineTune[2];
    const std::uint32_t f3 = camera.fineTune[3], f4 = camera.fineTune[4];
    vendorWrite(camera, p::vendor::kD3, 0, 0, {0x00, 0x01});
    wideRegisterWrite(camera, 0x36, (f0 * 64 + f1) * 64 + f2);
    const std::uint32_t offsets = (f3 + 256) * 256 + f4;
    wideRegisterWrite(camera, 0x30, offsets);
    wideRegisterWrite(camera, 0x32, offsets);
}

}  // namespace qcam
