/*
 * Plays the firmware and sensor of the 2010 cameras: one switch answers the requests, storing
 * registers in a map and latching the readout mode only on a mode update. A frame is built in two
 * cached stages, sceneImage for the 12-bit sensor rows and pack for the bytes in sending order,
 * and the frame number and row are stamped onto a copy. The caches change even in const methods,
 * so rendering needs the mutex just as requests do. Public accessors lock it; the helpers they
 * call do not.
 */
#include "Firmware2010.h"

#include <algorithm>
#include <cmath>

#include "BoundedTrace.h"
#include "SceneRenderer.h"
#include "StreamEndpoint.h"

namespace outside::usb2 {

using platform::usb::ControlResult;
using platform::usb::SetupPacket;
namespace proto = tqvorere2010;

namespace {

// The EEPROM is held as words while requests use byte addresses, so an address is halved: 0xFFFF
// lands on the last word, 0x7FFF, and an odd address on the word of the even one below it.
constexpr std::size_t kEepromWords = 0x8000;
constexpr int kMaxSample = 4095;
// Exposure rows x analog gain at which the scene shows at its own values: the camera's
// longest exposure at its default gain.
constexpr double kReferenceExposure2010 = 1060.0 * 336.0;
constexpr std::uint32_t kStandbyValue = 3;
// Entries each trace keeps: the writes and requests of a few camera starts.
constexpr std::size_t kMaxTraceEntries2010 = 1u << 12;
// Each stamp byte takes one sample, so it survives the 8-bit format, which sends only bits 11..4.
constexpr int kStampSamples = kStampBytes;

// Colour of sample (x, y) of a frame whose top-left 2 x 2 samples have this layout.
Channel channelAt(proto::BayerLayout layout, int x, int y)
{
    // Indexed by the numeric value of BayerLayout, so the order of the tables must match that
    // enumeration.
    static constexpr Channel kLayouts[3][2][2] = {
        {{Green, Red}, {Blue, Green}},  // GRBG
        {{Red, Green}, {Green, Blue}},  // RGGB
        {{Blue, Green}, {Green, Red}},  // BGGR
    };
    return kLayouts[static_cast<int>(layout)][y & 1][x & 1];
}

}  // namespace

Firmware2010::Firmware2010(const proto::CameraModel& model, int deviceIndex)
    : CameraFirmware(kStreamEndpoint), model(model), bottomRowFirst(readsBottomRowFirst(model)),
      eeprom(kEepromWords, 0xFFFF)
{
    // The text is fitted to the field and stored two characters to a word, the first in the high
    // byte: "SI" becomes 0x5349. The loop reads pairs, so the field length must be even.
    std::string serial = "SIM-" + std::string(model.deviceWord) + "-" + std::to_string(deviceIndex);
    std::transform(serial.begin(), serial.end(), serial.begin(), ::toupper);
    serial.resize(proto::kEepromSerialBytes, '\0');
    for (std::size_t i = 0; i < proto::kEepromSerialBytes; i += 2)
        eeprom[(proto::kEepromSerialAddress + i) / 2] =
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(serial[i]) << 8 | static_cast<std::uint8_t>(serial[i + 1]));
    // Comes last, when the EEPROM is complete, because the streaming thread may use the object
    // from here on.
    startStreamer();
}

Firmware2010::~Firmware2010()
{
    // Ends the thread before the members it renders from are destroyed.
    stopStreamer();
}

ControlResult Firmware2010::replyStatus(std::uint8_t* data, std::size_t capacity, std::uint8_t status)
{
    return usbcamera::reply(data, capacity, {status});
}

ControlResult Firmware2010::onRequest(const SetupPacket& setup, std::uint8_t* data)
{
    const bool hostToDevice = !setup.deviceToHost();
    // Register writes go into their own trace, in writeRegister. Other requests are noted before
    // they are checked, so the trace also shows those that stall.
    if (setup.request != proto::kRequestRegisterWrite)
        appendToTrace(requests, {setup.request, setup.value, setup.index}, kMaxTraceEntries2010);
    // Only device-to-host requests carry a status byte, and the frame counter's reply is a bare
    // count, so neither it nor a host-to-device request uses up a bad status.
    const bool badStatus = badStatusCount > 0 && setup.deviceToHost() && setup.request != proto::kRequestFrameCounter;
    if (badStatus) --badStatusCount;
    switch (setup.request) {
    case proto::kRequestRegisterWrite:
        if (!hostToDevice) return ControlResult::stall();
        // The 24-bit value is split: its upper 16 bits are the request's value, its low 8 bits
        // share the index with the register address. Value 0x1234 with index 0x5678 writes
        // 0x123478 to register 0x56.
        writeRegister(static_cast<std::uint8_t>(setup.index >> 8),
                      static_cast<std::uint32_t>(setup.value) << 8 | (setup.index & 0xFF));
        return ControlResult::done(0);
    case proto::kRequestStream:
        if (!hostToDevice || setup.index != proto::kStreamIndex) return ControlResult::stall();
        // Anything but the two known values stalls and leaves the stream as it was.
        if (setup.value != proto::kStreamOn && setup.value != proto::kStreamOff) return ControlResult::stall();
        streamOn = setup.value == proto::kStreamOn;
        return ControlResult::done(0);
    case proto::kRequestControl:
        if (!hostToDevice) return ControlResult::stall();
        // Mode registers take effect only here. For the data width, a nonzero index selects 16
        // bits; a restart is acknowledged and changes nothing.
        if (setup.value == proto::kControlModeUpdate) latchReadout();
        else if (setup.value == proto::kControlDataWidth) wideData = setup.index != 0;
        else if (setup.value != proto::kControlRestart) return ControlResult::stall();
        return ControlResult::done(0);
    case proto::kRequestFrameSpeed:
        if (!hostToDevice) return ControlResult::stall();
        // The speed affects both the frame period and the Bayer layout of the frames that follow.
        speed = proto::frameSpeedOfValue(setup.value);
        return ControlResult::done(0);
    case proto::kRequestEepromWrite:
        if (hostToDevice) return ControlResult::stall();
        // A write answered with a failure does not reach the EEPROM, whereas a failed read below
        // still returns the real word.
        if (badStatus) return replyStatus(data, setup.length, proto::kStatusFailed);
        eeprom[(setup.index / 2) % kEepromWords] = setup.value;
        return replyStatus(data, setup.length, proto::kStatusOk);
    case proto::kRequestEepromRead: {
        if (hostToDevice) return ControlResult::stall();
        const std::uint16_t word = eeprom[(setup.index / 2) % kEepromWords];
        return usbcamera::replyWord(data, setup.length, word, badStatus ? proto::kStatusFailed : proto::kStatusOk);
    }
    case proto::kRequestFrameCounter:
        if (hostToDevice) return ControlResult::stall();
        return usbcamera::reply(data, setup.length, {frameCounter()});
    default: return ControlResult::stall();
    }
}

void Firmware2010::writeRegister(std::uint8_t address, std::uint32_t value)
{
    // Exposure, gain, black level and standby are looked up when needed, so they act from the next
    // frame without a mode update.
    registers[address] = value;
    appendToTrace(writes, SensorWrite{address, value}, kMaxTraceEntries2010);
}

// The mode update takes the readout whose registers the host wrote.
void Firmware2010::latchReadout()
{
    const auto value = [this](std::uint8_t address) {
        const auto it = registers.find(address);
        return it == registers.end() ? 0u : it->second;
    };
    // Assumes the other mode first; it stays selected if the registers match none of the listed
    // modes.
    readoutIndex = -1;
    for (int m = 0; m < model.modeCount; ++m) {
        const proto::ResolutionMode& mode = model.modes[static_cast<std::size_t>(m)];
        // The first matching mode wins, and a register never written compares as 0. A mode whose
        // lineTiming is 0 does not look at that register, so its order relative to similar modes
        // matters.
        if (value(proto::kRegisterReadoutMode) == mode.readoutMode && value(proto::kRegisterRowTiming) == mode.rowTiming
            && (mode.lineTiming == 0 || value(proto::kRegisterLineTiming) == mode.lineTiming)) {
            readoutIndex = m;
            return;
        }
    }
}

const proto::ResolutionMode& Firmware2010::readout() const
{
    return proto::resolutionMode(model, readoutIndex);
}

std::chrono::nanoseconds Firmware2010::framePeriodLocked() const
{
    // The base time divided by the speed's divider gives microseconds per row. With a base of 100,
    // a divider of 2 and 1000 rows, a frame takes 50 ms, or 25 ms at a speed-up of 2.
    const double rowMicroseconds = double(readout().rowTimeBase) / proto::rowTimeDivider(speed);
    const auto period = std::chrono::nanoseconds(static_cast<long long>(readout().rowsSent * rowMicroseconds * 1000.0 / speedUp));
    return std::max<std::chrono::nanoseconds>(period, kShortestPeriod);
}

// The sensor counts frames on its own clock, streaming or not.
std::uint8_t Firmware2010::frameCounter() const
{
    if (counterStalled) return stalledCounter;
    // Whole periods since power-up, cut to eight bits, so the count wraps: after 300 periods it
    // reads 44.
    return static_cast<std::uint8_t>((Clock::now() - poweredOn) / framePeriodLocked());
}

bool Firmware2010::streamingLocked() const
{
    const auto standby = registers.find(proto::kRegisterStandby);
    // A standby register never written counts as awake, so after power-up the stream request is
    // enough.
    return streamOn && (standby == registers.end() || standby->second != kStandbyValue);
}

Firmware2010::Exposure Firmware2010::exposure() const
{
    const auto value = [this](std::uint8_t address, std::uint32_t fallback) {
        const auto it = registers.find(address);
        return it == registers.end() ? fallback : it->second;
    };
    // The exposure register works backwards: it is subtracted from the mode's base, so larger
    // values give shorter exposures. Below zero rows the exposure is held at 0.
    const double rows = readout().exposureBase - double(value(proto::kRegisterExposure, 0)) / proto::kExposureStep;
    const double gain = value(proto::kRegisterAnalogGain, 336);
    // 530 rows at gain 336 give a scale of 0.5. The low byte of the black level is multiplied by
    // 16 to reach the 12-bit range, so 10 becomes 160.
    return {std::max(0.0, rows) * gain / kReferenceExposure2010, double(value(proto::kRegisterBlackLevel, 0) & 0xFF) * 16.0};
}

const SensorImage& Firmware2010::sceneImage() const
{
    const proto::ResolutionMode& mode = readout();
    const Exposure light = exposure();
    // The key has to name everything the picture depends on; a new influence left out of it would
    // keep showing the old image. sceneVersion stands for both the scene and the sensor response.
    const RenderKey key{readoutIndex, speed, sceneVersion, light.scale, light.blackLevel};
    if (key == renderedKey) return rendered;
    const proto::BayerLayout layout = speed == 0 ? model.layoutAtSpeed0 : model.layoutAtOtherSpeeds;
    // Indexed by Channel, so the order red, green, blue must match its values.
    const double tints[] = {scene.redTint * sensor.red, scene.greenTint * sensor.green, scene.blueTint * sensor.blue};
    rendered.width = model.lineWidth;
    rendered.rows = mode.rowsSent;
    rendered.samples.resize(static_cast<std::size_t>(rendered.width) * rendered.rows);
    // Every row of a band and parity looks the same: four rows, copied.
    std::vector<std::uint16_t> bands[2][2];
    for (int band = 0; band < 2; ++band) {
        for (int parity = 0; parity < 2; ++parity) {
            std::vector<std::uint16_t>& row = bands[band][parity];
            row.resize(static_cast<std::size_t>(rendered.width));
            for (int x = 0; x < rendered.width; ++x) {
                const Channel channel = channelAt(layout, x, parity);
                // With black level 160, a scene value of 100 and the other factors at 1, the level
                // is 160 + 1600 = 1760.
                const double level = light.blackLevel + 16.0 * sceneValue(scene, rendered.width, x, band == 1, channel)
                                                            * scene.brightness * tints[channel] * light.scale;
                // Bright samples saturate at 4095 instead of spilling beyond 12 bits.
                const double sample = std::clamp(level, 0.0, double(kMaxSample));
                row[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(std::lround(sample));
            }
        }
    }
    for (int y = 0; y < rendered.rows; ++y) {
        // The colour filter lines up with the first row of every mode's crop, counted in
        // readout order whichever end of the scene the sensor reads first.
        const int sceneRow = bottomRowFirst ? rendered.rows - 1 - y : y;
        // The first index is 1 for the upper half of the scene. With ten rows read bottom first,
        // row 0 shows scene row 9 and takes band 0, row 9 shows scene row 0 and takes band 1.
        // Parity counts from y and not from the scene row, so reversing the scene leaves the
        // colour pattern alone.
        const std::vector<std::uint16_t>& source = bands[sceneRow < rendered.rows / 2][(y - mode.cropY) & 1];
        std::copy(source.begin(), source.end(), rendered.samples.begin() + static_cast<std::ptrdiff_t>(y) * rendered.width);
    }
    // Hot pixels are given in readout coordinates; those outside the current mode's image are
    // passed over, since one list serves modes of different sizes.
    for (const auto& [x, y] : scene.hotPixels) {
        if (x >= 0 && y >= 0 && x < rendered.width && y < rendered.rows)
            rendered.samples[static_cast<std::size_t>(y) * rendered.width + x] = kMaxSample;
    }
    // Set only once the samples are complete, so the key never describes a half-built image.
    renderedKey = key;
    return rendered;
}

namespace {

// The first samples of every sensor row carry the frame number and the row: low byte,
// high byte of each, as the upper eight bits of the sample.
std::uint16_t stampSample(std::uint32_t frameNumber, int y, int x)
{
    // Shifting by 4 puts each byte into bits 11..4. Frame 300, row 5 gives the bytes 44, 1, 5, 0
    // and so the samples 704, 16, 80, 0. Frame numbers repeat after 65536, as only two bytes are
    // kept.
    const std::uint32_t bytes[kStampSamples] = {frameNumber & 0xFF, frameNumber >> 8 & 0xFF, std::uint32_t(y) & 0xFF,
                                                std::uint32_t(y) >> 8 & 0xFF};
    return static_cast<std::uint16_t>(bytes[x] << 4);
}

}  // namespace

SensorImage Firmware2010::render(std::uint32_t number) const
{
    // Copies the cached image, so the stamps of one frame never end up in the cache.
    SensorImage image = sceneImage();
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < std::min(kStampSamples, image.width); ++x)
            image.samples[static_cast<std::size_t>(y) * image.width + x] = stampSample(number, y, x);
    return image;
}

// The rows as the camera sends them: the packed scene, each row with its stamps.
void Firmware2010::pack(std::uint32_t number, std::vector<std::uint8_t>& bytes) const
{
    // Must come first: it brings renderedKey up to date, which the test for repacking below relies
    // on.
    const SensorImage& image = sceneImage();
    const bool twoHalves = readout().twoHalves;
    const std::size_t bytesPerSample = wideData ? 2 : 1;
    const int half = image.rows / 2;
    // Maps a sent row to its sensor row. With six rows in two halves, sent rows 0 to 2 are sensor
    // rows 0, 2, 4 and sent rows 3 to 5 are 1, 3, 5; this needs an even number of rows.
    const auto sensorRow = [&](int sent) { return !twoHalves ? sent : sent < half ? 2 * sent : 2 * (sent - half) + 1; };
    const auto put = [&](std::uint8_t* out, std::uint16_t value) {
        // A sample of 0xABC is sent as 0xAB, followed by 0xC0 with 16-bit data.
        out[0] = static_cast<std::uint8_t>(value >> 4);
        if (wideData) out[1] = static_cast<std::uint8_t>((value & 0x0F) << 4);
    };
    // Repacks only if the image or the data width has changed. The width is compared separately
    // because the render key does not contain it.
    if (!(packedKey == renderedKey) || packedWide != wideData) {
        packed.resize(image.samples.size() * bytesPerSample);
        std::uint8_t* out = packed.data();
        for (int sent = 0; sent < image.rows; ++sent) {
            const std::uint16_t* row = image.samples.data() + static_cast<std::size_t>(sensorRow(sent)) * image.width;
            for (int x = 0; x < image.width; ++x, out += bytesPerSample)
                put(out, row[x]);
        }
        packedKey = renderedKey;
        packedWide = wideData;
    }
    // The stamps go onto this copy, so an unchanged scene costs only a copy and a few samples per
    // row.
    bytes = packed;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytesPerSample;
    // The stamp carries the sensor row, not the position in the transfer, so a receiver can check
    // that it put the two halves back together correctly.
    for (int sent = 0; sent < image.rows; ++sent)
        for (int x = 0; x < std::min(kStampSamples, image.width); ++x)
            put(bytes.data() + sent * rowBytes + x * bytesPerSample, stampSample(number, sensorRow(sent), x));
}

platform::usb::FrameJob Firmware2010::takeFrame(std::vector<std::uint8_t>& frame)
{
    // Held through the packing as well, because the cached image and bytes are shared with
    // sensorImage and renderFrame.
    std::lock_guard<std::mutex> lock(mutex);
    std::uint32_t number;
    platform::usb::FrameJob job = nextFrameLocked(number);
    pack(number, frame);
    return job;
}

void Firmware2010::connectionChanged(bool nowConnected)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Streaming stops on unplugging and is also off after plugging in, until the host asks for
        // it again.
        streamOn = false;
        if (nowConnected) powerOn();
    }
    wakeStreamer();
}

void Firmware2010::powerOn()
{
    // Registers and settings are lost, while the EEPROM, the scene and the traces stay. The render
    // caches need no reset, as their keys show whether they still fit.
    registers.clear();
    readoutIndex = -1;
    wideData = false;
    speed = 0;
    restartFramesLocked();
    // The frame counter starts from this moment, so it reads 0 right after plugging in.
    poweredOn = Clock::now();
}

std::vector<SensorWrite> Firmware2010::registerTrace() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return writes;
}

void Firmware2010::clearRegisterTrace()
{
    std::lock_guard<std::mutex> lock(mutex);
    writes.clear();
    // Clears the trace of the other requests too, so both start again together.
    requests.clear();
}

std::uint32_t Firmware2010::registerValue(std::uint8_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = registers.find(address);
    return it == registers.end() ? 0 : it->second;
}

std::vector<std::vector<std::uint16_t>> Firmware2010::requestTrace() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
}

int Firmware2010::readoutMode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return readoutIndex;
}

bool Firmware2010::sixteenBitData() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return wideData;
}

int Firmware2010::frameSpeed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return speed;
}

std::uint16_t Firmware2010::eepromWord(std::uint16_t address) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return eeprom[(address / 2) % kEepromWords];
}

void Firmware2010::setEepromWord(std::uint16_t address, std::uint16_t word)
{
    std::lock_guard<std::mutex> lock(mutex);
    eeprom[(address / 2) % kEepromWords] = word;
}

void Firmware2010::setScene(const Scene& newScene)
{
    std::lock_guard<std::mutex> lock(mutex);
    scene = newScene;
    // The new version makes the render key differ, which forces the next frame to be drawn afresh.
    ++sceneVersion;
}

void Firmware2010::setSensorResponse(const SensorResponse& response)
{
    std::lock_guard<std::mutex> lock(mutex);
    sensor = response;
    // The response is part of the picture, so it shares the scene's version number.
    ++sceneVersion;
}

SensorImage Firmware2010::sensorImage(std::uint32_t number) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns rows in readout order with their stamps, before any reordering into halves.
    return render(number);
}

std::vector<std::uint8_t> Firmware2010::renderFrame(std::uint32_t number) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::uint8_t> bytes;
    // Gives the same bytes as the stream would for this number and these settings, without taking
    // a number from the stream.
    pack(number, bytes);
    return bytes;
}

void Firmware2010::answerBadStatus(int count)
{
    std::lock_guard<std::mutex> lock(mutex);
    badStatusCount = count;
}

void Firmware2010::stallFrameCounter(bool stalled)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The count is frozen only on the change to stalled, so a repeated call keeps the first value.
    // It must be read before counterStalled is set, as frameCounter would otherwise return the old
    // stalled value. Once released, the count jumps to what the clock gives.
    if (stalled && !counterStalled) stalledCounter = frameCounter();
    counterStalled = stalled;
}

}  // namespace outside::usb2
