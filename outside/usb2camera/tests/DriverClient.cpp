/*
 * Sends requests to a simulated camera and reassembles its frames from block reads. Register,
 * EEPROM and streaming calls go through one vendor-request function, whose reply length and
 * trailing status byte decide success. The chunk reader borrows the device handle, so it must be
 * destroyed before the client that closes it. It keeps a ring of reads pending, and consuming a
 * chunk immediately reissues its slot.
 */
#include "DriverClient.h"

#include <platform/usb/KernelDriver.h>

namespace outside::usb2::testing {

using namespace platform::usb;

namespace {

constexpr std::uint8_t kHostToDevice = 0;
constexpr std::uint8_t kDeviceToHost = 1;
constexpr std::uint16_t kModeSelectStreaming = 0x0100;

}  // namespace

std::string deviceName(const ModelFirmware& model, int index)
{
    return std::string(kDeviceNamePrefix) + model.deviceWord + "-" + std::to_string(index);
}

// Halves width * 128 until it is at most 524288: 640 gives 81920, while 5000 gives 640000 and then
// 320000.
std::uint32_t blockSizeFor(int width)
{
    std::uint32_t block = static_cast<std::uint32_t>(width) * 128;
    while (block > 524288) block /= 2;
    return block;
}

// Keeps a reference to the model, which must therefore outlive the client.
DriverClient::DriverClient(const ModelFirmware& model, int index)
    : model(model), handle(openDevice(deviceName(model, index).c_str()))
{
}

DriverClient::~DriverClient()
{
    if (isOpen()) closeDevice(handle);
}

Reply DriverClient::request(std::uint8_t direction, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                            std::uint32_t replySize)
{
    const VendorRequestRecord record{direction, 2, 0, 0, request, 0, value, index};
    Reply reply;
    reply.bytes.resize(replySize);
    std::uint32_t returned = 0;
    reply.ok = deviceIoControl(handle, kIoctlVendorRequest, &record, sizeof record, reply.bytes.data(), replySize, &returned);
    // Trimming to the count returned lets callers detect a short reply by its size.
    reply.bytes.resize(returned);
    return reply;
}

std::optional<std::uint16_t> DriverClient::readRegister(std::uint16_t address)
{
    // The address goes out XORed with the model's mask; the reply is high byte, low byte, status,
    // so 0x12, 0x34 reads as 0x1234.
    const Reply reply = request(kDeviceToHost, model.registerRead, 0, address ^ model.addressMask, 3);
    if (!reply.ok || reply.bytes.size() != 3 || reply.bytes[2] != kStatusOk) return std::nullopt;
    return static_cast<std::uint16_t>(reply.bytes[0] << 8 | reply.bytes[1]);
}

bool DriverClient::writeRegister(std::uint16_t address, std::uint16_t value)
{
    // A write also uses the device-to-host direction, because the value travels in the request
    // itself and the one byte coming back is the status.
    const Reply reply = request(kDeviceToHost, model.registerWrite, value ^ model.valueMask, address ^ model.addressMask, 1);
    return reply.ok && reply.bytes.size() == 1 && reply.bytes[0] == kStatusOk;
}

std::optional<std::uint16_t> DriverClient::readEeprom(std::uint16_t address)
{
    // Unlike register requests, EEPROM addresses and words are sent unmasked.
    const Reply reply = request(kDeviceToHost, kRequestEepromRead, 0, address, 3);
    if (!reply.ok || reply.bytes.size() != 3 || reply.bytes[2] != kStatusOk) return std::nullopt;
    return static_cast<std::uint16_t>(reply.bytes[0] << 8 | reply.bytes[1]);
}

bool DriverClient::writeEeprom(std::uint16_t address, std::uint16_t word)
{
    const Reply reply = request(kDeviceToHost, kRequestEepromWrite, word, address, 1);
    return reply.ok && reply.bytes.size() == 1 && reply.bytes[0] == kStatusOk;
}

bool DriverClient::setStreaming(bool on)
{
    return request(kHostToDevice, model.streamRequest, on ? model.streamOnValue : 0, model.streamIndex, 0).ok;
}

bool DriverClient::startStream(int width, int height, std::uint16_t lineLength, std::uint16_t frameLength)
{
    const std::pair<std::uint16_t, std::uint16_t> writes[] = {
        {0x034C, static_cast<std::uint16_t>(width)}, {0x034E, static_cast<std::uint16_t>(height)},
        {0x0342, lineLength}, {0x0340, frameLength}, {0x0100, kModeSelectStreaming},
    };
    // Size and timing are written before the mode select, and the first failed write returns
    // before streaming is requested.
    for (const auto& [address, value] : writes) {
        if (!writeRegister(address, value)) return false;
    }
    return setStreaming(true);
}

ChunkReader::ChunkReader(DeviceHandle handle, std::uint32_t blockSize, int slotCount)
    : handle(handle), blockSize(blockSize)
{
    for (int i = 0; i < slotCount; ++i) {
        // Pending reads point into the slot, and growing a deque at its end leaves existing
        // elements where they are.
        slots.emplace_back();
        slots.back().buffer.resize(blockSize);
        issue(slots.back());
    }
}

ChunkReader::~ChunkReader()
{
    // Every issued read must finish before the slots are freed, since it may still write to their
    // buffers.
    cancelIo(handle);
    for (Slot& slot : slots) {
        std::uint32_t bytes = 0;
        if (slot.issued) getOverlappedResult(handle, slot.overlapped, &bytes, true);
    }
}

void ChunkReader::issue(Slot& slot)
{
    slot.issued = readFile(handle, slot.buffer.data(), blockSize, slot.overlapped);
}

std::optional<Chunk> ChunkReader::next(std::uint32_t timeoutMs)
{
    Slot& slot = slots[current];
    // A timeout leaves the current slot unchanged, so the next call waits for the same read and
    // the order holds.
    if (slot.issued && slot.overlapped.wait(timeoutMs) == platform::WaitResult::TimedOut) return std::nullopt;
    Chunk chunk;
    std::uint32_t bytes = 0;
    if (slot.issued) {
        chunk.ok = getOverlappedResult(handle, slot.overlapped, &bytes, false);
        chunk.error = chunk.ok ? IoError::None : lastError();
    } else {
        chunk.error = IoError::DeviceNotConnected;
    }
    // Copy before reissuing, because the new read reuses this buffer.
    chunk.bytes.assign(slot.buffer.begin(), slot.buffer.begin() + bytes);
    issue(slot);
    current = (current + 1) % slots.size();
    return chunk;
}

// The first pass only finds a frame boundary, as reading may start mid-frame. With 81920-byte
// blocks, a 307200-byte frame yields three full chunks and one of 61440. On failure the sizes are
// empty, but the frame buffer may still hold bytes.
std::vector<std::uint32_t> ChunkReader::readFrame(std::size_t frameBytes, std::vector<std::uint8_t>& frame)
{
    constexpr int kAttempts = 10;
    constexpr std::uint32_t kChunkTimeoutMs = 10000;
    bool atFrameStart = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<std::uint32_t> sizes;
        frame.clear();
        for (;;) {
            const auto chunk = next(kChunkTimeoutMs);
            if (!chunk || !chunk->ok) return {};
            sizes.push_back(static_cast<std::uint32_t>(chunk->bytes.size()));
            frame.insert(frame.end(), chunk->bytes.begin(), chunk->bytes.end());
            if (chunk->bytes.size() < blockSize) break;
        }
        if (atFrameStart && frame.size() == frameBytes) return sizes;
        atFrameStart = true;
    }
    return {};
}

}  // namespace outside::usb2::testing
