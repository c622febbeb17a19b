#pragma once

// Speaks to a simulated USB2 camera through the kernel-driver stand-in, the way the
// camera library does: masked register requests, EEPROM words, streaming control, and
// block reads with several reads in flight.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <outside/usb2/Protocol.h>
#include <outside/usb2/SimulatedCamera.h>
#include <platform/usb/KernelDriver.h>

namespace outside::usb2::testing {

std::string deviceName(const ModelFirmware& model, int index);

// A simulated camera plugged in from construction, so fixtures can open it in members
// declared after it.
struct PluggedCamera : SimulatedCamera {
    PluggedCamera(const ModelFirmware& model, int index) : SimulatedCamera(model, index) { plug(); }
};

// The read size the camera library uses for a frame width.
std::uint32_t blockSizeFor(int width);

struct Reply {
    bool ok = false;               // the driver call succeeded
    std::vector<std::uint8_t> bytes;
};

class DriverClient {
public:
    DriverClient(const ModelFirmware& model, int index);
    ~DriverClient();
    DriverClient(const DriverClient&) = delete;
    DriverClient& operator=(const DriverClient&) = delete;

    bool isOpen() const { return handle != platform::usb::kInvalidDeviceHandle; }
    platform::usb::DeviceHandle deviceHandle() const { return handle; }

    Reply request(std::uint8_t direction, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                  std::uint32_t replySize);
    // Register and EEPROM requests; nullopt when the call failed or the status is not 8.
    std::optional<std::uint16_t> readRegister(std::uint16_t address);
    bool writeRegister(std::uint16_t address, std::uint16_t value);
    std::optional<std::uint16_t> readEeprom(std::uint16_t address);
    bool writeEeprom(std::uint16_t address, std::uint16_t word);
    bool setStreaming(bool on);
    // Streaming request on, sensor in streaming mode, output size and a frame timing of
    // lineLength x frameLength at the sensor's reference clock.
    bool startStream(int width, int height, std::uint16_t lineLength, std::uint16_t frameLength);

private:
    const ModelFirmware& model;
    platform::usb::DeviceHandle handle;
};

struct Chunk {
    bool ok = false;
    platform::usb::IoError error = platform::usb::IoError::None;
    std::vector<std::uint8_t> bytes;
};

// Keeps `slots` reads of one block in flight and hands out the chunks in order.
class ChunkReader {
public:
    ChunkReader(platform::usb::DeviceHandle handle, std::uint32_t blockSize, int slots = 4);
    ~ChunkReader();  // cancels and drains

    // The next chunk; nullopt when none completed within timeoutMs.
    std::optional<Chunk> next(std::uint32_t timeoutMs);
    // Chunk sizes and bytes of one whole frame: skips to the end of a frame, then reads
    // chunks up to the next end (a chunk shorter than a block). Retries a few frames
    // until one arrives with `frameBytes` bytes; empty when none did.
    std::vector<std::uint32_t> readFrame(std::size_t frameBytes, std::vector<std::uint8_t>& frame);

private:
    struct Slot {
        std::vector<std::uint8_t> buffer;
        platform::usb::Overlapped overlapped;
        bool issued = false;
    };
    void issue(Slot& slot);

    platform::usb::DeviceHandle handle;
    std::uint32_t blockSize;
    std::deque<Slot> slots;
    std::size_t current = 0;
};

}  // namespace outside::usb2::testing
