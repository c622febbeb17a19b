/*
 * Plays a camera's firmware: a vendor request is looked up by its code in a handler table, and the
 * handler reads or changes the registers, EEPROM, gain, GPIO or stream state. The same state then
 * decides whether frames flow, how long a frame lasts, and which window and exposure the streaming
 * thread renders. Handlers and the functions ending in Locked take no lock and rely on the mutex
 * being held. The public accessors lock it themselves, so calling one from a handler would
 * deadlock.
 */
#include "Firmware.h"

#include <algorithm>
#include <cstring>

#include "SensorGain.h"
#include "StreamEndpoint.h"

namespace outside::usb2 {

using platform::usb::ControlResult;
using platform::usb::SetupPacket;
using usbcamera::reply;
using usbcamera::replyWord;

namespace {

constexpr std::uint16_t kAnalogGainIndex = 1;
constexpr std::uint16_t kLegacyStreamRequest = 2;
constexpr double kReferenceClockHz = 24e6;
// At gain 0, 100 rows x 64 reach this value; 50 rows at gain 64 give the same brightness, 50 x
// 128.
constexpr double kReferenceExposure = 6400.0;  // rows x (64 + gain) of a scale of 1
constexpr auto kLongestPeriod = std::chrono::seconds(10);

// The 9 MP sensor's PLL runs its pixel clock at half the rate the others' formula gives.
unsigned pixelClockDivider(const ModelFirmware& model)
{
    return std::strcmp(model.deviceWord, kPellit.deviceWord) == 0 ? 2 : 1;
}

}  // namespace

Firmware::Firmware(const ModelFirmware& model, int deviceIndex)
    : CameraFirmware(kStreamEndpoint), model(model), registers(model), eeprom(model)
{
    // The handler table and EEPROM are filled before the streamer starts, because from then on a
    // second thread may call into this object.
    installHandlers();
    eeprom.loadFactoryContents(deviceIndex);
    startStreamer();
}

Firmware::~Firmware()
{
    // The thread has to end here, while the members and overrides it uses still exist; the base
    // class destructor would be too late.
    stopStreamer();
}

void Firmware::installHandlers()
{
    const struct {
        std::uint8_t request;
        Handler handler;
    } routes[] = {
        {model.registerRead, &Firmware::onRegisterRead},
        {model.registerWrite, &Firmware::onRegisterWrite},
        {model.sensorStart, &Firmware::onSensorStart},
        {model.analogGain, &Firmware::onAnalogGain},
        {model.gpio, &Firmware::onGpio},
        {model.streamRequest, &Firmware::onStream},
        {kRequestEepromWrite, &Firmware::onEepromWrite},
        {kRequestEepromRead, &Firmware::onEepromRead},
    };
    // Routes are entered in order, so a later one replaces an earlier one with the same code.
    // Where a model shares one code between sensor start and analog gain, onAnalogGain therefore
    // wins and passes sensor starts on. Codes a model lacks are marked kNoRequest and stay out of
    // the table.
    for (const auto& route : routes) {
        if (route.request != kNoRequest) handlers[route.request] = route.handler;
    }
    // The 10 MP camera is also told to stop through the 14 MP camera's stream request.
    if (handlers[kLegacyStreamRequest] == nullptr) handlers[kLegacyStreamRequest] = &Firmware::onStream;
}

ControlResult Firmware::onRequest(const SetupPacket& setup, std::uint8_t* data)
{
    // A request code without a handler stalls, as a device does with a request it does not know.
    const Handler handler = handlers[setup.request];
    return handler ? (this->*handler)(setup, data) : ControlResult::stall();
}

// Decides whether the current request fails, and uses up one count in doing so; call it once per
// request. After answerBadStatus(2, 3), three requests succeed, the next two fail and later ones
// succeed again.
bool Firmware::takeBadStatus()
{
    if (badStatusCount == 0) return false;
    if (goodStatusesFirst > 0) {
        --goodStatusesFirst;
        return false;
    }
    --badStatusCount;
    return true;
}

ControlResult Firmware::onRegisterRead(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    // The host sends the address XORed with the model's mask; applying the same mask again
    // restores it.
    const auto address = static_cast<std::uint16_t>(setup.index ^ model.addressMask);
    // A failed read still carries the register's real word; only the status byte tells the host to
    // distrust it.
    const std::uint8_t status = takeBadStatus() ? kStatusFailed : kStatusOk;
    return replyWord(data, setup.length, registers.read(address), status);
}

ControlResult Firmware::onRegisterWrite(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    // Tested before the write, so a request answered with a failure leaves the register unchanged.
    if (takeBadStatus()) return reply(data, setup.length, {kStatusFailed});
    registers.write(static_cast<std::uint16_t>(setup.index ^ model.addressMask),
                    static_cast<std::uint16_t>(setup.value ^ model.valueMask));
    return reply(data, setup.length, {kStatusOk});
}

// The 10 and 9 MP cameras share one request code between analog gain (index 1) and the
// sensor-start request (index 0).
ControlResult Firmware::onAnalogGain(const SetupPacket& setup, std::uint8_t* data)
{
    // On a shared code, an index other than 1 can only mean a sensor start, and onSensorStart then
    // checks the rest of the request.
    if (setup.request == model.sensorStart && setup.index != kAnalogGainIndex) return onSensorStart(setup, data);
    if (setup.deviceToHost() || setup.index != kAnalogGainIndex) return ControlResult::stall();
    // The raw code is kept without a check; analogGainLocked decodes it when the gain is needed,
    // so an unreadable code is acknowledged here and shows up in the picture.
    gainCode = setup.value;
    return ControlResult::done(0);
}

ControlResult Firmware::onGpio(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    switch (setup.index) {
    case kGpioIndexRead: return reply(data, setup.length, {gpio});
    case kGpioIndexWrite:
        gpio = static_cast<std::uint8_t>(setup.value);
        return reply(data, setup.length, {gpio});
    case kGpioIndexConfigure:
        gpioConfig = static_cast<std::uint8_t>(setup.value);
        return reply(data, setup.length, {gpioConfig});
    default: return ControlResult::stall();
    }
}

ControlResult Firmware::onStream(const SetupPacket& setup, std::uint8_t*)
{
    if (setup.deviceToHost()) return ControlResult::stall();
    // A value of 0 stops the stream whatever the request code or index, which lets the legacy
    // request work. Starting is strict: code, index and value must all be the model's own, so the
    // legacy code cannot start a model that has a different stream request.
    if (setup.value == 0) {
        streamOn = false;
        return ControlResult::done(0);
    }
    if (setup.request != model.streamRequest || setup.index != model.streamIndex || setup.value != model.streamOnValue)
        return ControlResult::stall();
    streamOn = true;
    return ControlResult::done(0);
}

ControlResult Firmware::onSensorStart(const SetupPacket& setup, std::uint8_t*)
{
    if (setup.deviceToHost() || setup.value != 0 || setup.index != 0) return ControlResult::stall();
    startReceived = true;
    return ControlResult::done(0);
}

ControlResult Firmware::onEepromWrite(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    if (takeBadStatus()) return reply(data, setup.length, {kStatusFailed});
    // The status is OK even if the EEPROM is protected and drops the word; a host learns of that
    // only by reading back.
    eeprom.write(setup.index, setup.value);
    return reply(data, setup.length, {kStatusOk});
}

ControlResult Firmware::onEepromRead(const SetupPacket& setup, std::uint8_t* data)
{
    if (!setup.deviceToHost()) return ControlResult::stall();
    const std::uint8_t status = takeBadStatus() ? kStatusFailed : kStatusOk;
    return replyWord(data, setup.length, eeprom.read(setup.index), status);
}

// Unplugged, the camera stops streaming; plugged in, it powers up afresh.
void Firmware::connectionChanged(bool nowConnected)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Cleared in both directions, so a camera plugged in again stays silent until it gets a
        // new stream request.
        streamOn = false;
        if (nowConnected) powerOn();
    }
    // Called after the lock is released, since the streaming thread needs the mutex to look at the
    // new state.
    wakeStreamer();
}

void Firmware::powerOn()
{
    registers.powerOn();
    // Only the write permission is lost at power-up; the contents survive replugging, as an
    // EEPROM's do.
    eeprom.protect();
    gainCode.reset();
    startReceived = false;
    restartFramesLocked();
}

bool Firmware::streamingLocked() const
{
    // Both halves are needed: the host's stream request and a nonzero mode-select register.
    // Clearing either one stops the frames.
    return streamOn && registers.read(reg::kModeSelect) != 0;
}

platform::usb::FrameJob Firmware::takeFrame(std::vector<std::uint8_t>& frame)
{
    FrameSettings settings;
    std::uint32_t number;
    platform::usb::FrameJob job;
    {
        // The settings and frame number are taken under one lock, so they belong together.
        // Rendering happens after it is released, which keeps control requests from waiting for a
        // whole picture.
        std::lock_guard<std::mutex> lock(mutex);
        settings = currentSettings();
        job = nextFrameLocked(number);
    }
    outside::usb2::renderFrame(settings, number, frame);
    return job;
}

FrameSettings Firmware::currentSettings() const
{
    FrameSettings settings;
    settings.sensorWidth = model.fullWidth;
    settings.sensorHeight = model.fullHeight;
    // The registers hold whatever the host wrote, so the output size is capped at the sensor's;
    // this also bounds the size of the rendered frame.
    settings.width = std::min<int>(registers.read(reg::kOutputWidth), model.fullWidth);
    settings.height = std::min<int>(registers.read(reg::kOutputHeight), model.fullHeight);
    settings.xStart = registers.read(reg::kXStart);
    settings.xEnd = registers.read(reg::kXEnd);
    settings.yStart = registers.read(reg::kYStart);
    settings.yEnd = registers.read(reg::kYEnd);
    // An empty or reversed window, such as start and end both 0, falls back to the full sensor.
    // The end is inclusive, hence the minus 1.
    if (settings.xEnd <= settings.xStart) {
        settings.xStart = 0;
        settings.xEnd = model.fullWidth - 1;
    }
    if (settings.yEnd <= settings.yStart) {
        settings.yStart = 0;
        settings.yEnd = model.fullHeight - 1;
    }
    const int gain = analogGainLocked();
    // A code the sensor cannot read leaves it no signal: the picture shows its black level.
    settings.exposureScale = gain < 0 ? 0.0 : registers.read(reg::kExposureRows) * (64.0 + gain) / kReferenceExposure;
    settings.sensor = sensor;
    settings.scene = scene;
    return settings;
}

// Line length x rows per frame (at least the exposure) over the pixel clock that the PLL
// registers give, shortened by the speed-up factor.
std::chrono::nanoseconds Firmware::framePeriodLocked() const
{
    // A zero in the preferred register means it is not in use, and the other one applies.
    const auto valueOr = [this](std::uint16_t preferred, std::uint16_t fallback) {
        const std::uint16_t value = registers.read(preferred);
        return value != 0 ? value : registers.read(fallback);
    };
    const double lineLength = valueOr(reg::kAltLineLength, reg::kLineLength);
    // A frame cannot be shorter than its exposure: 3000 exposure rows stretch a frame length of
    // 2000 to 3001 rows.
    const double rows = std::max<double>(valueOr(reg::kAltFrameLength, reg::kFrameLength),
                                         registers.read(reg::kExposureRows) + 1.0);
    // An output divider of 0 counts as 1. A 0 in one of the other two makes the product 0, which
    // selects the plain reference clock below and avoids a division by zero.
    const double divider = double(registers.read(reg::kPllPreDivider)) * registers.read(reg::kSystemClockDivider) *
                           std::max<std::uint16_t>(1, registers.read(reg::kOutputClockDivider)) * pixelClockDivider(model);
    const double multiplier = registers.read(reg::kPllMultiplier);
    const double clockHz = divider > 0 && multiplier > 0 ? kReferenceClockHz * multiplier / divider : kReferenceClockHz;
    // With line length 3000, 2000 rows, multiplier 16 and a total divider of 2, the clock is 192
    // MHz and the period 31.25 ms; a speed-up of 2 halves it. The clamp keeps zero lengths from
    // giving a zero period.
    const auto period = std::chrono::nanoseconds(static_cast<long long>(lineLength * rows / clockHz / speedUp * 1e9));
    return std::clamp<std::chrono::nanoseconds>(period, kShortestPeriod, kLongestPeriod);
}

std::uint16_t Firmware::registerValue(std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return registers.read(address);
}

void Firmware::setRegisterValue(std::uint16_t address, std::uint16_t value)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        registers.poke(address, value);
    }
    // A register may turn streaming on or change the frame period, so the streaming thread is
    // woken to take the new value into account.
    wakeStreamer();
}

std::vector<RegisterWrite> Firmware::registerTrace() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return registers.trace();
}

void Firmware::clearRegisterTrace()
{
    std::lock_guard<std::mutex> lock(mutex);
    registers.clearTrace();
}

std::uint16_t Firmware::analogGainCode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns 0 both for a code of 0 and when no code has arrived since power-up.
    return gainCode.value_or(0);
}

int Firmware::analogGain() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return analogGainLocked();
}

int Firmware::analogGainLocked() const
{
    // Tells three cases apart: no code yet gives gain 0, a readable code its decoded gain, and any
    // other code kUnreadableGain. currentSettings takes a gain below zero as no signal.
    if (!gainCode) return 0;
    const std::optional<unsigned> gain = sensorGainOfCode(model, *gainCode);
    return gain ? static_cast<int>(*gain) : SimulatedCamera::kUnreadableGain;
}

std::uint8_t Firmware::gpioState() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return gpio;
}

std::uint8_t Firmware::gpioConfiguration() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return gpioConfig;
}

bool Firmware::sensorStarted() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return startReceived;
}

std::uint16_t Firmware::eepromWord(std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return eeprom.read(address);
}

void Firmware::setEepromWord(std::uint16_t address, std::uint16_t word)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Uses poke, so a test can change the contents while requests are still refused by the
    // protection or the lock.
    eeprom.poke(address, word);
}

void Firmware::eraseEeprom()
{
    std::lock_guard<std::mutex> lock(mutex);
    eeprom.erase();
}

bool Firmware::eepromWritable() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return eeprom.isWritable();
}

void Firmware::lockEeprom(bool locked)
{
    std::lock_guard<std::mutex> lock(mutex);
    eeprom.setLocked(locked);
}

void Firmware::setScene(const Scene& newScene)
{
    std::lock_guard<std::mutex> lock(mutex);
    scene = newScene;
}

void Firmware::setSensorResponse(const SensorResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex);
    sensor = response;
}

// Follows the path of takeFrame but with the caller's number, so it does not advance the frame
// count of the stream.
std::vector<std::uint8_t> Firmware::renderFrame(std::uint32_t number) const
{
    FrameSettings settings;
    {
        std::lock_guard<std::mutex> lock(mutex);
        settings = currentSettings();
    }
    std::vector<std::uint8_t> frame;
    outside::usb2::renderFrame(settings, number, frame);
    return frame;
}

void Firmware::answerBadStatus(int count, int after)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces whatever was left of an earlier call; counts do not add up.
    badStatusCount = count;
    goodStatusesFirst = after;
}

}  // namespace outside::usb2
