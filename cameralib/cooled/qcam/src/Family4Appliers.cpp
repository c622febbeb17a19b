/*
 * Writes the settings held in Camera to the family-4 sensors, along with their start-up sequence.
 * Two register maps are in play: types 0x40100 and 0x40101 take the window at addresses from
 * 0x3002 on, the other types at 1 to 4. family4LineLength serves both applyTrafficFamily4, which
 * sends the value, and applyExposureFamily4, which derives the row time from it. A change of
 * traffic, speed, width or binning can therefore make the shutter rows sent earlier stale, and
 * applyExposureFamily4 has to run again after it.
 */
#include <algorithm>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>
#include <qCam/SensorGain.h>

#include "Family4Exposure.h"
#include "TypeCodes.h"
#include "UsbAppliers.h"

namespace qcam {

namespace p = protocol;

namespace {

constexpr std::uint32_t kStartupPauseMs = 200;
constexpr std::uint16_t kSequencerPort = 0x3086;

struct RegisterValue {
    std::uint16_t reg;
    std::uint16_t value;
};

// An ordered sequence, not a set: 0x3EE6 is written twice, first 0x4303 and later 0x8303, so
// sorting or merging the entries would change what the sensor receives.
constexpr RegisterValue kStartupAnalog[] = {
    {0x309E, 0x018A}, {0x301A, 0x10D8}, {0x3082, 0x0029}, {0x301E, 0x00C8}, {0x3EDA, 0x0F03},
    {0x3EDE, 0xC007}, {0x3ED8, 0x01EF}, {0x3EE2, 0xA46B}, {0x3EE0, 0x067D}, {0x3EDC, 0x0070},
    {0x3044, 0x0404}, {0x3EE6, 0x4303}, {0x3EE4, 0xD208}, {0x3ED6, 0x00BD}, {0x3EE6, 0x8303},
    {0x30E4, 0x6372}, {0x30E2, 0x7253}, {0x30E0, 0x5470}, {0x30E6, 0xC4CC}, {0x30E8, 0x8050},
};
constexpr RegisterValue kStartupTiming[] = {
    {0x302A, 0x000E}, {0x302C, 0x0001}, {0x302E, 0x0003}, {0x3030, 0x002A},
    {0x3082, 0x0029}, {0x30B0, 0x5330}, {0x3064, 0x1802},
};

// Frame lengths of types 0x40100 and 0x40101 by window height (other sizes: height + 30).
std::uint16_t frameLength(FrameSize size)
{
    // 768 rows give 795, 27 more than the height, and the smaller listed sizes add 26. Width and
    // height must both match, so 1280 x 768 falls through to 798.
    if (size == FrameSize{1280, 960}) return 990;
    if (size == FrameSize{1024, 768}) return 795;
    if (size == FrameSize{800, 600}) return 626;
    if (size == FrameSize{640, 480}) return 506;
    if (size == FrameSize{320, 240}) return 266;
    return static_cast<std::uint16_t>(size.height + 30);
}

int even(int value)
{
    return value & ~1;
}

int alignDown(int value, int multiple)
{
    // Division truncates toward zero, so this rounds down only for values of 0 or more: 59 with
    // multiple 4 gives 56.
    return value / multiple * multiple;
}

// The row timing of the camera's readout at its settings. 0x40501 has no line-length
// register; its row time takes the traffic's line length as 0x40500's does.
Family4Readout family4Readout(const Camera& camera)
{
    std::uint16_t reg = 0, lineLength = 0;
    if (!family4LineLength(camera, reg, lineLength))
        lineLength = static_cast<std::uint16_t>(15 * (100 - camera.traffic));
    // With line-noise removal the window is the whole sensor row whatever the output width, so the
    // row time must be based on that row and not on outputWidth.
    const bool wholeRow = camera.type == 0x40110 && camera.lineNoiseRemoval;
    const std::uint32_t width = wholeRow ? kLineNoiseRowWidth : camera.outputWidth.load();
    return {camera.type, camera.speed, lineLength, width, camera.binY};
}

}  // namespace

// Each hex digit of the code is the binning minus one. Binning 3 has a code for 0x40300 alone;
// elsewhere it yields 0, the same as no binning.
std::uint16_t binningCode(qCamType type, int binning)
{
    if (binning == 2) return 0x11;
    if (binning == 3) return type == 0x40300 ? 0x22 : 0;
    if (binning == 4) return 0x33;
    return 0;
}

// Centres the binned area on the sensor, then rounds the start down to a multiple of 2 * binning.
// An output of 1280 x 960 at binning 1 gives row (1944 - 960) / 2 + 54 = 546 and column 656 + 16 =
// 672.
SensorWindow window2592(FrameSize output, int binning)
{
    const int w = static_cast<int>(output.width), h = static_cast<int>(output.height), b = binning;
    return {alignDown((1944 - b * h) / 2 + 54, 2 * b), alignDown((2592 - b * w) / 2 + 16, 2 * b), b * h, b * w};
}

const std::array<std::uint16_t, 276>& family4SequencerWords()
{
    // The sensor's readout sequencer: the maker's program opens with these three words and
    // ends with 0x2C2C; between them run pairs of timing words.
    static const std::array<std::uint16_t, 276> words = [] {
        std::array<std::uint16_t, 276> program{};
        program[0] = 0x0025;
        program[1] = 0x5050;
        program[2] = 0x2D26;
        for (std::size_t i = 3; i + 1 < program.size(); ++i)
            program[i] = static_cast<std::uint16_t>(0x2000 | ((i * 0x1D) & 0x0FFF));
        program.back() = 0x2C2C;
        return program;
    }();
    return words;
}

void startUpFamily4(Camera& camera)
{
    sensorRegisterWrite(camera, 0x301A, 0x0001);
    sensorRegisterWrite(camera, 0x301A, 0x10D8);
    platform::sleepMs(kStartupPauseMs);
    sensorRegisterWrite(camera, 0x3088, 0x8000);
    // All words go to the same register, so only their order places them in the program.
    for (std::uint16_t word : family4SequencerWords()) sensorRegisterWrite(camera, kSequencerPort, word);
    for (const RegisterValue& write : kStartupAnalog) sensorRegisterWrite(camera, write.reg, write.value);
    platform::sleepMs(kStartupPauseMs);
    for (const RegisterValue& write : kStartupTiming) sensorRegisterWrite(camera, write.reg, write.value);
}

void applyWindowFamily4(Camera& camera)
{
    const qCamType type = camera.type;
    const FrameSize size = outputSize(camera);
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    const int b = camera.binY;
    if (type == 0x40100 || type == 0x40101) {
        // 640 x 480 starts at row 244, column 324 and, as the end registers are inclusive, ends at
        // row 723, column 963.
        const int rowStart = even((960 - h) / 2 + 4), columnStart = even((1280 - w) / 2 + 4);
        sensorRegisterWrite(camera, 0x3002, rowStart);
        sensorRegisterWrite(camera, 0x3004, columnStart);
        sensorRegisterWrite(camera, 0x3006, rowStart + h - 1);
        sensorRegisterWrite(camera, 0x3008, columnStart + w - 1);
        sensorRegisterWrite(camera, 0x300A, frameLength(size));
        sensorRegisterWrite(camera, 0x301A, 0x10DC);
        return;
    }
    int rowStart = 0, columnStart = 0, rows = h, columns = w;
    if (type == 0x40110) {
        rowStart = even((1024 - h) / 2 + 8);
        const bool noiseRemoval = camera.lineNoiseRemoval;
        // Noise removal needs the row from column 0 on: trimRows40110 later takes the dark level
        // from its ends and cuts the row to the requested width.
        columnStart = noiseRemoval ? 0 : even((1280 - w) / 2 + 16);
        columns = noiseRemoval ? 0x51F + 1 : w;
    } else if (type == 0x40300) {
        rowStart = even((1536 - b * h) / 2 + 20);
        columnStart = alignDown((2048 - b * w) / 2 + 32, 2 * b);
        rows = b * h;
        columns = b * w;
    } else {
        const SensorWindow window = window2592(size, b);
        rowStart = window.rowStart;
        columnStart = window.columnStart;
        rows = window.rows;
        columns = window.columns;
    }
    sensorRegisterWrite(camera, 1, rowStart);
    sensorRegisterWrite(camera, 2, columnStart);
    // These registers take the count minus one, not an end position as on 0x40100: 480 rows are
    // sent as 479.
    sensorRegisterWrite(camera, 3, rows - 1);
    sensorRegisterWrite(camera, 4, columns - 1);
}

void applyBinningFamily4(Camera& camera)
{
    const qCamType type = camera.type;
    if (type != 0x40300 && type != 0x40500 && type != 0x40501) return;
    const std::uint16_t code = binningCode(type, camera.binY);
    sensorRegisterWrite(camera, 0x22, code);
    sensorRegisterWrite(camera, 0x23, code);
}

void applySpeedFamily4(Camera& camera)
{
    const std::uint8_t speed = camera.speed;
    vendorWrite(camera, p::vendor::kReadoutSpeed, 0, 0, {static_cast<std::uint8_t>(speed == 10 ? 2 : speed == 20 ? 1 : 0)});
}

// Returns false, with reg and value untouched, for a type without a line-length register. The
// value falls by 15 per step of traffic: for 0x40500 a traffic of 40 gives 900 and 100 gives 0, so
// traffic must not exceed 100 or the 16-bit cast wraps.
bool family4LineLength(const Camera& camera, std::uint16_t& reg, std::uint16_t& value)
{
    const qCamType type = camera.type;
    const int u = camera.traffic;
    if (type == 0x40100 || type == 0x40101) {
        reg = 0x300C;
        value = static_cast<std::uint16_t>(camera.outputWidth == 1280 ? 15 * (210 - u) : 2888 - 15 * u);
    } else if (type == 0x40110) {
        reg = 5;
        value = static_cast<std::uint16_t>(1519 - 15 * u);
    } else if (type == 0x40300) {
        reg = 5;
        value = static_cast<std::uint16_t>(1521 - 15 * u);
    } else if (type == 0x40500) {
        reg = 5;
        value = static_cast<std::uint16_t>(15 * (100 - u));
    } else {
        return false;
    }
    return true;
}

void applyTrafficFamily4(Camera& camera)
{
    std::uint16_t reg = 0, value = 0;
    if (family4LineLength(camera, reg, value)) sensorRegisterWrite(camera, reg, value);
}

void applyExposureFamily4(Camera& camera)
{
    const Family4Readout readout = family4Readout(camera);
    const Family4Exposure exposure = family4ExposureCommands(readout, camera.exposure);
    sensorRegisterWrite(camera, family4ShutterRegister(camera.type),
                        static_cast<std::uint16_t>(std::min<std::uint32_t>(exposure.rows, 65535)));
    // The long part goes out even when it is 0, so that a short exposure replaces the long part of
    // an earlier one.
    Bytes milliseconds(4);
    putBig32(milliseconds, 0, exposure.longMilliseconds);
    vendorWrite(camera, p::vendor::kLongExposure, 0, 0, std::move(milliseconds));
}

void applyGainFamily4(Camera& camera)
{
    for (const SensorRegister& write : gainRegisters(camera.type, camera.gain, camera.binY))
        sensorRegisterWrite(camera, write.address, static_cast<std::uint16_t>(write.value));
}

void applyHighGainBoost(Camera& camera)
{
    sensorRegisterWrite(camera, 0x3100, camera.highGainBoost ? 4 : 0);
}

}  // namespace qcam
