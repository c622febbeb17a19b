/*
 * Sends camera settings along two separate paths that reuse the same request constants for
 * different payloads: kD5 carries the gain in applyFamily5Settings but the mode in
 * applyModeSecondRoad, and kD3 carries the traffic in one and register writes in the other.
 * applyFamily5Settings cancels the exposure, sends the settings whose changed flag is set and
 * restarts the stream. The second-road functions each send one setting without looking at a flag.
 */
#include <cstring>

#include <qCam/CooledProtocol.h>
#include <qCam/SensorGain.h>

#include "Family5Exposure.h"
#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace p = protocol;

namespace {

// 0x50101 and 0x90600 read two sensor rows per line.
bool readsLinePairs(qCamType type)
{
    return type == 0x50101 || type == 0x90600;
}

bool slowClockModel(qCamType type)
{
    return type == 0x50100 || type == 0x50101 || type == 0x90600;
}

// The readout clock of vendor request 0xD2.
std::uint8_t family5Clock(const Camera& camera)
{
    return slowClockModel(camera.type) || camera.speed == 30 ? 12 : 24;
}

}  // namespace

Bytes family5ExposureBlock(const Camera& camera)
{
    const Family5Readout readout{camera.type, camera.binY, family5Clock(camera), camera.traffic};
    const Family5Exposure exposure = family5ExposureCommands(readout, camera.exposure);
    // Numbers are big-endian: hundreds in bytes 1 to 4, the remainder in 5 to 8, the start line in
    // 11 and 12. Byte 10 stays 0.
    Bytes block(13, 0);
    block[0] = exposure.longExposure ? 1 : 0;
    putBig32(block, 1, exposure.hundreds);
    putBig32(block, 5, exposure.remainder);
    block[9] = exposure.overhead ? 1 : 0;
    putBig16(block, 11, exposure.startLine);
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
    // Each flag is cleared before its value is read, so a change that arrives during the send
    // raises it again for the next pass, provided the setter stores the value first.
    if (camera.binningChanged.exchange(false)) {
        // Line-pair types already halve the rows, so their binning 2 is sent as 4; lineTimingOf
        // divides the line count by the same product.
        const int binning = camera.binY * (readsLinePairs(type) ? 2 : 1);
        vendorWrite(camera, p::vendor::kD0, 0, 0, {static_cast<std::uint8_t>(binning)});
    }
    if (camera.depthChanged.exchange(false))
        vendorWrite(camera, p::vendor::kD1, 0, 0, {static_cast<std::uint8_t>(camera.depth == kDepth16 ? 16 : 8)});
    if (camera.speedChanged.exchange(false)) vendorWrite(camera, p::vendor::kD2, 0, 0, {family5Clock(camera)});
    if (camera.trafficChanged.exchange(false))
        vendorWrite(camera, p::vendor::kD3, 0, 0, {static_cast<std::uint8_t>(100 - camera.traffic)});
    // The block also depends on binning, clock and traffic but is sent on its own flag alone, so
    // whoever changes one of those must raise exposureChanged too.
    if (camera.exposureChanged.exchange(false)) vendorWrite(camera, p::vendor::kD4, 0, 0, family5ExposureBlock(camera));
    if (camera.gainChanged.exchange(false)) {
        Bytes gain(2);
        putBig16(gain, 0, (camera.gain + 1) * 10);
        vendorWrite(camera, p::vendor::kD5, 0, 0, std::move(gain));
    }
    if (camera.fineTuneChanged.exchange(false)) {
        // Entries 0 to 4 belong to the 12 MHz clock and 5 to 9 to the 24 MHz one; the condition
        // must stay the same as in family5Clock.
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
        // Family A takes the exposure as a 32-bit float, high byte first, one numbered byte per
        // request: 1.0 is 0x3F800000 and goes out as {1, 0x3F}, {2, 0x80}, {3, 0}, {4, 0}.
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
    const std::vector<SensorRegister> program = gainRegisters(type, camera.gain, camera.binY);
    if (isFamilyA(type)) {
        vendorWrite(camera, p::vendor::kD3, 0, 0, {0x00, 0x03});
        for (const SensorRegister& write : program) wideRegisterWrite(camera, write.address, write.value);
        return;
    }
    // Families B and C take 16-bit register values, family 3 single bytes.
    for (const SensorRegister& write : program) {
        Bytes value(isFamilyBOrC(type) ? 2 : 1);
        if (value.size() == 2) putBig16(value, 0, write.value);
        else value[0] = static_cast<std::uint8_t>(write.value);
        vendorWrite(camera, p::vendor::kD3, 0, write.address, std::move(value));
    }
}

void applyFineTuneFamilyA(Camera& camera)
{
    const std::uint32_t f0 = camera.fineTune[0], f1 = camera.fineTune[1], f2 = camera.fineTune[2];
    const std::uint32_t f3 = camera.fineTune[3], f4 = camera.fineTune[4];
    vendorWrite(camera, p::vendor::kD3, 0, 0, {0x00, 0x01});
    // Packs three values in steps of 64: 1, 2 and 3 give (64 + 2) * 64 + 3 = 4227. The parts stay
    // apart only while f1 and f2 are below 64.
    wideRegisterWrite(camera, 0x36, (f0 * 64 + f1) * 64 + f2);
    const std::uint32_t offsets = (f3 + 256) * 256 + f4;
    wideRegisterWrite(camera, 0x30, offsets);
    wideRegisterWrite(camera, 0x32, offsets);
}

}  // namespace qcam
