// qCyUsb: the cooled cameras bound to the CyUSB driver, over the simulated USB bus. The
// raw stream keeps a queue of bulk reads on the device's bulk-in pipe; each completed
// read is one chunk handed out by qCyUsbWaitForData and queued again by Resume. As a host
// driver does, it keeps a whole transfer (one frame of the camera) and one read more
// queued: at the start of a stream, reads for the largest frame of these cameras, and once
// a transfer has come whole, for the longest transfer of the stream. A read that failed or
// was cancelled is queued again. The read buffers of a stopped stream are kept for its
// next start, as a driver keeps its transfer buffers, so that a restart between frames
// queues its reads at once.

#include <qCyUsb/qCyUsb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/Clock.h>
#include <platform/Event.h>
#include <platform/usb/CyUsb.h>
#include <platform/usb/DeviceRegistry.h>
#include <platform/usb/SimulatedDevice.h>

namespace usb = platform::usb;

namespace {

constexpr std::size_t kMaxDevices = 16;
constexpr std::size_t kChunkBytes = 256 * 1024;
// The largest raw frame of the cameras on this transport: 5472 x 3648 samples of 16 bits.
constexpr std::size_t kLargestFrameBytes = std::size_t{5472} * 3648 * 2 + 8 * kChunkBytes;
constexpr std::uint8_t kRequestTypeIn = 0xC0;
constexpr std::uint8_t kRequestTypeOut = 0x40;

// A read's buffer is left unfilled: the host hands out only the bytes a read received.
struct Chunk {
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kChunkBytes]};
    std::shared_ptr<usb::BulkRead> read;
};

}  // namespace

struct qCyUsbDevice {
    std::mutex mutex;  // guards everything below
    std::string port;  // the name it is plugged in under
    std::shared_ptr<usb::SimulatedDevice> device;
    bool streaming = false;
    std::deque<std::unique_ptr<Chunk>> queued;  // reads in the order they complete
    std::unique_ptr<Chunk> handedOut;           // the chunk the caller reads until Resume
    std::vector<std::unique_ptr<Chunk>> spare;  // buffers of a stopped stream, for the next start
    std::size_t transferBytes = 0;              // of the transfer being received
    std::size_t largestTransfer = 0;            // the longest transfer of the stream so far
    bool abortRequested = false;
    // Set by every completed read and by an abort; a waiter resets it before it looks.
    std::shared_ptr<platform::Event> activity = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
};

namespace {

std::array<qCyUsbDevice, kMaxDevices>& devices()
{
    static std::array<qCyUsbDevice, kMaxDevices> table;
    return table;
}

std::size_t& deviceCount()
{
    static std::size_t count = 0;
    return count;
}

qCyUsbDevice* validDevice(qCyUsbHandle handle)
{
    auto& table = devices();
    if (handle < table.data() || handle >= table.data() + deviceCount()) return nullptr;
    return handle;
}

std::uintptr_t ownerOf(const qCyUsbDevice& device)
{
    return reinterpret_cast<std::uintptr_t>(&device);
}

usb::BulkInEndpoint* streamOf(const qCyUsbDevice& device)
{
    return device.device ? device.device->defaultBulkIn() : nullptr;
}

// Caller holds device.mutex.
bool queueChunk(qCyUsbDevice& device, std::unique_ptr<Chunk> chunk)
{
    usb::BulkInEndpoint* endpoint = streamOf(device);
    if (endpoint == nullptr) return false;
    chunk->read = endpoint->submit(chunk->bytes.get(), kChunkBytes, ownerOf(device), device.activity);
    if (!chunk->read) return false;
    device.queued.push_back(std::move(chunk));
    return true;
}

// Once the endpoint has cancelled the stream's reads, their buffers are kept as spares.
// Caller holds device.mutex.
void stopStream(qCyUsbDevice& device)
{
    device.streaming = false;
    if (usb::BulkInEndpoint* endpoint = streamOf(device)) endpoint->cancelOwner(ownerOf(device));
    for (auto& chunk : device.queued) device.spare.push_back(std::move(chunk));
    if (device.handedOut) device.spare.push_back(std::move(device.handedOut));
    device.queued.clear();
    device.transferBytes = 0;
    device.largestTransfer = 0;
}

// Caller holds device.mutex.
void releaseStream(qCyUsbDevice& device)
{
    stopStream(device);
    device.spare.clear();
}

// Caller holds device.mutex.
std::unique_ptr<Chunk> freeChunk(qCyUsbDevice& device)
{
    if (device.spare.empty()) return std::make_unique<Chunk>();
    std::unique_ptr<Chunk> chunk = std::move(device.spare.back());
    device.spare.pop_back();
    chunk->read.reset();
    return chunk;
}

// A transfer ends with a read that it does not fill. Caller holds device.mutex.
void countTransfer(qCyUsbDevice& device, std::size_t bytes)
{
    device.transferBytes += bytes;
    if (bytes == kChunkBytes) return;
    device.largestTransfer = std::max(device.largestTransfer, device.transferBytes);
    device.transferBytes = 0;
}

// The reads to keep queued: a whole transfer and one read more. Caller holds device.mutex.
std::size_t readsWanted(const qCyUsbDevice& device)
{
    const std::size_t transfer = device.largestTransfer != 0 ? device.largestTransfer : kLargestFrameBytes;
    return (transfer + kChunkBytes - 1) / kChunkBytes + 1;
}

// Caller holds device.mutex.
void queueWholeTransfer(qCyUsbDevice& device)
{
    while (device.streaming && device.queued.size() < readsWanted(device) &&
           queueChunk(device, freeChunk(device))) {
    }
}

// The front read ended without data: its buffer goes to the back of the queue as a new
// read. Caller holds device.mutex.
void requeueFront(qCyUsbDevice& device)
{
    std::unique_ptr<Chunk> chunk = std::move(device.queued.front());
    device.queued.pop_front();
    device.transferBytes = 0;
    queueChunk(device, std::move(chunk));
}

bool parseGuid(const std::string& text, qCyUsbGuid& guid)
{
    unsigned d1, d2, d3, b[8];
    const int fields = std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0],
                                   &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    if (fields != 11) return false;
    guid.data1 = d1;
    guid.data2 = static_cast<std::uint16_t>(d2);
    guid.data3 = static_cast<std::uint16_t>(d3);
    for (int i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(b[i]);
    return true;
}

bool sameGuid(const qCyUsbGuid& a, const qCyUsbGuid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::equal(std::begin(a.data4), std::end(a.data4), std::begin(b.data4));
}

std::shared_ptr<usb::SimulatedDevice> connected(qCyUsbDevice& device)
{
    std::lock_guard<std::mutex> lock(device.mutex);
    return device.device && device.device->isConnected() ? device.device : nullptr;
}

bool controlTransfer(qCyUsbHandle handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, std::uint8_t* buffer, std::uint32_t length)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || length > 0xFFFF || (buffer == nullptr && length > 0)) return false;
    auto device = connected(*entry);
    if (!device) return false;
    const usb::SetupPacket setup{requestType, request, value, index, static_cast<std::uint16_t>(length)};
    return device->transfer(setup, buffer).ok;
}

}  // namespace

void qCyUsbReleaseCam()
{
    for (std::size_t i = 0; i < deviceCount(); ++i) {
        qCyUsbDevice& device = devices()[i];
        std::lock_guard<std::mutex> lock(device.mutex);
        releaseStream(device);
        device.device.reset();
        device.port.clear();
        device.abortRequested = false;
    }
    deviceCount() = 0;
}

void qCyUsbEnumCam(qCyUsbHandle* handles, int32_t* count)
{
    qCyUsbReleaseCam();
    usb::DeviceRegistry& registry = usb::DeviceRegistry::instance();
    registry.loadOutsideModulesOnce();
    std::size_t found = 0;
    for (const std::string& name : registry.names()) {
        if (found == kMaxDevices) break;
        auto device = registry.find(name);
        if (!device || device->identity().driverInterface != usb::kCyUsbDriverInterface) continue;
        qCyUsbDevice& entry = devices()[found];
        std::lock_guard<std::mutex> lock(entry.mutex);
        entry.port = name;
        entry.device = std::move(device);
        if (handles != nullptr) handles[found] = &entry;
        ++found;
    }
    deviceCount() = found;
    if (count != nullptr) *count = static_cast<int32_t>(found);
}

uint8_t qCyUsbGetVidPid(qCyUsbHandle handle, uint16_t* vendorId, uint16_t* productId)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (!entry->device || !entry->device->isConnected()) return 0;
    if (vendorId != nullptr) *vendorId = entry->device->identity().vendorId;
    if (productId != nullptr) *productId = entry->device->identity().productId;
    return 1;
}

uint8_t qCyUsbVendorReqRead(qCyUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                            uint32_t length)
{
    return controlTransfer(handle, kRequestTypeIn, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t qCyUsbVendorReqWrite(qCyUsbHandle handle, uint8_t request, uint16_t value, uint16_t index, uint8_t* buffer,
                             uint32_t length)
{
    return controlTransfer(handle, kRequestTypeOut, request, value, index, buffer, length) ? 1 : 0;
}

uint8_t qCyUsbInterruptWrite(qCyUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || buffer == nullptr) return 0;
    auto device = connected(*entry);
    return device && device->interruptWrite(buffer, length) ? 1 : 0;
}

uint8_t qCyUsbInterruptRead(qCyUsbHandle handle, uint8_t* buffer, uint32_t length)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || buffer == nullptr) return 0;
    auto device = connected(*entry);
    return device && device->interruptRead(buffer, length) >= 0 ? 1 : 0;
}

uint8_t qCyUsbBeginRawDataRead(qCyUsbHandle handle)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    stopStream(*entry);
    entry->streaming = true;
    queueWholeTransfer(*entry);
    return entry->queued.empty() ? 0 : 1;
}

int32_t qCyUsbWaitForData(qCyUsbHandle handle, uint32_t waitMs, uint8_t** chunk, int32_t* length)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || chunk == nullptr || length == nullptr) return QCYUSB_WAIT_ABORTED;
    *length = 0;
    const std::uint32_t start = platform::tickCount();
    const std::uint32_t limit = std::max<std::uint32_t>(waitMs, 1);
    std::unique_lock<std::mutex> lock(entry->mutex);
    for (;;) {
        if (entry->abortRequested) {
            entry->abortRequested = false;
            return QCYUSB_WAIT_ABORTED;
        }
        if (!entry->device || !entry->device->isConnected()) return QCYUSB_WAIT_NO_DEVICE;
        if (!entry->streaming || entry->queued.empty() || entry->handedOut) return QCYUSB_WAIT_ABORTED;
        entry->activity->reset();
        Chunk& front = *entry->queued.front();
        switch (front.read->status()) {
        case usb::IoStatus::Success:
            *chunk = front.bytes.get();
            *length = static_cast<int32_t>(front.read->bytesTransferred());
            countTransfer(*entry, front.read->bytesTransferred());
            entry->handedOut = std::move(entry->queued.front());
            entry->queued.pop_front();
            return QCYUSB_WAIT_DATA;
        case usb::IoStatus::Failed:
            requeueFront(*entry);
            return QCYUSB_WAIT_IO_ERROR;
        case usb::IoStatus::Disconnected:
            stopStream(*entry);
            return QCYUSB_WAIT_NO_DEVICE;
        case usb::IoStatus::Cancelled:
            requeueFront(*entry);
            return QCYUSB_WAIT_ABORTED;
        case usb::IoStatus::Pending:
            break;
        }
        const std::uint32_t waited = platform::tickCount() - start;
        if (waited >= limit) return QCYUSB_WAIT_TIMEOUT;
        std::shared_ptr<platform::Event> activity = entry->activity;
        lock.unlock();
        activity->wait(limit - waited);
        lock.lock();
    }
}

uint8_t qCyUsbResumeRawDataRead(qCyUsbHandle handle)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (!entry->handedOut) return 0;
    entry->spare.push_back(std::move(entry->handedOut));
    if (!entry->streaming) return 0;
    // Once the transfers are known, the queue shrinks to what they need, and grows again
    // after a longer one (a stream joined inside a frame begins with the rest of it).
    queueWholeTransfer(*entry);
    return entry->queued.size() >= readsWanted(*entry) ? 1 : 0;
}

// Flag 1 stops the stream for a restart: its buffers are kept for it.
uint8_t qCyUsbStopRawDataRead(qCyUsbHandle handle, uint8_t restarting)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    if (restarting != 0) stopStream(*entry);
    else releaseStream(*entry);
    return 1;
}

uint8_t qCyUsbAbortWait(qCyUsbHandle handle)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    entry->abortRequested = true;
    entry->activity->set();
    return 1;
}

uint8_t qCyUsbResetCam(qCyUsbHandle handle)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    stopStream(*entry);
    return entry->device && entry->device->reset() ? 1 : 0;
}

uint8_t qCyUsbGetGuid(qCyUsbHandle handle, qCyUsbGuid* guid)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || guid == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    return entry->device && parseGuid(entry->device->identity().driverInterface, *guid) ? 1 : 0;
}

uint8_t qCyUsbRemapCam(qCyUsbHandle handle, const qCyUsbGuid* guid)
{
    qCyUsbDevice* entry = validDevice(handle);
    if (entry == nullptr || guid == nullptr) return 0;
    std::lock_guard<std::mutex> lock(entry->mutex);
    auto device = usb::DeviceRegistry::instance().find(entry->port);
    qCyUsbGuid found{};
    if (!device || !parseGuid(device->identity().driverInterface, found) || !sameGuid(found, *guid)) return 0;
    if (entry->device && (device->identity().vendorId != entry->device->identity().vendorId ||
                          device->identity().productId != entry->device->identity().productId))
        return 0;
    stopStream(*entry);
    entry->device = std::move(device);
    return 1;
}
