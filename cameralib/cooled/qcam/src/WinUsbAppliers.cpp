/*
 * Turns the settings held in the Camera record into USB requests for families 1 and 2 and type
 * 0x30100. The appliers read the record as it stands, so a new value must be stored there before
 * its applier runs. Family 1 splits its settings between a 64-byte block and short interrupt
 * commands, family 2 puts exposure, gain and offset into the block as well, and type 0x30100 works
 * mostly through sensor registers. The two block builders only return bytes; the appliers after
 * them do the sending.
 */
#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>
#include <qCam/SensorGain.h>

#include "Type30100Exposure.h"
#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace p = protocol;

namespace {

constexpr std::size_t kBlockLength = 64;
constexpr std::uint32_t k30100PauseMs = 100;

}  // namespace

// The block starts as zeros, so bytes not set here go out as 0. Two-byte fields are high byte
// first: a raw width of 1080 becomes 0x04 0x38 at bytes 7 and 8.
Bytes family1SettingBlock(const Camera& camera)
{
    const qCamType type = camera.type;
    const FrameSize size = outputSize(camera);
    const RawFraming framing = currentFraming(camera);
    Bytes block(kBlockLength, 0);
    putBig16(block, 7, framing.image.width);
    putBig16(block, 17, framing.head / 2);
    block[33] = camera.speed == 10 ? 3 : 2;
    block[42] = camera.depth == kDepth8 ? 1 : 0;
    // Live 8-bit frames give their raw size in units of 2^17 bytes, plus one: 519168 bytes make 3
    // + 1 = 4. Other captures send the fixed 0xA0.
    block[58] = camera.continuous && camera.depth == kDepth8 ? static_cast<std::uint8_t>((framing.rawSize() >> 17) + 1)
                                                             : 0xA0;
    std::uint8_t code = 0;
    // 640 x 480 is tested first, so it gives 2 whatever the type. Types 0x10300 and 0x10500 then
    // go by size alone, with 0 for a size not listed; other types get 0 only for live exposures up
    // to 1000.
    if (size == FrameSize{640, 480}) code = 2;
    else if (type == 0x10300) code = size == FrameSize{1024, 768} ? 4 : size == FrameSize{2048, 1536} ? 3 : 0;
    else if (type == 0x10500) code = size == FrameSize{2560, 1920} ? 3 : 0;
    else code = camera.continuous && camera.exposure <= 1000.0 ? 0 : 1;
    block[60] = code;
    return block;
}

Family1Exposure family1Exposure(const Camera& camera)
{
    return family1ExposureCommands({camera.type, outputSize(camera), camera.speed, camera.depth}, camera.exposure,
                                   camera.continuous);
}

void applyFamily1Settings(Camera& camera)
{
    vendorWrite(camera, p::vendor::kSettingBlock, 0, 0, family1SettingBlock(camera));
}

void applyFamily1Exposure(Camera& camera)
{
    // The start row and the milliseconds of one exposure go out together, so a program sent
    // meanwhile on another thread cannot leave the camera with half of each.
    std::lock_guard<std::mutex> lock(camera.exposureProgram);
    const Family1Exposure exposure = family1Exposure(camera);
    interruptWrite(camera, {p::command::kStartRow, static_cast<std::uint8_t>(exposure.startRow >> 8),
                            static_cast<std::uint8_t>(exposure.startRow)});
    interruptWrite(camera, {p::command::kLongExposure, static_cast<std::uint8_t>(exposure.milliseconds >> 16),
                            static_cast<std::uint8_t>(exposure.milliseconds >> 8),
                            static_cast<std::uint8_t>(exposure.milliseconds)});
}

void applyFamily1Gain(Camera& camera)
{
    const int base = camera.baseGain;
    const bool compensated = camera.baseGainCompensation;
    int g = camera.gain;
    // Squeezes the range 0 to 100 into base to 100, so full gain stays 100. With base 20, gain 50
    // becomes 50 x 80 / 100 + 20 = 60, and 60 x 1023 / 100 is cut to 613, sent as 0x02 0x65.
    if (compensated) g = g * (100 - base) / 100 + base;
    const int value = g * 1023 / 100;
    interruptWrite(camera, {p::command::kGain, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    interruptWrite(camera, {p::command::kGainTrailer, 0x20, 0x20, 0x20, 0x20});
    interruptWrite(camera, {p::command::kGainRange, static_cast<std::uint8_t>(compensated ? 2 : 1)});
}

void applyFamily1FineTune(Camera& camera)
{
    interruptWrite(camera, {p::command::kFineTune, 0, 0, camera.fineTune[0], camera.fineTune[1], camera.fineTune[2],
                            camera.fineTune[3]});
}

Bytes family2SettingBlock(const Camera& camera)
{
    const qCamType type = camera.type;
    const RawFraming framing = currentFraming(camera);
    Bytes block(kBlockLength, 0);
    block[0] = static_cast<std::uint8_t>(camera.gain * 63 / 100);
    block[1] = camera.offset;
    const std::uint32_t milliseconds = wholeMilliseconds(camera.exposure);
    // The exposure is one 24-bit number over bytes 2 to 4: the top byte here, the lower sixteen
    // bits from byte 3.
    block[2] = static_cast<std::uint8_t>(milliseconds >> 16);
    putBig16(block, 3, milliseconds);
    block[5] = camera.binX;
    block[6] = camera.binY;
    putBig16(block, 7, framing.image.width);
    putBig16(block, 9, framing.image.height);
    putBig16(block, 17, type == 0x20800 ? framing.tail / 2 + 16 : framing.tail);
    block[29] = camera.fineTune[0];
    block[30] = camera.fineTune[1];
    block[32] = 1;
    block[33] = camera.speed == 10 ? 1 : 0;
    block[42] = camera.depth == kDepth8 ? 1 : 0;
    block[46] = (type == 0x20400 || type == 0x20610 || type == 0x20611) ? 10 : type == 0x20600 ? 100 : 30;
    putBig16(block, 47, framing.head / 2);
    block[58] = 0xA0;
    return block;
}

void applyFamily2Settings(Camera& camera)
{
    vendorWrite(camera, p::vendor::kSettingBlock, 0, 0, family2SettingBlock(camera));
}

void startUp30100(Camera& camera)
{
    platform::sleepMs(k30100PauseMs);
    interruptWrite(camera, {p::command::kLongExposure, 0x0A});
    platform::sleepMs(k30100PauseMs);
    interruptWrite(camera, {p::command::kGainTrailer, 0x40, 0x40, 0x40, 0x40});
}

void applyWindow30100(Camera& camera)
{
    const FrameSize size = outputSize(camera);
    // Any other size takes the second value of each pair below, while the window block still uses
    // the actual size.
    const bool full = size == FrameSize{1280, 1024};
    platform::sleepMs(k30100PauseMs);
    interruptWrite(camera, {p::command::kRestartOrPreamble});
    sensorRegisterWrite(camera, 0x20, 0);
    sensorRegisterWrite(camera, 0x1F, 0x14);
    sensorRegisterWrite(camera, 1, full ? 0 : 2);
    sensorRegisterWrite(camera, 0x7E, full ? 0xC0 : 0x40);
    sensorRegisterWrite(camera, 0x7F, full ? 0x5D : 0x38);
    sensorRegisterWrite(camera, 0x7C, full ? 0x28 : 0);
    sensorRegisterWrite(camera, 0x7D, full ? 4 : 2);
    constexpr std::uint32_t kFirstColumn = 201, kFirstRow = 26;
    Bytes block(kBlockLength, 0);
    // Columns first, then rows, each as start and start plus size: 1280 x 1024 gives 201 to 1481
    // and 26 to 1050. The request is the one families 1 and 2 use, but the layout is different.
    putBig16(block, 1, kFirstColumn);
    putBig16(block, 3, size.width + kFirstColumn);
    putBig16(block, 5, kFirstRow);
    putBig16(block, 7, size.height + kFirstRow);
    vendorWrite(camera, p::vendor::kSettingBlock, 0, 0, std::move(block));
}

void applyExposure30100(Camera& camera)
{
    // Each count is split over two registers, low byte first: a fine count of 531 (0x213) puts
    // 0x13 in register 8 and 0x02 in register 9.
    const Type30100Exposure counts = type30100ExposureCommands(outputSize(camera), camera.exposure);
    sensorRegisterWrite(camera, 6, counts.coarse & 0xFF);
    sensorRegisterWrite(camera, 7, counts.coarse >> 8);
    sensorRegisterWrite(camera, 8, counts.fine & 0xFF);
    sensorRegisterWrite(camera, 9, counts.fine >> 8);
}

void applyGain30100(Camera& camera)
{
    for (const SensorRegister& write : gainRegisters(camera.type, camera.gain, camera.binY))
        sensorRegisterWrite(camera, write.address, static_cast<std::uint16_t>(write.value));
}

}  // namespace qcam
