#pragma once

#include <tqvorere/Protocol2010.h>

#include <platform/usb/KernelDriver.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tqvorere2010 {

// The camera's kernel driver: opens the first of the model's two device names that
// answers, sends vendor requests and reads raw frames with four overlapped reads in flight.
class DrvUsb {
public:
    static constexpr std::uint32_t kTransferBufferSize = 524800;
    // A still waits at most this long for one transfer of its frame.
    static constexpr std::uint32_t kStillTransferLimitMs = 5000;
    // How long the camera start waits for the sensor's frame counter to move.
    static constexpr std::uint32_t kFrameWaitLimitMs = 2000;

    explicit DrvUsb(const CameraModel& model);
    virtual ~DrvUsb();
    DrvUsb(const DrvUsb&) = delete;
    DrvUsb& operator=(const DrvUsb&) = delete;

    bool open();
    void close();
    bool isOpen() const { return opened; }

    // Sensor register write (refused while the device is not open).
    bool writeRegister(std::uint8_t address, std::uint32_t value);
    // Host-to-device requests without data (stream, control, frame speed).
    bool control(std::uint8_t request, std::uint16_t value, std::uint16_t index);
    bool writeEeprom(std::uint16_t address, std::uint16_t word);
    bool readEeprom(std::uint16_t address, std::uint16_t* word);
    bool readFrameCounter(std::uint8_t* counter);
    // Waits until the frame counter moves; false when a request fails or it does not move
    // within kFrameWaitLimitMs.
    bool waitNextFrame();

    void setTransferSizes(int width, int rows);
    std::uint32_t blockSize() const { return block; }
    std::uint32_t frameBytes() const { return frameSize; }
    std::uint32_t transfersPerFrame() const { return block == 0 ? 0 : frameSize / block + 1; }

    // 1 complete frame; 0 incomplete (a second short transfer, a last transfer of the
    // wrong length); -1 the device failed, a transfer did not come within the limit or
    // the read was cancelled.
    int readFrame(std::uint8_t* destination, std::uint32_t transferLimitMs = platform::kInfinite);
    // While on, frame reads end at once with -1 (a read in progress on another thread
    // too): how a stop ends a read of a camera that stopped sending.
    void cancelReads(bool on);

private:
    bool request(std::uint8_t direction, std::uint8_t code, std::uint16_t value, std::uint16_t index,
                 std::uint8_t* reply, std::uint32_t replySize, std::uint32_t* returned);
    bool issueRead(int slot);
    // Waits for a slot's read within the limit, giving up when cancelled.
    bool waitSlot(int slot, std::uint32_t limitMs);
    void drain();

    const CameraModel& model;
    platform::usb::DeviceHandle handle = platform::usb::kInvalidDeviceHandle;
    bool opened = false;
    std::unique_ptr<std::uint8_t[]> transferBuffers;  // four slots of kTransferBufferSize
    std::array<platform::usb::Overlapped, 4> slots;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    std::uint32_t block = 0;
    std::uint32_t frameSize = 0;
    std::atomic<bool> cancelled{false};
};

}  // namespace tqvorere2010
