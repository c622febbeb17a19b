#pragma once

// A simulated camera of the 2010 generation behind the USB2 kernel driver: the Sorbat
// camera ("\\.\Sorbax-0", "\\.\Sorbax-1") or the Ombr camera ("\\.\Ombrel-N"). It answers
// the requests of tqvorere/Protocol2010.h, keeps the sensor's 24-bit registers and an
// unprotected EEPROM, counts frames on the sensor's clock and, while streaming, sends the
// rows of the mode the registers select: 12-bit samples of a known scene (Scene.h), as
// their bits 11..4 or, with 16-bit data, two bytes per sample (bits 11..4, then bits 3..0
// in the upper half), the rows of two-half modes even rows first. The Sorbat sensor reads
// the scene out from its bottom row, the Ombr sensor from its top row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <outside/usb2/Export.h>
#include <outside/usb2/Scene.h>
#include <outside/usbcamera/CameraPlug.h>
#include <tqvorere/Protocol2010.h>

namespace outside::usb2 {

class Firmware2010;

struct SensorWrite {
    std::uint8_t address;
    std::uint32_t value;
    bool operator==(const SensorWrite& other) const { return address == other.address && value == other.value; }
};

// The sensor rows of one frame in sensor (readout) order (rows sent x line width), 12-bit
// values.
struct SensorImage {
    int width = 0;
    int rows = 0;
    std::vector<std::uint16_t> samples;
    std::uint16_t at(int x, int y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
};

// Plugging in powers the camera up: registers cleared, streaming off, 8-bit data, frame
// speed 0, the readout of the model's other mode until a mode update.
class OUTSIDE_USB2_EXPORT SimulatedCamera2010 : public usbcamera::CameraPlug {
public:
    // A camera of the model at device index 0 or 1, not plugged in yet, named
    // "<device word>-<index>" ("Sorbax-1"). Its EEPROM holds the serial number
    // "SIM-<DEVICE WORD>-<index>" and no dead-pixel tables.
    SimulatedCamera2010(const tqvorere2010::CameraModel& model, int index);

    const tqvorere2010::CameraModel& model() const;

    // Sensor registers written by requests, in order. Each trace keeps the latest few
    // thousand entries, so that a camera opened again and again holds no more.
    std::vector<SensorWrite> registerTrace() const;
    void clearRegisterTrace();
    std::uint32_t registerValue(std::uint8_t address) const;
    // Requests other than register writes, as (request, value, index), in order.
    std::vector<std::vector<std::uint16_t>> requestTrace() const;

    // The settings the firmware holds.
    int readoutMode() const;  // the mode the last mode update selected; -1 for the other mode
    bool sixteenBitData() const;
    int frameSpeed() const;

    std::uint16_t eepromWord(std::uint16_t address) const;
    void setEepromWord(std::uint16_t address, std::uint16_t word);

    void setScene(const Scene& scene);
    // An ideal sensor until set; the black level is the black-level register's.
    void setSensorResponse(const SensorResponse& response);
    // The frame numbered n as the sensor sees it at the current settings, and as the bytes
    // it sends.
    SensorImage sensorImage(std::uint32_t frameNumber) const;
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;

    // Faults beside those of every simulated camera, applied to the next frame sent.
    // Silence returns the number of the frame it holds back; it begins once
    // framesProduced() has passed that number.
    std::uint32_t injectSilence(std::uint32_t milliseconds);
    // The next `count` requests with a status byte answer a status other than 8.
    void answerBadStatus(int count);
    // The frame counter stops (a stalled sensor) or runs again.
    void stallFrameCounter(bool stalled);

private:
    SimulatedCamera2010(std::shared_ptr<Firmware2010> firmware, int index);

    const std::shared_ptr<Firmware2010> firmware;
};

// The 2010 model whose device word this is (without regard to case), or null.
OUTSIDE_USB2_EXPORT const tqvorere2010::CameraModel* model2010ByDeviceWord(const std::string& word);

// Whether the model's sensor reads the scene's bottom row out first (the Sorbat camera) or
// its top row (the Ombr camera). Either way the rows keep, in readout order, the model's
// Bayer layout, the two halves of two-half modes and the crop rows.
OUTSIDE_USB2_EXPORT bool readsBottomRowFirst(const tqvorere2010::CameraModel& model);

// The response of the model's sensor, as the application's cameras have it: the model's
// white-balance gains as the device plug-ins keep them (64 = 1.0) make its grey grey.
OUTSIDE_USB2_EXPORT SensorResponse sensorResponse2010(const tqvorere2010::CameraModel& model);

// Plugs in the 2010 cameras a setting lists ("sorbax:0,1;ombrel:0"; the entries of 2012
// models are left to plugCamerasFromSetting). Unknown words, indexes other than 0 and 1
// and malformed entries are skipped with a log line.
OUTSIDE_USB2_EXPORT std::vector<std::unique_ptr<SimulatedCamera2010>> plug2010CamerasFromSetting(const std::string& setting);

}  // namespace outside::usb2
