/*
 * Runs a USB camera by sending control requests and writing sensor registers, and hands the common
 * part of each state change to the base class. open() resets the sensor, checks that it answers,
 * then loads window, clock, exposure and gain. play() needs an open handler and starts the camera
 * before the base class, while stop() halts the base class first. Values in range go straight to
 * registers, and exposureTime() and gain() read them back from the sensor, so no copy is held
 * here.
 */
#include "quessa_handler_p.h"

#include <zel/quessa_protocol.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace zel {

namespace {

constexpr int kSensorRegisters = 255;  // 0x00 .. 0xFE
constexpr int kOpenExposure = 600;
constexpr int kOpenGain = 30;

} // namespace

bool QuessaDeviceHandler::sendControl(unsigned short value)
{
    long length = 0;
    // The request carries no data, hence the null buffer and length 0; the whole command is in
    // value.
    return sendControlCommand(0, quessa::kRequestControl, value, quessa::kControlIndex, nullptr, length);
}

int QuessaDeviceHandler::readRegisterOrZero(unsigned short address) const
{
    unsigned short value = 0;
    // A failed read gives 0, which callers of exposureTime() and gain() cannot tell from a
    // register that holds 0.
    return readSensor(address, value) ? value : 0;
}

int QuessaDeviceHandler::sensorList(unsigned short* list, int count)
{
    // A null list is allowed and only asks for the number of registers.
    if (list) {
        // With count 10 the addresses 0 to 9 are written and 255 is still returned; a negative
        // count writes nothing.
        for (int i = 0; i < std::min(count, kSensorRegisters); ++i)
            list[i] = static_cast<unsigned short>(i);
    }
    return kSensorRegisters;
}

void QuessaDeviceHandler::setResolution(const Resolution& resolution)
{
    AbstractDeviceHandler::setResolution(resolution);
    const quessa::ReadMode* mode = quessa::readMode(resolution.mode);
    // A mode missing from the table leaves the sensor's window registers as they were, though the
    // base class has already been given the resolution.
    if (!mode)
        return;
    writeSensor(quessa::reg::kRowStart, quessa::kWindowRowStart);
    writeSensor(quessa::reg::kColumnStart, quessa::kWindowColumnStart);
    writeSensor(quessa::reg::kColumnSize, mode->columnSize);
    writeSensor(quessa::reg::kRowSize, mode->rowSize);
    // Rows and columns get the same mode value, so both axes are reduced alike.
    writeSensor(quessa::reg::kRowAddressMode, mode->mode);
    writeSensor(quessa::reg::kColumnAddressMode, mode->mode);
}

bool QuessaDeviceHandler::open(const Resolution& resolution)
{
    // Opening twice succeeds at once and leaves the current settings alone, the resolution
    // included.
    if (isOpen())
        return true;
    unsigned short chipVersion = 0;
    // The chain ends at the first step that fails, so later registers are not written to a sensor
    // that does not answer. The chip version only has to be readable; its value is not compared.
    // The reset register is set to 1 and then back to 0 before the read mode is written.
    const bool started = sendControl(quessa::kControlReset) && sendControl(quessa::kControlStop) &&
                         sendControl(quessa::kControlReset) &&
                         writeSensor(quessa::reg::kOutputControl, quessa::kOutputEnabled) &&
                         readSensor(quessa::reg::kChipVersion, chipVersion) && writeSensor(quessa::reg::kReset, 1) &&
                         writeSensor(quessa::reg::kReset, 0) &&
                         writeSensor(quessa::reg::kReadMode2, quessa::kReadMode2Default);
    if (!started)
        return false;
    setResolution(resolution);
    setExposureTime(kOpenExposure);
    setFrameSpeed(FrameSpeedLow);
    setExposureTime(kOpenExposure);
    setGain(kOpenGain);
    unsigned char marker[3] = {};
    long length = sizeof marker;
    sendControlCommand(1, quessa::kRequestEepromRead, 0, quessa::kEepromDefectMarkerAddress, marker, length);
    // The base class opens last, so a failed start-up returns before reaching it.
    return AbstractDeviceHandler::open(resolution);
}

bool QuessaDeviceHandler::play()
{
    // If the start request is refused, the base class never begins to play.
    if (!isOpen() || !sendControl(quessa::kControlStart))
        return false;
    return AbstractDeviceHandler::play();
}

bool QuessaDeviceHandler::stop()
{
    // Comes before the isOpen() test, so the base class is stopped even when the camera is not
    // open.
    AbstractDeviceHandler::stop();
    if (!isOpen())
        return false;
    // Each step runs only if the one before succeeded, and the result is true only when all of
    // them and the base class's stop succeed.
    const bool stopped = writeSensor(quessa::reg::kOutputControl, 0) && sendControl(quessa::kControlStop) &&
                         writeSensor(quessa::reg::kOutputControl, quessa::kOutputDisabled) &&
                         writeSensor(quessa::reg::kReset, 1) && writeSensor(quessa::reg::kReset, 0);
    return stopped && AbstractDeviceHandler::stop();
}

int QuessaDeviceHandler::maxFrameWidth() const
{
    return quessa::kSensorWidth;
}

int QuessaDeviceHandler::maxframeHeight() const
{
    return quessa::kSensorHeight;
}

void QuessaDeviceHandler::exposureTimeRange(int& min, int& max) const
{
    min = 0;
    max = quessa::kExposureMax;
}

void QuessaDeviceHandler::setExposureTime(int time)
{
    // Clamped before the cast, because a plain cast to 16 bits would turn -1 into 65535 and 65536
    // into 0.
    writeSensor(quessa::reg::kShutterWidthLower, static_cast<unsigned short>(std::clamp(time, 0, quessa::kExposureMax)));
}

int QuessaDeviceHandler::exposureTime() const
{
    return readRegisterOrZero(quessa::reg::kShutterWidthLower);
}

void QuessaDeviceHandler::gainRange(int& min, int& max) const
{
    min = 0;
    max = quessa::kGainMax;
}

void QuessaDeviceHandler::setGain(int gain)
{
    writeSensor(quessa::reg::kGlobalGain, static_cast<unsigned short>(std::clamp(gain, 0, quessa::kGainMax)));
}

int QuessaDeviceHandler::gain() const
{
    return readRegisterOrZero(quessa::reg::kGlobalGain);
}

int QuessaDeviceHandler::resolutionList(Resolution* list, int count) const
{
    if (!list || count <= 0)
        return 0;
    // The result is the number of entries filled, never more than count, unlike sensorList(),
    // which returns the full number.
    const int written = std::min(count, static_cast<int>(std::size(quessa::kReadModes)));
    for (int i = 0; i < written; ++i) {
        const quessa::ReadMode& mode = quessa::kReadModes[i];
        Resolution& entry = list[i];
        entry.mode = mode.mode;
        // The copy below stops one character short of the field, so the last zero set here ends
        // even a name that fills it.
        std::fill(std::begin(entry.name), std::end(entry.name), L'\0');
        std::wcsncpy(entry.name, mode.name, std::size(entry.name) - 1);
        entry.width = mode.width;
        entry.height = mode.height;
    }
    return written;
}

// The clock words are changed between bypassing the PLL with the sensor paused and putting the PLL
// back in use with the sensor resumed; keep new clock writes inside that bracket.
void QuessaDeviceHandler::setFrameSpeed(eFrameSpeed speed)
{
    writeSensor(quessa::reg::kPllControl, quessa::kPllPoweredBypassed);
    writeSensor(quessa::reg::kRestart, quessa::kRestartPaused);
    writeSensor(quessa::reg::kPllConfig1, quessa::kPllConfig1Word);
    // The speed is an index into kFrameSpeeds, so the enum and the table must keep the same order.
    // A value outside the table keeps the earlier speed words, and the sensor is still resumed
    // below.
    if (speed >= 0 && speed < static_cast<int>(std::size(quessa::kFrameSpeeds))) {
        writeSensor(quessa::reg::kPllConfig2, quessa::kFrameSpeeds[speed].pllConfig2);
        writeSensor(quessa::reg::kPixelClockControl, quessa::kFrameSpeeds[speed].pixelClockControl);
    }
    writeSensor(quessa::reg::kPllControl, quessa::kPllPoweredUsed);
    writeSensor(quessa::reg::kRestart, quessa::kRestartResumed);
}

} // namespace zel
