/*
 * Talks to the camera through a device handle: short vendor requests for registers, EEPROM and the
 * frame counter, and overlapped reads for image data. Frames arrive through four slots used in
 * rotation, each with its own buffer and overlapped record, so the next reads are already queued
 * while one block is copied out. The device must be open and the transfer sizes set before a frame
 * can be read. A cancel flag, checked between wait slices, lets another thread end a read early.
 */
#include "DrvUsb.h"

#include <platform/Clock.h>

#include <cstring>
#include <string>
#include <thread>

namespace tqvorere2010 {

namespace usb = platform::usb;

namespace {

// At 384 rows a frame is exactly three large blocks; at 383 it is five small blocks with 63 rows
// left over.
constexpr std::uint32_t kRowsForLargeBlocks = 384;
constexpr std::uint32_t kLargeBlockRows = 128;
constexpr std::uint32_t kSmallBlockRows = 64;
constexpr int kSlots = 4;
// Waits for a transfer in slices, so that a cancel is seen soon.
constexpr std::uint32_t kWaitSliceMs = 50;
constexpr std::uint32_t kFrameCounterPollMs = 1;

}  // namespace

DrvUsb::DrvUsb(const CameraModel& model)
    : model(model), transferBuffers(new std::uint8_t[kSlots * static_cast<std::size_t>(kTransferBufferSize)])
{
}

DrvUsb::~DrvUsb()
{
    close();
}

bool DrvUsb::open()
{
    if (opened) return true;
    // Tries the numbered device names in turn and keeps the first that opens.
    for (int n = 0; n < kDeviceNames && handle == usb::kInvalidDeviceHandle; ++n) {
        const std::string name = std::string(usb::kDeviceNamePrefix) + model.deviceWord + "-" + std::to_string(n);
        handle = usb::openDevice(name.c_str());
    }
    opened = handle != usb::kInvalidDeviceHandle;
    return opened;
}

void DrvUsb::close()
{
    if (handle != usb::kInvalidDeviceHandle) usb::closeDevice(handle);
    // Resetting the handle makes a second close harmless, as when the destructor follows an
    // explicit one.
    handle = usb::kInvalidDeviceHandle;
    opened = false;
}

bool DrvUsb::request(std::uint8_t direction, std::uint8_t code, std::uint16_t value, std::uint16_t index,
                     std::uint8_t* reply, std::uint32_t replySize, std::uint32_t* returned)
{
    if (handle == usb::kInvalidDeviceHandle) return false;
    // Direction 0 is used for requests without a reply and 1 for those that return bytes, EEPROM
    // writes included because of their status byte.
    const usb::VendorRequestRecord record{direction, 2, 0, 0, code, 0, value, index};
    std::uint32_t got = 0;
    const bool ok = usb::deviceIoControl(handle, usb::kIoctlVendorRequest, &record, sizeof record, reply, replySize, &got);
    if (returned != nullptr) *returned = got;
    return ok;
}

bool DrvUsb::writeRegister(std::uint8_t address, std::uint32_t value)
{
    if (!opened) return false;
    // The value is split: its upper part travels in the value field, its low byte shares the index
    // field with the address. Address 51 with 0x0A09 gives value 0x000A and index 0x3309; bits
    // above the 24th are dropped.
    return request(0, kRequestRegisterWrite, static_cast<std::uint16_t>(value >> 8),
                   static_cast<std::uint16_t>(address << 8 | (value & 0xFF)), nullptr, 0, nullptr);
}

bool DrvUsb::control(std::uint8_t code, std::uint16_t value, std::uint16_t index)
{
    return request(0, code, value, index, nullptr, 0, nullptr);
}

bool DrvUsb::writeEeprom(std::uint16_t address, std::uint16_t word)
{
    std::uint8_t status = 0;
    std::uint32_t got = 0;
    return request(1, kRequestEepromWrite, word, address, &status, 1, &got) && got == 1 && status == kStatusOk;
}

bool DrvUsb::readEeprom(std::uint16_t address, std::uint16_t* word)
{
    std::uint8_t reply[3] = {};
    std::uint32_t got = 0;
    const bool ok = request(1, kRequestEepromRead, 0, address, reply, 3, &got);
    // The word is filled as soon as two bytes arrive, even if the status is bad, so callers must
    // check the result before using it.
    if (got >= 2) *word = static_cast<std::uint16_t>(reply[0] << 8 | reply[1]);
    return ok && got == 3 && reply[2] == kStatusOk;
}

bool DrvUsb::readFrameCounter(std::uint8_t* counter)
{
    std::uint32_t got = 0;
    return request(1, kRequestFrameCounter, 0, 0, counter, 1, &got) && got == 1;
}

bool DrvUsb::waitNextFrame()
{
    std::uint8_t first = 0;
    if (!readFrameCounter(&first)) return false;
    const std::uint64_t start = platform::monotonicMs();
    for (;;) {
        std::uint8_t now = 0;
        if (!readFrameCounter(&now)) return false;
        // Any change counts, so the step of the 8-bit counter from 255 to 0 is seen as well.
        if (now != first) return true;
        if (platform::monotonicMs() - start >= kFrameWaitLimitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameCounterPollMs));
    }
}

void DrvUsb::setTransferSizes(int newWidth, int newRows)
{
    // Sizes that are not positive leave the previous ones in force.
    if (newWidth <= 0 || newRows <= 0) return;
    width = static_cast<std::uint32_t>(newWidth);
    rows = static_cast<std::uint32_t>(newRows);
    // With 1000 bytes a line and 300 rows, a block is 64000 bytes and the frame 300000, that is
    // four full blocks and a remainder of 44000.
    block = width * (rows >= kRowsForLargeBlocks ? kLargeBlockRows : kSmallBlockRows);
    frameSize = width * rows;
}

bool DrvUsb::issueRead(int slot)
{
    // The block must fit in kTransferBufferSize, or a read would run into the next slot's buffer.
    return usb::readFile(handle, transferBuffers.get() + static_cast<std::size_t>(slot) * kTransferBufferSize, block,
                         slots[static_cast<std::size_t>(slot)]);
}

bool DrvUsb::waitSlot(int slot, std::uint32_t limitMs)
{
    usb::Overlapped& overlapped = slots[static_cast<std::size_t>(slot)];
    std::uint32_t waited = 0;
    while (overlapped.wait(kWaitSliceMs) == platform::WaitResult::TimedOut) {
        // Time is counted in whole slices, so a limit of 120 ms ends after the third, at about 150
        // ms. The cancel flag is looked at only after a slice runs out; a transfer that completes
        // in time is still delivered.
        waited += kWaitSliceMs;
        if (cancelled.load() || (limitMs != platform::kInfinite && waited >= limitMs)) return false;
    }
    return true;
}

void DrvUsb::cancelReads(bool on)
{
    // The flag stays set until it is cleared with false, and until then readFrame refuses to
    // begin.
    cancelled = on;
}

// Reads still in flight complete (cancelled) before their buffers and records are reused.
void DrvUsb::drain()
{
    usb::cancelIo(handle);
    for (usb::Overlapped& overlapped : slots)
        overlapped.wait(platform::kInfinite);
}

// Returns 1 for a complete frame, 0 when the transfer lengths do not fit a frame, and -1 for an
// error, a timeout or a cancel. The destination may be partly overwritten unless the result is 1.
int DrvUsb::readFrame(std::uint8_t* destination, std::uint32_t transferLimitMs)
{
    if (!opened || block == 0 || cancelled.load()) return -1;
    const std::uint32_t transfers = transfersPerFrame();
    const std::uint32_t remainder = frameSize % block;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!issueRead(slot)) {
            drain();
            return -1;
        }
    }
    // From here on, issued counts the reads started for this frame and done those consumed; slot
    // is the oldest read in flight.
    std::uint32_t issued = kSlots, done = 0;
    int slot = 0;
    bool resynchronised = false;
    std::uint8_t* out = destination;
    int result = -1;
    while (done < issued) {
        ++done;
        const int inFlight = static_cast<int>(issued - done);
        std::uint32_t bytes = 0;
        if (!waitSlot(slot, transferLimitMs)) break;
        if (!usb::getOverlappedResult(handle, slots[static_cast<std::size_t>(slot)], &bytes, false) || bytes > block) {
            result = -1;
            break;
        }
        const std::uint8_t* chunk = transferBuffers.get() + static_cast<std::size_t>(slot) * kTransferBufferSize;
        if (done == transfers) {
            // The closing transfer must bring exactly the remainder; any other length means the
            // blocks do not line up with the frame.
            result = bytes == remainder ? 1 : 0;
            if (result == 1) std::memcpy(out, chunk, remainder);
            break;
        }
        if (bytes == block) {
            std::memcpy(out, chunk, block);
            out += block;
            // The slot is queued again only after its block has been copied, since the new read
            // reuses the buffer, and only while the frame still needs transfers.
            if (issued < transfers) {
                if (!issueRead(slot)) break;
                ++issued;
            }
        } else {
            // A transfer ended early: the reads began inside a frame. Start again with the
            // next frame, once per call, re-arming the free slots in the order they are
            // consumed after the reads still in flight.
            if (resynchronised) {
                result = 0;
                break;
            }
            bool armed = true;
            // If the fifth of six transfers is short, slot 0 was just consumed and slot 1 is in
            // flight; slots 2 and 3 are armed, then slot 0, matching the coming order 1, 2, 3, 0.
            for (int k = inFlight + 1; k < kSlots && armed; ++k)
                armed = issueRead((slot + k) % kSlots);
            if (!armed || !issueRead(slot)) break;
            // Four reads are queued again, so the counters and the output position return to their
            // values at the start of a frame.
            issued = kSlots;
            done = 0;
            out = destination;
            resynchronised = true;
        }
        slot = (slot + 1) % kSlots;
    }
    if (result != 1) drain();
    return result;
}

}  // namespace tqvorere2010
