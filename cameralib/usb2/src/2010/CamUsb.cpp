/*
 * Brings the sensor up for a resolution mode and turns the stored parameters into register writes
 * and vendor requests on the driver object. The constructor loads the parameters and derives the
 * lookup tables from them, so both exist before a device is opened. A start then runs the sensor's
 * start table, selects the geometry, sends gain, black level, speed and exposure, and sizes the
 * transfers last. The later setters work from the geometry and frame speed chosen there.
 */
#include "CamUsb.h"

#include "Pipeline.h"
#include "StartTables.h"

#include <platform/Clock.h>

#include <algorithm>

namespace tqvorere2010 {

namespace {

constexpr std::uint32_t kStandby = 3;
constexpr int kMinimumAnalogGain = 160;
constexpr int kOtherSpeedRegisters[] = {0x0905, 0xA2, 0x103};
constexpr int kSpeedRegisters[2][3] = {{0x0A09, 0x20, 0x103}, {0x0A09, 0x20, 0x143}};
constexpr std::uint8_t kSpeedRegisterAddresses[] = {51, 54, 55};

}  // namespace

CamUsb::CamUsb(const CameraModel& model) : model(model), driver(model)
{
    setGeometry(0);
    // The team is loaded before the tables are built, because gamma, contrast and the colour gains
    // may come from the registry.
    loadTeam(storedTeamIndex(model));
    rebuildToneTable();
    rebuildGainTables();
}

CamUsb::~CamUsb()
{
    // The standby write needs the open handle, so it goes out before the close.
    if (driver.isOpen()) writeRegister(kRegisterStandby, kStandby);
    driver.close();
}

LookupTables CamUsb::tables() const
{
    std::lock_guard<std::mutex> lock(tableMutex);
    return lookup;
}

void CamUsb::rebuildToneTable()
{
    // Computed before the lock is taken, so a reader in tables() waits for no more than a copy.
    const auto tone = toneTable(gamma.load(), contrast.load());
    std::lock_guard<std::mutex> lock(tableMutex);
    lookup.tone = tone;
}

void CamUsb::rebuildGainTables()
{
    const std::array<std::array<std::uint8_t, 256>, 3> gains = {gainTable(gainRed.load()), gainTable(gainGreen.load()),
                                                                gainTable(gainBlue.load())};
    std::lock_guard<std::mutex> lock(tableMutex);
    lookup.gain = gains;
}

bool CamUsb::writeRegister(std::uint8_t address, std::uint32_t value)
{
    return driver.writeRegister(address, value);
}

void CamUsb::setGeometry(int newMode)
{
    mode = newMode;
    geometry = resolutionMode(model, newMode);
}

bool CamUsb::writeStartTable()
{
    // Steps run in table order. A step with the pause address sleeps for its value in
    // milliseconds, and the first failed write ends the start.
    for (const StartStep& step : sensorStartTable(mode)) {
        if (step.address == kStartTablePause) platform::sleepMs(step.value);
        else if (!writeRegister(static_cast<std::uint8_t>(step.address), step.value)) return false;
    }
    return true;
}

bool CamUsb::start(int newMode, FrameCallback callback)
{
    if (!driver.open()) return false;
    frameCallback = callback;
    // writeStartTable picks its steps by mode, so the mode is stored ahead of the geometry.
    mode = newMode;
    if (!writeStartTable()) return false;
    setGeometry(newMode);
    setAnalogGain(analogGain.load());
    setBlackLevel(blackLevel.load());
    // The speed comes before the exposure: rowTime divides by it, and exposureFromMicroseconds
    // converts with the result.
    setFrameSpeed(frameSpeed.load());
    writeModeRegisters();
    exposureFromMicroseconds();
    if (!driver.waitNextFrame()) return false;
    writeRegister(kRegisterFrameSync, 1);
    writeRegister(kRegisterFrameSync, 0);
    if (driver.isOpen()) driver.control(kRequestStream, kStreamOn, kStreamIndex);
    // Needs the new geometry for the row count and the frame speed, which can rule out wide data.
    applyDataWidth(wideData.load());
    // The default window is the middle half in each direction: an output of 1600 x 1200 gives x
    // 400, y 300, width 800 and height 600.
    setWhiteBalanceWindow(static_cast<std::uint32_t>(geometry.outputWidth / 4), static_cast<std::uint32_t>(geometry.outputHeight / 4),
                          static_cast<std::uint32_t>(geometry.outputWidth / 2), static_cast<std::uint32_t>(geometry.outputHeight / 2));
    return true;
}

// The exposure in rows nearest to the stored microseconds; computed in 64 bits, so that
// values near the 32-bit limit do not wrap.
void CamUsb::exposureFromMicroseconds()
{
    // At least 1, since the row time is the divisor below.
    const std::uint64_t t = static_cast<std::uint64_t>(std::max(1, rowTime()));
    // A stored time below one row is raised to one row. With a row time of 30, a stored 10 becomes
    // 30 and gives (15 + 30) / 30 = 1 row, while a stored 100 gives 115 / 30 = 3 rows.
    if (t >= exposureMicroseconds.load()) exposureMicroseconds = static_cast<std::uint32_t>(t);
    const std::uint64_t rows = (t / 2 + exposureMicroseconds.load()) / t;
    const int clamped = static_cast<int>(std::min<std::uint64_t>(rows, static_cast<std::uint64_t>(geometry.maxExposure)));
    // One off from the new value, so that setExposure does not take it as already written and skip
    // the register.
    exposureWritten = clamped - 1;
    setExposure(clamped);
}

void CamUsb::restart()
{
    driver.control(kRequestControl, kControlRestart, 0);
    for (const StartStep& step : sensorStartTable(mode)) {
        if (step.address == kStartTablePause) platform::sleepMs(step.value);
        else writeRegister(static_cast<std::uint8_t>(step.address), step.value);
    }
    // The mode and its geometry stay as the start set them.
    setAnalogGain(analogGain.load());
    setBlackLevel(blackLevel.load());
    // The start table has just run again, so the exposure is forced out even though its row count
    // is unchanged.
    exposureWritten = exposureRows.load() - 1;
    setExposure(exposureRows.load());
    writeModeRegisters();
    driver.waitNextFrame();
    writeRegister(kRegisterFrameSync, 1);
    writeRegister(kRegisterFrameSync, 0);
}

void CamUsb::setExposure(int rows)
{
    const int clamped = std::min(rows, geometry.maxExposure);
    exposureRows = clamped;
    if (clamped == exposureWritten) return;
    // The register value falls as the exposure grows: with a base of 1000, 200 rows send 800 steps
    // and 300 rows send 700.
    writeRegister(kRegisterExposure, static_cast<std::uint32_t>(geometry.exposureBase - clamped) * kExposureStep);
    exposureWritten = clamped;
}

void CamUsb::setAnalogGain(int gain)
{
    // The mask comes before the limit, so a gain of -1 turns into 65535 and is then capped at
    // kMaxAnalogGain.
    const int value = std::min<int>(gain & 0xFFFF, kMaxAnalogGain);
    writeRegister(kRegisterAnalogGain, static_cast<std::uint32_t>(value));
    analogGain = value;
}

void CamUsb::setBlackLevel(int level)
{
    // Levels wrap instead of being capped: 256 is written and stored as 0.
    writeRegister(kRegisterBlackLevel, static_cast<std::uint32_t>(level & 0xFF));
    blackLevel = level & 0xFF;
}

void CamUsb::setFrameSpeed(int speed)
{
    frameSpeed = speed;
    driver.control(kRequestFrameSpeed, frameSpeedValue(speed), 0);
    // Frame sync is held at 1 while the speed registers change and goes back to 0 after the last
    // of them.
    writeRegister(kRegisterFrameSync, 1);
    writeRegister(48, 1);
    writeRegister(49, 0x1001);
    // Speeds 0 and 1 differ just in the value for register 55; any other speed takes the third
    // set.
    const int* values = speed == 0 ? kSpeedRegisters[0] : speed == 1 ? kSpeedRegisters[1] : kOtherSpeedRegisters;
    for (int i = 0; i < 3; ++i)
        writeRegister(kSpeedRegisterAddresses[i], static_cast<std::uint32_t>(values[i]));
    writeRegister(21, 1);
    writeRegister(kRegisterFrameSync, 0);
    minimumAnalogGain = kMinimumAnalogGain;
    if (analogGain.load() < kMinimumAnalogGain) analogGain = kMinimumAnalogGain;
}

void CamUsb::writeModeRegisters()
{
    const ResolutionMode& m = geometry;
    // A mode outside the model's list skips the timing registers but still sends the mode update.
    if (mode >= 0 && mode < model.modeCount) {
        if (m.lineTiming != 0) writeRegister(kRegisterLineTiming, m.lineTiming);
        writeRegister(kRegisterRowTiming, m.rowTiming);
        if (m.twoHalves) writeRegister(kRegisterLineTiming, m.lineTiming);
        writeRegister(kRegisterReadoutMode, m.readoutMode);
    }
    driver.control(kRequestControl, kControlModeUpdate, 0);
}

void CamUsb::applyDataWidth(int wide)
{
    // The highest frame speed excludes wide data, so the request is overridden and the stored
    // parameter follows what is applied.
    const int value = frameSpeed.load() == kMaxFrameSpeed ? 0 : wide;
    wideData = value;
    // Wide data doubles the frame's bytes, expressed as twice the rows at the same line width.
    driver.setTransferSizes(model.lineWidth, geometry.rowsSent * (value != 0 ? 2 : 1));
    driver.control(kRequestControl, kControlDataWidth, value != 0 ? 1 : 0);
}

int CamUsb::rowTime() const
{
    return geometry.rowTimeBase / rowTimeDivider(frameSpeed.load());
}

bool CamUsb::setWhiteBalanceWindow(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    x &= 0xFFFF;
    y &= 0xFFFF;
    width &= 0xFFFF;
    height &= 0xFFFF;
    const auto outputWidth = static_cast<std::uint32_t>(geometry.outputWidth);
    const auto outputHeight = static_cast<std::uint32_t>(geometry.outputHeight);
    // The position is tested first, so the unsigned subtractions cannot wrap. A window touching
    // the right or bottom edge is accepted.
    if (x > outputWidth || y > outputHeight || width > outputWidth - x || height > outputHeight - y) return false;
    std::lock_guard<std::mutex> lock(windowMutex);
    window = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(width),
              static_cast<std::uint16_t>(height)};
    return true;
}

void CamUsb::whiteBalanceWindowOf(int& x, int& y, int& width, int& height) const
{
    std::lock_guard<std::mutex> lock(windowMutex);
    x = window[0];
    y = window[1];
    width = window[2];
    height = window[3];
}

}  // namespace tqvorere2010
