#pragma once

// The kit's 5 MP USB2 camera, simulated on the in-process USB bus behind the CyUSB driver
// interface, for tests: it answers the camera's vendor requests (zel/quessa_protocol.h),
// keeps the sensor's 16-bit registers and a trace of every request, and while streaming
// sends raw 8-bit frames of a test chart on its bulk-in endpoint 0x82.
//
// The chart, for a frame of the size the address-mode registers give: eight vertical
// colour bars (kChartBars, left to right) seen through a G R / B G mosaic, each sample
// scaled by the row (from half at the top to full at the bottom) and by the exposure
// (register 0x09 / 600 x (8 + register 0x35) / 38), saturating at 255. The first
// kStampBytes samples of every row carry the frame number and the row (low byte first),
// untouched by the exposure.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <outside/usbcamera/CameraPlug.h>
#include <zel/quessa_protocol.h>

namespace outside::quessa {

class Firmware;

struct ChartColour {
    std::uint8_t red, green, blue;
};

inline constexpr ChartColour kChartBars[8] = {
    {235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
    {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16},
};
inline constexpr int kStampBytes = 4;

// One control request as the camera received it.
struct Request {
    bool fromDevice;
    std::uint8_t code;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;

    bool operator==(const Request& other) const
    {
        return fromDevice == other.fromDevice && code == other.code && value == other.value &&
               index == other.index && length == other.length;
    }
};

// What the host reads before opening the camera. Other values make another product.
struct CameraOptions {
    std::uint16_t vendorId = zel::quessa::kVendorId;
    std::uint16_t productId = zel::quessa::kProductId;
    std::wstring product = zel::quessa::kProductName;
    bool streamEndpoint = true;  // a bulk-in endpoint 0x82
    std::size_t maxPacketSize = 512;
};

class SimulatedCamera : public usbcamera::CameraPlug {
public:
    // Plugged in under "quessa-<index>" (several cameras need different indexes). Plugging
    // in powers the camera up: registers at their reset values, not streaming, frame
    // numbers from 0.
    explicit SimulatedCamera(int index = 0, const CameraOptions& options = {});

    std::uint16_t registerValue(std::uint16_t address) const;
    void setRegisterValue(std::uint16_t address, std::uint16_t value);  // not traced
    std::vector<Request> requests() const;
    void clearRequests();

    // The frame this number would carry at the current settings. (The camera streams once
    // the start request is received and the sensor's output enabled.)
    std::vector<std::uint8_t> renderFrame(std::uint32_t frameNumber) const;

    // Faults of the next `count` requests, beside failRequests.
    void answerStatus(std::uint8_t status, int count);  // register requests answer this status and do nothing
    void shortenReplies(int count);  // replies lack their last byte

private:
    SimulatedCamera(std::shared_ptr<Firmware> firmware, int index);

    const std::shared_ptr<Firmware> firmware;
};

}  // namespace outside::quessa
