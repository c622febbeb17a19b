/*
 * Talks to the camera's kernel driver: it finds and opens devices, sends vendor requests and reads
 * raw frames. enumerate fills the table of present slots that selectCamera and open rely on, and
 * setFrameGeometry must run before readFrame, since it sets the block and frame sizes. Frames
 * arrive through a ring of up to four overlapped reads, each with its own part of one shared
 * buffer. Register, GPIO and EEPROM calls all go through request, which refuses when no device is
 * open.
 */
#include "Ckrusb.h"

#include "Messages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tqvorere {

namespace usb = platform::usb;

namespace {

using protocol::kStatusOk;

std::string deviceName(const ModelData& model, int index)
{
    return std::string(usb::kDeviceNamePrefix) + model.deviceWord + "-" + std::to_string(index);
}

}  // namespace

Ckrusb::Ckrusb(const ModelData& model) : model(model)
{
    enumerate();
}

Ckrusb::~Ckrusb()
{
    close();
}

// A slot counts as present only if it can be opened; the probe handle is closed again at once.
uint8_t Ckrusb::enumerate()
{
    count = 0;
    for (int n = 0; n < kDeviceSlots; ++n) {
        const usb::DeviceHandle probe = usb::openDevice(deviceName(model, n).c_str());
        present[n] = probe != usb::kInvalidDeviceHandle;
        if (present[n]) {
            usb::closeDevice(probe);
            ++count;
        }
    }
    return count;
}

int Ckrusb::selectCamera(int number)
{
    // The number starts at 1 and counts present cameras, not slots. A bad number falls back to the
    // first camera but still returns 0.
    if (number >= 1 && number <= count) {
        selected = static_cast<uint8_t>(number - 1);
        return 1;
    }
    selected = 0;
    return 0;
}

int Ckrusb::open()
{
    if (isOpen())
        return 1;
    int position = 0;
    for (int n = 0; n < kDeviceSlots; ++n) {
        if (!present[n])
            continue;
        // With slots 0, 3 and 5 present and selected = 1, slot 3 is opened.
        if (position++ == selected) {
            handle = usb::openDevice(deviceName(model, n).c_str());
            break;
        }
    }
    if (isOpen() && !transferBuffers) {
        // The buffers survive close() and are reused by the next open. Closing on failure keeps
        // the rule that an open device has its buffers.
        transferBuffers.reset(new (std::nothrow) uint8_t[4 * static_cast<size_t>(kTransferBufferSize)]);
        if (!transferBuffers)
            close();
    }
    return isOpen() ? 1 : 0;
}

void Ckrusb::close()
{
    if (!isOpen())
        return;
    usb::closeDevice(handle);
    handle = usb::kInvalidDeviceHandle;
}

void Ckrusb::setFrameGeometry(int width, int height)
{
    frameSize = static_cast<uint32_t>(std::max(width, 0)) * static_cast<uint32_t>(std::max(height, 0));
    // Halves the block until the frame holds at least three: 640 by 480 starts at 163840 and ends
    // at 81920, as three of those make 245760 of 307200 bytes.
    if (model.blockSizing == BlockSizing::Width256ThreeBlocks) {
        block = static_cast<uint32_t>(std::max(width, 1)) * 256;
        while (block > 1 && frameSize < 3 * block)
            block /= 2;
    } else {
        block = static_cast<uint32_t>(std::max(width, 1)) * 128;
    }
    // A block must fit into one slot of the transfer buffer.
    while (block > kMaxBlockSize)
        block /= 2;
}

bool Ckrusb::issueRead(int slot)
{
    return usb::readFile(handle, transferBuffers.get() + static_cast<size_t>(slot) * kTransferBufferSize, block,
                         slots[slot]);
}

// Reads still in flight must complete before their buffers are used again.
void Ckrusb::cancelAndDrain(int slotCount)
{
    usb::cancelIo(handle);
    for (int slot = 0; slot < slotCount; ++slot)
        slots[slot].wait(platform::kInfinite);
}

int Ckrusb::readFrame(uint8_t* destination)
{
    if (!isOpen() || block == 0)
        return -1;
    // There is one chunk more than there are full blocks: 307200 bytes in blocks of 81920 give
    // three full chunks and a last one of 61440. When the frame is an exact multiple, the last
    // chunk is expected to be empty.
    const uint32_t chunks = frameSize / block + 1;
    const uint32_t remainder = frameSize % block;
    const int s = static_cast<int>(std::min<uint32_t>(chunks, 4));
    for (int slot = 0; slot < s; ++slot) {
        if (!issueRead(slot)) {
            cancelAndDrain(slot);
            return -1;
        }
    }
    uint32_t issued = static_cast<uint32_t>(s), done = 0;
    int first = 0;
    bool resynchronised = false;
    uint8_t* out = destination;
    int result = -1;
    while (done < chunks) {
        // The slots form a ring that is consumed in the order the reads were issued; first moves
        // when the frame is restarted.
        const int current = static_cast<int>((first + done) % s);
        uint32_t bytes = 0;
        if (slots[current].wait(kChunkTimeoutMs) == platform::WaitResult::TimedOut
            || !usb::getOverlappedResult(handle, slots[current], &bytes, false) || bytes > block) {
            result = -1;
            break;
        }
        const uint8_t* chunk = transferBuffers.get() + static_cast<size_t>(current) * kTransferBufferSize;
        // Only the last chunk may be short, and its length shows whether the frame is whole.
        if (done == chunks - 1) {
            result = bytes == remainder ? 1 : 0;
            if (result == 1)
                std::memcpy(out, chunk, remainder);
            break;
        }
        if (bytes == block) {
            std::memcpy(out, chunk, block);
            out += block;
            if (issued < chunks) {
                // The slot just emptied takes the next read, once its data has been copied out. If
                // that fails, result is still -1.
                if (!issueRead(current))
                    break;
                ++issued;
            }
            ++done;
            continue;
        }
        // A short chunk ends a frame whose beginning was missed: start again after it,
        // once per call. Free slots are re-armed in the order they will be consumed.
        if (resynchronised) {
            result = 0;
            break;
        }
        // Counts the current slot too. If slot 1 of four comes up short with done = 1 and issued =
        // 4, slots 2 and 3 are still in flight and become the start of the new frame; slot 0 is
        // armed next and slot 1 last, giving the order 2, 3, 0, 1.
        const int outstanding = static_cast<int>(issued - done);
        bool armed = true;
        for (int k = outstanding; k < s && armed; ++k)
            armed = issueRead((current + k) % s);
        if (!armed || !issueRead(current))
            break;
        out = destination;
        issued = static_cast<uint32_t>(s);
        done = 0;
        first = (current + 1) % s;
        resynchronised = true;
    }
    // After a complete frame every issued read has been consumed; on other exits some may still be
    // writing into the buffers.
    if (result != 1)
        cancelAndDrain(s);
    return result;
}

bool Ckrusb::request(uint8_t direction, uint8_t code, uint16_t value, uint16_t index, uint8_t* reply,
                     uint32_t replySize, uint32_t* returned)
{
    if (!isOpen())
        return false;
    // Direction is 1 for requests that expect a reply and 0 for those without one.
    const usb::VendorRequestRecord record{direction, 2, 0, 0, code, 0, value, index};
    uint32_t got = 0;
    const bool ok = usb::deviceIoControl(handle, usb::kIoctlVendorRequest, &record, sizeof record, reply, replySize, &got);
    if (returned != nullptr)
        *returned = got;
    return ok;
}

bool Ckrusb::readRegister(uint16_t address, uint16_t* value)
{
    if (model.firmware->registerRead == protocol::kNoRequest)
        return false;
    uint8_t reply[3] = {};
    uint32_t got = 0;
    // The reply is the value, high byte first, then a status byte: 0x12, 0x34 gives 0x1234. The
    // value is stored as soon as two bytes arrive, even if the status is bad, so callers must
    // check the return value.
    const bool ok = request(1, model.firmware->registerRead, 0, address ^ model.firmware->addressMask, reply, 3, &got);
    if (got >= 2)
        *value = static_cast<uint16_t>(reply[0] << 8 | reply[1]);
    return ok && got == 3 && reply[2] == kStatusOk;
}

bool Ckrusb::writeRegister(uint16_t address, uint16_t value)
{
    uint8_t status = 0;
    uint32_t got = 0;
    const bool ok = request(1, model.firmware->registerWrite, value ^ model.firmware->valueMask, address ^ model.firmware->addressMask,
                            &status, 1, &got);
    return ok && got == 1 && status == kStatusOk;
}

bool Ckrusb::sendGainCode(uint16_t code)
{
    // No status byte comes back, so true only means that the driver accepted the request.
    return request(0, model.firmware->analogGain, code, 1, nullptr, 0, nullptr);
}

int Ckrusb::gpio(uint8_t byte, bool write)
{
    uint8_t state = 0;
    uint32_t got = 0;
    // Returns the reply byte, 0 to 255, so -1 cannot be mistaken for a state.
    if (!request(1, model.firmware->gpio, write ? byte : 0, write ? protocol::kGpioIndexWrite : 0, &state, 1, &got) || got != 1)
        return -1;
    return state;
}

bool Ckrusb::configureGpio(uint8_t byte)
{
    uint8_t ignored = 0;
    return request(1, model.firmware->gpio, byte, protocol::kGpioIndexConfigure, &ignored, 1, nullptr);
}

bool Ckrusb::writeEeprom(uint16_t address, uint16_t word)
{
    uint8_t status = 0;
    uint32_t got = 0;
    // Unlike register accesses, EEPROM addresses and words are sent without the firmware masks.
    const bool ok = request(1, protocol::kRequestEepromWrite, word, address, &status, 1, &got);
    return ok && got == 1 && status == kStatusOk;
}

bool Ckrusb::readEeprom(uint16_t address, uint16_t* word)
{
    uint8_t reply[3] = {};
    uint32_t got = 0;
    const bool ok = request(1, protocol::kRequestEepromRead, 0, address, reply, 3, &got);
    if (got >= 2)
        *word = static_cast<uint16_t>(reply[0] << 8 | reply[1]);
    return ok && got == 3 && reply[2] == kStatusOk;
}

bool Ckrusb::control(const ControlRequest& r)
{
    return request(0, r.request, r.value, r.index, nullptr, 0, nullptr);
}

}  // namespace tqvorere
