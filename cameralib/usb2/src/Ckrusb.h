#pragma once

#include "ModelData.h"

#include <platform/usb/KernelDriver.h>

#include <array>
#include <cstdint>
#include <memory>

namespace tqvorere {

// The camera's kernel driver: finds the attached cameras of the model, opens the chosen
// one, sends vendor requests and reads raw frames with up to four overlapped reads in flight.
// Opening fails when the transfer buffers cannot be allocated.
class Ckrusb {
public:
    static constexpr int kDeviceSlots = 8;
    static constexpr uint32_t kTransferBufferSize = 524800;
    static constexpr uint32_t kMaxBlockSize = 524288;
    static constexpr uint32_t kChunkTimeoutMs = 1500;

    explicit Ckrusb(const ModelData& model);
    virtual ~Ckrusb();
    Ckrusb(const Ckrusb&) = delete;
    Ckrusb& operator=(const Ckrusb&) = delete;

    uint8_t enumerate();
    int selectCamera(int number);
    int open();
    void close();
    bool isOpen() const { return handle != platform::usb::kInvalidDeviceHandle; }
    uint8_t presentCount() const { return count; }

    void setFrameGeometry(int width, int height);
    uint32_t blockSize() const { return block; }
    // 1 complete frame; 0 frame lost (second short chunk, wrong final length);
    // -1 device closed, a chunk timed out or a transfer failed.
    int readFrame(uint8_t* destination);

    bool readRegister(uint16_t address, uint16_t* value);
    bool writeRegister(uint16_t address, uint16_t value);
    bool sendGainCode(uint16_t code);
    int gpio(uint8_t byte, bool write);
    bool configureGpio(uint8_t byte);
    bool writeEeprom(uint16_t address, uint16_t word);
    bool readEeprom(uint16_t address, uint16_t* word);
    bool control(const ControlRequest& request);

private:
    bool request(uint8_t direction, uint8_t code, uint16_t value, uint16_t index, uint8_t* reply,
                 uint32_t replySize, uint32_t* returned);
    bool issueRead(int slot);
    void cancelAndDrain(int slots);

    const ModelData& model;
    platform::usb::DeviceHandle handle = platform::usb::kInvalidDeviceHandle;
    std::unique_ptr<uint8_t[]> transferBuffers;  // four slots of kTransferBufferSize, from the first open
    std::array<platform::usb::Overlapped, 4> slots;
    uint32_t block = 0;
    uint32_t frameSize = 0;
    uint8_t selected = 0;
    uint8_t count = 0;
    std::array<bool, kDeviceSlots> present{};
};

}  // namespace tqvorere
