/*
 * Plays the camera's side of the USB conversation: vendor requests change a register map and a
 * start flag, and frames are sized, exposed and paced from that same state. onRequest records each
 * request and passes it to a handler, whose replies go through replyShortened, where scripted
 * faults can cut them. takeFrame snapshots the settings under the mutex and renders afterwards.
 * The accessors at the end let a test inspect or alter the same state under that mutex.
 */
#include "Firmware.h"

#include <algorithm>

#include <platform/usb/CyUsb.h>

namespace outside::quessa {

namespace q = zel::quessa;
using platform::usb::ControlResult;
using platform::usb::SetupPacket;

namespace {

constexpr std::size_t kDeviceFifoPackets = 8;
constexpr std::uint16_t kChipVersionValue = 0x1801;
// Reset values of the PLL registers: the PLL off, so the pixel clock is the input clock.
constexpr std::uint16_t kPllControlReset = 0x0050;
constexpr std::uint16_t kPllConfig1Reset = 0x6404;
constexpr double kInputClockHz = 96e6;
constexpr double kBusBytesPerSecond = 40e6;  // what a USB2 bulk stream carries at most
// With 600 in the shutter register and 30 in the gain register the exposure scale is exactly 1:
// 600 / 600 x (8 + 30) / 38.
constexpr double kReferenceExposure = 600.0;
constexpr double kReferenceGain = 30.0;
constexpr double kGainOffset = 8.0;
constexpr auto kShortestPeriod = std::chrono::microseconds(200);
constexpr auto kLongestPeriod = std::chrono::seconds(10);

std::optional<usbcamera::StreamEndpoint> streamEndpoint(const CameraOptions& options)
{
    if (!options.streamEndpoint) return std::nullopt;
    return usbcamera::StreamEndpoint{q::kStreamEndpoint, options.maxPacketSize, kDeviceFifoPackets};
}

}  // namespace

Firmware::Firmware(const CameraOptions& options)
    : CameraFirmware(streamEndpoint(options))
{
    setIdentity({options.vendorId, options.productId, options.product, platform::usb::kCyUsbDriverInterface});
    // The registers must hold their reset values before the streamer starts, since frames are
    // built from them.
    powerOn();
    startStreamer();
}

Firmware::~Firmware()
{
    // Stopping here, in the destructor's body, comes before the registers and the chart that
    // takeFrame uses are destroyed.
    stopStreamer();
}

ControlResult Firmware::onRequest(const SetupPacket& setup, std::uint8_t* data)
{
    // Recorded before dispatch, so requests that stall or get a scripted fault appear in the trace
    // too.
    trace.push_back({setup.deviceToHost(), setup.request, setup.value, setup.index, setup.length});
    switch (setup.request) {
    case q::kRequestControl: return onControl(setup);
    case q::kRequestEepromRead: return onEepromRead(setup, data);
    case q::kRequestRegisterRead: return onRegisterRead(setup, data);
    case q::kRequestRegisterWrite: return onRegisterWrite(setup, data);
    default: return ControlResult::stall();
    }
}

ControlResult Firmware::onControl(const SetupPacket& setup)
{
    if (setup.deviceToHost() || setup.index != q::kControlIndex) return ControlResult::stall();
    switch (setup.value) {
    // Reset restores the registers and ends streaming, but keeps the trace and any scripted faults
    // still pending.
    case q::kControlReset: powerOn(); break;
    case q::kControlStop: startReceived = false; break;
    case q::kControlStart: startReceived = true; break;
    default: return ControlResult::stall();
    }
    return ControlResult::done(0);
}

// The EEPROM is erased: every word reads 0xFFFF.
ControlResult Firmware::onEepromRead(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    return replyShortened(data, setup.length, {0xFF, 0xFF, q::kStatusAcknowledged});
}

ControlResult Firmware::onRegisterRead(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    // Each faulted request uses up one count, shared between reads and writes; the read then
    // reports zero with the scripted status.
    if (faultStatusCount > 0) {
        --faultStatusCount;
        return replyShortened(data, setup.length, {0, 0, faultStatus});
    }
    const std::uint16_t value = readRegister(setup.index);
    // The value goes high byte first, then the status: 0x1801 is sent as 0x18, 0x01, status.
    return replyShortened(data, setup.length,
                 {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), q::kStatusAcknowledged});
}

ControlResult Firmware::onRegisterWrite(const SetupPacket& setup, std::uint8_t* data)
{
    // A write is also a device-to-host request: the new value travels in the setup packet, and the
    // data stage brings back the status byte.
    if (!setup.deviceToHost()) return ControlResult::stall();
    // Returning before the assignment leaves the register unchanged, as for a write the sensor
    // refused.
    if (faultStatusCount > 0) {
        --faultStatusCount;
        return replyShortened(data, setup.length, {faultStatus});
    }
    registers[setup.index] = setup.value;
    return replyShortened(data, setup.length, {q::kStatusAcknowledged});
}

// Register replies lose their last byte while shortened replies are scripted.
ControlResult Firmware::replyShortened(std::uint8_t* data, std::size_t capacity, std::vector<std::uint8_t> bytes)
{
    // A write's one-byte reply becomes empty when shortened. EEPROM replies pass through here as
    // well and use up the same count.
    if (shortReplyCount > 0 && !bytes.empty()) {
        --shortReplyCount;
        bytes.pop_back();
    }
    return usbcamera::reply(data, capacity, bytes.data(), bytes.size());
}

std::uint16_t Firmware::readRegister(std::uint16_t address) const
{
    const auto it = registers.find(address);
    // Looking up with find adds no entry; an address not set since power-up reads 0.
    return it == registers.end() ? 0 : it->second;
}

// Unplugged, the camera stops; plugged in, it powers up afresh.
void Firmware::connectionChanged(bool nowConnected)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (nowConnected) {
            powerOn();
            restartFramesLocked();
        }
        // powerOn has already cleared the flag when plugging in, so this matters for unplugging,
        // which leaves the registers as they were until the next plug-in.
        startReceived = false;
    }
    wakeStreamer();
}

void Firmware::powerOn()
{
    // Assigning the whole map also drops every other address written earlier, so those read 0
    // again. The size registers hold the size minus one.
    registers = {
        {q::reg::kChipVersion, kChipVersionValue},
        {q::reg::kColumnSize, q::kSensorWidth - 1},
        {q::reg::kRowSize, q::kSensorHeight - 1},
        {q::reg::kOutputControl, q::kOutputDisabled},
        {q::reg::kShutterWidthLower, 0x0619},
        {q::reg::kPllControl, kPllControlReset},
        {q::reg::kPllConfig1, kPllConfig1Reset},
        {q::reg::kReadMode2, 0x0040},
        {q::reg::kGlobalGain, 0x0008},
    };
    startReceived = false;
}

bool Firmware::streamingLocked() const
{
    // Both conditions are needed. A stop request clears only the flag, so a later start resumes
    // without the output being enabled again.
    return startReceived && (readRegister(q::reg::kOutputControl) & q::kOutputEnableBit) != 0;
}

// The frame size follows the address-mode registers: the row mode gives the height, the
// column mode the width; a mode the sensor does not have reads the full sensor.
FrameSettings Firmware::currentSettings() const
{
    // Only the low byte of each mode register selects the mode; the high byte is ignored.
    const q::ReadMode* rows = q::readMode(static_cast<std::uint8_t>(readRegister(q::reg::kRowAddressMode)));
    const q::ReadMode* columns = q::readMode(static_cast<std::uint8_t>(readRegister(q::reg::kColumnAddressMode)));
    FrameSettings settings;
    settings.width = columns ? columns->width : q::kSensorWidth;
    settings.height = rows ? rows->height : q::kSensorHeight;
    // At the reset values, 0x0619 (1561) and gain 8, this is 1561 / 600 x 16 / 38, about 1.095, so
    // the brightest samples of the bottom row saturate.
    settings.exposureScale = readRegister(q::reg::kShutterWidthLower) / kReferenceExposure *
                             (kGainOffset + readRegister(q::reg::kGlobalGain)) / (kGainOffset + kReferenceGain);
    return settings;
}

// Samples over the pixel clock (the input clock, divided by the PLL's second divider plus
// one while the PLL is used, and halved by the pixel clock control), or over what the bus
// carries when that is slower; shortened by the speed-up.
std::chrono::nanoseconds Firmware::framePeriodLocked() const
{
    const FrameSettings settings = currentSettings();
    double clockHz = kInputClockHz;
    if (readRegister(q::reg::kPllControl) == q::kPllPoweredUsed) clockHz /= readRegister(q::reg::kPllConfig2) + 1.0;
    if (readRegister(q::reg::kPixelClockControl) & 1) clockHz /= 2.0;
    const double samples = static_cast<double>(settings.width) * settings.height;
    // The slower side governs. A million samples take 10.4 ms at 96 MHz but 25 ms on the bus, so
    // the bus decides; with a divider register of 3 the clock is 24 MHz, and its 41.7 ms decide
    // instead.
    const double seconds = std::max(samples / clockHz, samples / kBusBytesPerSecond) / speedUp;
    const auto period = std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
    // The limits hold whatever the registers and the speed-up give. Naming the type lets both
    // limits, in different units, convert to nanoseconds.
    return std::clamp<std::chrono::nanoseconds>(period, kShortestPeriod, kLongestPeriod);
}

platform::usb::FrameJob Firmware::takeFrame(std::vector<std::uint8_t>& frame)
{
    FrameSettings settings;
    std::uint32_t number;
    platform::usb::FrameJob job;
    {
        // Settings and frame number are taken under one lock, so no register change falls between
        // them.
        std::lock_guard<std::mutex> lock(mutex);
        settings = currentSettings();
        job = nextFrameLocked(number);
    }
    // Rendering runs without the lock, so requests need not wait for it. The chart keeps its body
    // between calls, so takeFrame must not run on two threads at once.
    chart.render(settings, number, frame);
    return job;
}

std::uint16_t Firmware::registerValue(std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return readRegister(address);
}

void Firmware::setRegisterValue(std::uint16_t address, std::uint16_t value)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Bypasses onRegisterWrite, so a pending status fault neither blocks this write nor is used up
    // by it.
    registers[address] = value;
}

std::vector<Request> Firmware::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return trace;
}

void Firmware::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex);
    trace.clear();
}

std::vector<std::uint8_t> Firmware::renderFrame(std::uint32_t number) const
{
    FrameSettings settings;
    {
        std::lock_guard<std::mutex> lock(mutex);
        settings = currentSettings();
    }
    // A chart of its own leaves the streaming chart's kept body alone, which another thread may be
    // using.
    Chart oneFrame;
    std::vector<std::uint8_t> frame;
    oneFrame.render(settings, number, frame);
    return frame;
}

void Firmware::answerStatus(std::uint8_t status, int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    faultStatus = status;
    // The count replaces what was left of an earlier one, so 0 cancels the fault.
    faultStatusCount = count;
}

void Firmware::shortenReplies(int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    shortReplyCount = count;
}

}  // namespace outside::quessa
