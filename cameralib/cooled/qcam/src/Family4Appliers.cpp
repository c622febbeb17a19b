#include <algorithm>
#include <cmath>

#include <platform/Clock.h>
#include <qCam/CooledProtocol.h>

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
    return value / multiple * multiple;
}

double pixelClockMHz(std::uint8_t speed)
{
    return speed == 10 ? 48.0 : speed == 20 ? 24.0 : 12.0;
}

// The exposure as the sensor takes it: rows of the shutter register and the long part.
struct ShutterSetting {
    std::uint16_t shutterRegister;
    double rowTimeUs;
    double rowLimit;
    double offsetUs;  // added to the exposure before the rows are counted
};

ShutterSetting shutterSetting(const Camera& camera)
{
    const qCamType type = camera.type;
    const double c = pixelClockMHz(camera.speed);
    const int u = camera.traffic;
    const int width = static_cast<int>(camera.outputWidth.load());
    const int binning = camera.binY;
    if (type == 0x40100 || type == 0x40101) {
        std::uint16_t reg = 0, lineLength = 0;
        family4LineLength(camera, reg, lineLength);
        return {0x3012, lineLength / c, 65000, 0};
    }
    if (type == 0x40110) {
        const int columnEnd = camera.lineNoiseRemoval ? 0x51F : width - 1;
        return {9, (columnEnd + 1519 - 15 * u + 226) / c, 15000, 180 / c};
    }
    if (type == 0x40300) {
        const int h = binning == 3 ? 999 : binning == 2 ? 673 : 331;
        const int s = binning == 3 ? 14 : binning == 2 ? 22 : 38;
        return {9, (1521 - 15 * u + width + s + h) / c, 15000, h / c - 132 / c};
    }
    const int blanking = binning == 4 ? 1458 : binning == 2 ? 776 : 450;
    const int lineUnits = std::max(346 * binning + 140, width / 2 + std::max(blanking, 15 * (100 - u)) + 1);
    return {9, 2.0 * lineUnits / c, 15000, 2.0 * (208 * binning + 5) / c};
}

}  // namespace

std::uint16_t binningCode(qCamType type, int binning)
{
    if (binning == 2) return 0x11;
    if (binning == 3) return type == 0x40300 ? 0x22 : 0;
    if (binning == 4) return 0x33;
    return 0;
}

SensorWindow window2592(FrameSize output, int binning)
{
    const int w = static_cast<int>(output.width), h = static_cast<int>(output.height), b = binning;
    return {alignDown((1944 - b * h) / 2 + 54, 2 * b), alignDown((2592 - b * w) / 2 + 16, 2 * b), b * h, b * w};
}

std::uint16_t gainCode2592(qCamType type, int gain, int binning)
{
    int value = 32, bit = 1, digital = (gain - 36) / 2;
    if (gain < 21) {
        value = gain + 12;
        bit = 0;
        digital = 0;
    } else if (gain <= 36) {
        value = gain - 4;
        digital = 0;
    }
    if (type == 0x40501 && binning == 2) digital = 2 * digital + 8;
    if (type == 0x40501 && binning == 4) digital = 3 * digital + 16;
    return static_cast<std::uint16_t>((bit + 4 * digital) * 64 + value);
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
    const ShutterSetting shutter = shutterSetting(camera);
    const double t = std::max(0.0, double(camera.exposure));
    const double longest = (shutter.rowTimeUs * shutter.rowLimit - shutter.offsetUs) / 1000.0;
    double rows = shutter.rowLimit;
    double longPart = 0;
    if (t <= longest)
        rows = std::max(1.0, std::trunc((t * 1000 + shutter.offsetUs) / shutter.rowTimeUs));
    else
        longPart = std::min(std::trunc(t - longest), double(UINT32_MAX));
    sensorRegisterWrite(camera, shutter.shutterRegister, static_cast<std::uint16_t>(std::min(rows, 65535.0)));
    Bytes milliseconds(4);
    putBig32(milliseconds, 0, static_cast<std::uint32_t>(longPart));
    vendorWrite(camera, p::vendor::kLongExposure, 0, 0, std::move(milliseconds));
}

void applyGainFamily4(Camera& camera)
{
    const qCamType type = camera.type;
    const int g = camera.gain;
    if (type == 0x40100 || type == 0x40101) {
        static constexpr double kFactors[] = {10, 8, 5, 4, 2.5, 2, 1.25, 1};
        static constexpr std::uint16_t kRanges[] = {0x5330, 0x5320, 0x5310, 0x5300};
        const double total = g * 3980.0 / 10267.0 + 1.0348;
        int best = 0, bestN = 0, bestF = 0;
        double bestError = 0;
        for (int i = 0; i < 8; ++i) {
            const double m = kFactors[i];
            const int n = static_cast<int>(total / m);
            const int f = static_cast<int>((total / m - n) * 32);
            const double error = (n == 0 || n > 3) ? 1000000.0 : std::fabs((n + f / 32.0) * m - total);
            if (i == 0 || error < bestError) {
                best = i;
                bestN = n;
                bestF = f;
                bestError = error;
            }
        }
        sensorRegisterWrite(camera, 0x30B0, kRanges[best / 2]);
        sensorRegisterWrite(camera, 0x3EE4, best % 2 == 0 ? 0xD308 : 0xD208);
        const std::uint16_t digital = static_cast<std::uint16_t>(32 * bestN + bestF);
        for (std::uint16_t reg : {0x305A, 0x305C, 0x3056, 0x3058}) sensorRegisterWrite(camera, reg, digital);
        return;
    }
    if (type == 0x40110) {
        const int i = g * 35 / 100;
        sensorRegisterWrite(camera, 0x35, i < 28 ? i + 4 : 0x51 + (i - 28));
        return;
    }
    std::uint16_t code;
    if (type == 0x40300) {
        int value = 32, bit = 1, digital = (g - 40) / 2;
        if (g < 25) {
            value = g + 8;
            bit = 0;
            digital = 0;
        } else if (g <= 40) {
            value = g - 8;
            digital = 0;
        }
        code = static_cast<std::uint16_t>((bit + 4 * digital) * 64 + value);
    } else {
        code = gainCode2592(type, g, camera.binY);
    }
    for (std::uint16_t reg : {0x2B, 0x2C, 0x2D, 0x2E}) sensorRegisterWrite(camera, reg, code);
    if (type != 0x40300) sensorRegisterWrite(camera, 0x3E, g < 21 ? 7 : 0x87);
}

void applyHighGainBoost(Camera& camera)
{
    sensorRegisterWrite(camera, 0x3100, camera.highGainBoost ? 4 : 0);
}

}  // namespace qcam
