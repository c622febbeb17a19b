// qGigE: the cooled cameras on raw Ethernet, one per Gigabit adapter. Each camera has a
// packet-capture handle with its own capture thread, the requests awaiting their answers (or
// owed them, late; Answers.h tells how an answer finds its request), and a ring of 1023
// numbered data packets between the capture thread and the one reader that takes them. Once a
// camera has answered its identify request, only frames from its address count: another
// station on the segment can neither answer for it nor put packets into its stream. A capture
// whose data packets all come from elsewhere says so once in the log: a camera that sends its
// data from another address would otherwise give a black picture without a word.

#include <qGigE/qGigE.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <platform/Clock.h>
#include <platform/ExportBarrier.h>
#include <platform/Log.h>
#include <platform/Thread.h>
#include <platform/pcap/Adapter.h>
#include <platform/pcap/Capture.h>
#include <qCam/CooledProtocol.h>

#include "Answers.h"

namespace g = qcam::protocol::gige;

namespace {

constexpr std::size_t kMaxCameras = 16;
constexpr std::size_t kRingCells = 1024;
constexpr int kSnapshotLength = 65536;
constexpr int kReadTimeoutMs = 1;
constexpr int kKernelBufferBytes = 4096000;
constexpr int kMinToCopyBytes = 512000;
constexpr std::uint64_t kGigabitUnits = 1000ull * 10000;  // the link speed answers in 100 bit/s
constexpr std::size_t kSourcePrefixLength = 8;             // "rpcap://"
// A drop of the stored packets also drops those that arrived before it but still wait in the
// kernel's capture buffer, as their arrival stamps (the system's wall clock) tell; a stamp
// further back than this is taken as a step of the clock, not as a packet to drop.
constexpr std::int64_t kLongestBufferedUs = 10'000'000;

struct PacketCell {
    std::uint32_t number = 0;
    std::int64_t arrivedUs = 0;  // the kernel's stamp, on the wall clock
    std::unique_ptr<std::uint8_t[]> payload = std::make_unique<std::uint8_t[]>(g::kPacketData);
};

}  // namespace

struct qGigECamera {
    pcap_t* capture = nullptr;
    std::array<std::uint8_t, 6> adapterAddress{};
    // The address the identify reply came from, written before `addressKnown` is raised.
    std::array<std::uint8_t, 6> cameraAddress{};
    std::atomic<bool> addressKnown{false};
    char typeString[g::kTypeStringLength + 1] = {};
    std::unique_ptr<std::mutex> lock;  // held while a request is sent and its reply awaited
    qgige::Answers answers;
    // Raised by each abort: a request that sees it change gives up its wait.
    std::atomic<std::uint32_t> aborts{0};
    // The capture thread has taken in every frame that reached this machine before this time
    // (the wall clock's microseconds, as the kernel stamps frames); once its loop ended,
    // nothing more comes.
    std::atomic<std::int64_t> capturedUntilUs{0};
    std::atomic<bool> captureEnded{false};
    std::atomic<bool> captureStopping{false};  // the capture thread ends at its next batch
    std::atomic<bool> storing{false};
    std::vector<PacketCell> ring;
    std::atomic<std::size_t> readCell{0};   // written by the reader only
    std::atomic<std::size_t> writeCell{0};  // written by the capture thread only
    std::atomic<std::uint32_t> dropped{0};  // by the ring
    // Data packets that arrived at or before this wall-clock time (microseconds) are not stored.
    std::atomic<std::int64_t> dropBeforeUs{0};
    // What the capture handle's kernel buffer had no room for, read by the capture thread.
    std::atomic<std::uint32_t> kernelDropped{0};
    // Since the raw read began: a data packet came from the camera; the drop of data packets
    // from elsewhere was logged. Written by the capture thread, cleared when the read begins.
    std::atomic<bool> cameraDataCame{false};
    std::atomic<bool> foreignDataLogged{false};
    platform::Thread captureThread;
};

namespace {

std::array<qGigECamera, kMaxCameras>& cameras()
{
    static std::array<qGigECamera, kMaxCameras> table;
    return table;
}

qGigECamera* validCamera(qGigEHandle handle)
{
    auto& table = cameras();
    if (handle < table.data() || handle >= table.data() + table.size()) return nullptr;
    return handle->capture != nullptr ? handle : nullptr;
}

std::uint16_t etherTypeOf(const std::uint8_t* frame)
{
    return static_cast<std::uint16_t>(frame[12] << 8 | frame[13]);
}

std::int64_t wallClockUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The stored packets go, and with them those still waiting in the kernel's buffer: the
// bound is set first, so that what the capture thread stores meanwhile is emptied too.
void dropStoredPackets(qGigECamera& camera)
{
    camera.dropBeforeUs.store(wallClockUs(), std::memory_order_release);
    camera.readCell.store(camera.writeCell.load(std::memory_order_acquire), std::memory_order_release);
}

// The capture's stamp of a frame: the wall-clock time (microseconds) the kernel took it in.
std::int64_t stampUs(const pcap_pkthdr& header)
{
    return std::int64_t{header.ts.tv_sec} * 1'000'000 + header.ts.tv_usec;
}

bool arrivedBeforeDrop(const qGigECamera& camera, const pcap_pkthdr& header)
{
    const std::int64_t arrived = stampUs(header);
    const std::int64_t bound = camera.dropBeforeUs.load(std::memory_order_acquire);
    return arrived <= bound && bound - arrived < kLongestBufferedUs;
}

bool fromElsewhere(const qGigECamera& camera, const std::uint8_t* frame)
{
    return camera.addressKnown.load(std::memory_order_acquire) &&
           !std::equal(camera.cameraAddress.begin(), camera.cameraAddress.end(), frame + 6);
}

std::string addressText(const std::uint8_t* address)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    return text;
}

// One line for each raw read, never one for each packet, and only while no data packet came
// from the camera.
void noteDataFromElsewhere(qGigECamera& camera, const std::uint8_t* frame)
{
    if (!camera.storing.load(std::memory_order_acquire) || camera.cameraDataCame.load(std::memory_order_relaxed) ||
        camera.foreignDataLogged.exchange(true, std::memory_order_relaxed))
        return;
    try {
        platform::writeLog("qGigE: data packets from " + addressText(frame + 6) +
                           " are dropped: the camera answered from " + addressText(camera.cameraAddress.data()) +
                           ", and no data packet came from there");
    } catch (...) {
        // The capture thread goes on without its line.
    }
}

// A time on the wall clock (microseconds), such as the kernel's stamp of a frame, on the
// platform's tick count: the capture thread, and the reader after it, may take a frame long
// after it came, and many that came apart at once.
std::uint32_t tickAt(std::int64_t wallUs)
{
    const std::int64_t ageMs = std::max<std::int64_t>(0, (wallClockUs() - wallUs) / 1000);
    return platform::tickCount() - static_cast<std::uint32_t>(std::min<std::int64_t>(ageMs, kLongestBufferedUs / 1000));
}

void storeDataPacket(qGigECamera& camera, const std::uint8_t* frame, const pcap_pkthdr& header)
{
    const std::size_t write = camera.writeCell.load(std::memory_order_relaxed);
    const std::size_t next = (write + 1) % kRingCells;
    if (next == camera.readCell.load(std::memory_order_acquire)) {
        camera.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    PacketCell& cell = camera.ring[write];
    const std::uint8_t* number = frame + g::kHeaderLength;
    cell.number = std::uint32_t{number[0]} << 24 | std::uint32_t{number[1]} << 16 | std::uint32_t{number[2]} << 8 | number[3];
    cell.arrivedUs = stampUs(header);
    std::memcpy(cell.payload.get(), frame + g::kHeaderLength + 4, g::kPacketData);
    camera.writeCell.store(next, std::memory_order_release);
}

// The answer goes to the request it answers (as of when it reached this machine); the first
// that comes after its request's wait ran out is told in the log.
void storeReply(qGigECamera& camera, const std::uint8_t* frame, std::size_t captured, const pcap_pkthdr& header)
{
    // The reply may be longer than a slot holds, or captured shorter than it was sent:
    // what is kept is what arrived, at most a slot's worth.
    const std::size_t length = std::min<std::size_t>(captured - g::kHeaderLength, g::kMaxReply);
    const std::optional<qgige::Answers::LateAnswer> late =
        camera.answers.take(frame + g::kHeaderLength, length, frame + 6, tickAt(stampUs(header)));
    if (!late) return;
    try {
        platform::writeLog("qGigE: the camera answered a request " + std::to_string(late->latenessMs) +
                           " ms after it was sent; its answers are awaited up to " + std::to_string(late->waitMs) +
                           " ms until it answers promptly again");
    } catch (...) {
        // The capture thread goes on without its line.
    }
}

void handleFrame(qGigECamera& camera, const pcap_pkthdr* header, const u_char* frame)
{
    const std::size_t captured = header->caplen;
    if (captured < std::size_t(g::kHeaderLength) + 1) return;
    const std::uint16_t etherType = etherTypeOf(frame);
    const bool data = etherType == g::kData || etherType == g::kDataAlternate;
    if (fromElsewhere(camera, frame)) {
        if (data) noteDataFromElsewhere(camera, frame);
        return;
    }
    if (data) {
        if (!camera.storing.load(std::memory_order_acquire)) return;
        camera.cameraDataCame.store(true, std::memory_order_relaxed);
        if (captured >= std::size_t(g::kDataFrameLength) && !arrivedBeforeDrop(camera, *header))
            storeDataPacket(camera, frame, *header);
    } else if (etherType == g::kRequest) {
        storeReply(camera, frame, captured, *header);
    }
}

// Called from libpcap's C code, through which nothing may be thrown: a frame whose handling
// fails is dropped.
void packetHandler(u_char* user, const pcap_pkthdr* header, const u_char* frame)
{
    try {
        handleFrame(*reinterpret_cast<qGigECamera*>(user), header, frame);
    } catch (...) {
        // The capture goes on without the frame.
    }
}

bool sendFrame(qGigECamera& camera, std::uint16_t etherType, const std::uint8_t* payload, std::size_t length)
{
    std::uint8_t frame[g::kFrameLength] = {};
    std::memcpy(frame, g::kCameraAddress, 6);
    std::memcpy(frame + 6, camera.adapterAddress.data(), 6);
    frame[12] = static_cast<std::uint8_t>(etherType >> 8);
    frame[13] = static_cast<std::uint8_t>(etherType);
    if (length > 0) std::memcpy(frame + g::kHeaderLength, payload, length);
    return pcap_sendpacket(camera.capture, frame, g::kFrameLength) == 0;
}

// The capture thread's loop: packets as they come, and after each batch the capture handle's
// count of what its kernel buffer dropped, read here so that it never races the reading of
// packets on the same handle. A batch takes in every frame that had reached this machine when
// it began, or waits the read time-out for one, so the thread tells at least that often how
// far it has taken frames in. Ends when it is stopped or the handle fails, and then tells so.
void capturePackets(qGigECamera& camera)
{
    struct Ending {
        qGigECamera& camera;
        ~Ending() { camera.captureEnded.store(true, std::memory_order_release); }
    } ending{camera};
    while (!camera.captureStopping.load(std::memory_order_acquire)) {
        const std::int64_t began = wallClockUs();
        const int handled = platform::pcap::dispatch(camera.capture, packetHandler, reinterpret_cast<u_char*>(&camera),
                                                     kReadTimeoutMs);
        if (handled < 0) return;
        camera.capturedUntilUs.store(began, std::memory_order_release);
        pcap_stat kernel{};
        if (handled > 0 && pcap_stats(camera.capture, &kernel) == 0)
            camera.kernelDropped.store(kernel.ps_drop, std::memory_order_relaxed);
    }
}

// Until when (on the wall clock) this machine has taken in every frame that reached it: the
// present, once the capture thread has ended and nothing more comes.
std::int64_t capturedUntil(const qGigECamera& camera)
{
    if (camera.captureEnded.load(std::memory_order_acquire)) return wallClockUs();
    return camera.capturedUntilUs.load(std::memory_order_acquire);
}

void closeCamera(qGigECamera& camera)
{
    if (camera.capture == nullptr) return;
    camera.captureStopping = true;
    pcap_breakloop(camera.capture);
    camera.captureThread.join();
    camera.captureStopping = false;
    pcap_close(camera.capture);
    camera.capture = nullptr;
    camera.lock.reset();
    camera.answers.reset();
    camera.captureEnded = false;
    camera.storing = false;
    camera.addressKnown = false;
    camera.ring.clear();
    camera.readCell = 0;
    camera.writeCell = 0;
    camera.dropped = 0;
    camera.kernelDropped = 0;
    camera.dropBeforeUs = 0;
    camera.cameraDataCame = false;
    camera.foreignDataLogged = false;
    std::memset(camera.typeString, 0, sizeof camera.typeString);
}

// Sends one frame; with `waitReply`, waits for the reply to a request of ether type 0x8886
// (100 ms, or longer for a camera that has answered late), copies it over `data` and gives the
// address it came from. A request goes out at once; an abort ends its wait for the reply.
bool request(qGigECamera& camera, bool waitReply, std::uint16_t etherType, std::uint8_t* data, std::int32_t length,
             std::array<std::uint8_t, 6>* answeredFrom = nullptr)
{
    if (!camera.lock) return false;
    std::lock_guard<std::mutex> lock(*camera.lock);
    const std::size_t size = static_cast<std::size_t>(length);
    if (!waitReply) {
        sendFrame(camera, etherType, data, size);
        return true;
    }
    const std::uint32_t abortsBefore = camera.aborts.load();
    const std::optional<std::size_t> slot = camera.answers.claim(etherType, data, length, platform::tickCount());
    if (!slot) return false;
    sendFrame(camera, etherType, data, size);
    using Progress = qgige::Answers::Progress;
    for (;;) {
        const std::int64_t captured = capturedUntil(camera);
        const Progress progress = camera.answers.poll(*slot, platform::tickCount(), wallClockUs(), captured);
        if (progress == Progress::Answered || progress == Progress::Over || camera.aborts.load() != abortsBefore)
            break;
        if (progress == Progress::Resend)
            sendFrame(camera, etherType, data, size);
        else
            platform::sleepMs(1);
    }
    return camera.answers.finish(*slot, data, answeredFrom);
}

bool isGigabit(const std::string& adapter)
{
    platform::pcap::Adapter* opened = platform::pcap::packetOpenAdapter(adapter.c_str());
    if (opened == nullptr) return false;
    alignas(platform::pcap::AdapterRequest) std::uint8_t storage[sizeof(platform::pcap::AdapterRequest) + 8] = {};
    auto* request = reinterpret_cast<platform::pcap::AdapterRequest*>(storage);
    request->oid = platform::pcap::kOidGenLinkSpeed;
    request->length = 8;
    std::uint64_t speed = 0;
    if (platform::pcap::packetRequest(opened, false, request))
        std::memcpy(&speed, request->data, std::min<std::size_t>(request->length, sizeof speed));
    platform::pcap::packetCloseAdapter(opened);
    return speed >= kGigabitUnits;
}

bool probeAdapter(const std::string& captureName, qGigECamera& camera)
{
    const std::string adapter = captureName.size() > kSourcePrefixLength ? captureName.substr(kSourcePrefixLength)
                                                                         : captureName;
    if (!isGigabit(adapter)) return false;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture = platform::pcap::open(captureName.c_str(), kSnapshotLength,
                                           PCAP_OPENFLAG_PROMISCUOUS | PCAP_OPENFLAG_NOCAPTURE_LOCAL, kReadTimeoutMs,
                                           nullptr, error, kKernelBufferBytes);
    if (capture == nullptr) return false;
    camera.capture = capture;
    platform::pcap::setBuff(capture, kKernelBufferBytes);
    platform::pcap::setMinToCopy(capture, kMinToCopyBytes);
    // The capture thread's dispatch polls a handle that does not block. Set so before the thread
    // starts, its mode never changes while a release breaks the loop from another thread:
    // libpcap gives a blocking handle a descriptor of its own for that break, and takes it away
    // again at each change.
    pcap_setnonblock(capture, 1, error);
    camera.ring.resize(kRingCells);
    camera.capturedUntilUs = wallClockUs();
    if (!camera.captureThread.start([&camera] { capturePackets(camera); })) {
        closeCamera(camera);
        return false;
    }
    platform::pcap::adapterHardwareAddress(adapter, camera.adapterAddress.data());

    std::uint8_t hello[6];
    std::reverse_copy(camera.adapterAddress.begin(), camera.adapterAddress.end(), hello);
    sendFrame(camera, g::kHello, hello, sizeof hello);
    camera.lock = std::make_unique<std::mutex>();
    std::uint8_t identify[g::kMaxReply] = {g::kIdentify};
    std::array<std::uint8_t, 6> answeredFrom{};
    if (!request(camera, true, g::kRequest, identify, 1, &answeredFrom)) {
        closeCamera(camera);
        return false;
    }
    camera.cameraAddress = answeredFrom;
    camera.addressKnown.store(true, std::memory_order_release);
    // Bytes 1 to 16 of the reply; the field keeps its terminating zero.
    std::memcpy(camera.typeString, identify + 1, g::kTypeStringLength);
    camera.typeString[g::kTypeStringLength] = '\0';
    return true;
}

}  // namespace

namespace qgige {

void releaseCam()
{
    for (qGigECamera& camera : cameras()) closeCamera(camera);
}

void enumCam(qGigEHandle* handles, int32_t* count)
{
    qGigEReleaseCam();
    std::int32_t found = 0;
    pcap_if_t* adapters = nullptr;
    char error[PCAP_ERRBUF_SIZE] = {};
    if (platform::pcap::findAllDevsEx(platform::pcap::kLocalSource, nullptr, &adapters, error) == 0) {
        const std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> freed(adapters, platform::pcap::freeAllDevs);
        for (pcap_if_t* adapter = adapters; adapter != nullptr && found < std::int32_t(kMaxCameras); adapter = adapter->next) {
            qGigECamera& camera = cameras()[found];
            if (!probeAdapter(adapter->name, camera)) continue;
            if (handles != nullptr) handles[found] = &camera;
            ++found;
        }
    }
    if (count != nullptr) *count = found;
}

const char* getCamTypeString(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    return camera != nullptr ? camera->typeString : "";
}

uint8_t sendUncheckedRequest(qGigEHandle handle, uint8_t waitReply, int32_t etherType, uint8_t* data,
                                  int32_t length)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr || length < 0 || length > g::kMaxPayload || (data == nullptr && (length > 0 || waitReply)))
        return 0;
    return request(*camera, waitReply != 0, static_cast<std::uint16_t>(etherType), data, length) ? 1 : 0;
}

uint8_t abortWait(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr) return 0;
    camera->aborts.fetch_add(1);
    return 1;
}

uint8_t sendRequest(qGigEHandle, uint32_t, uint32_t, uint32_t)
{
    return 0;
}

uint8_t beginRawDataRead(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr) return 0;
    camera->storing = false;
    dropStoredPackets(*camera);
    camera->cameraDataCame = false;
    camera->foreignDataLogged = false;
    camera->storing = true;
    return 1;
}

uint8_t getDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload, uint32_t* arrivedMs)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr || number == nullptr || payload == nullptr) return 0;
    const std::size_t read = camera->readCell.load(std::memory_order_relaxed);
    if (read == camera->writeCell.load(std::memory_order_acquire)) return 0;
    const PacketCell& cell = camera->ring[read];
    *number = cell.number;
    if (arrivedMs != nullptr) *arrivedMs = tickAt(cell.arrivedUs);
    std::memcpy(payload, cell.payload.get(), g::kPacketData);
    camera->readCell.store((read + 1) % kRingCells, std::memory_order_release);
    return 1;
}

uint8_t dropAllDataPackets(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr) return 0;
    dropStoredPackets(*camera);
    return 1;
}

uint8_t stopRawDataRead(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr) return 0;
    camera->storing = false;
    return 1;
}

uint8_t capturedUntil(qGigEHandle handle, int64_t* wallUs)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr || wallUs == nullptr) return 0;
    *wallUs = ::capturedUntil(*camera);
    return 1;
}

uint32_t droppedPacketCount(qGigEHandle handle)
{
    qGigECamera* camera = validCamera(handle);
    if (camera == nullptr) return 0;
    return camera->dropped.load() + camera->kernelDropped.load(std::memory_order_relaxed);
}

}  // namespace qgige

void qGigEReleaseCam()
{
    platform::guardedExport("qGigEReleaseCam", 0, [&] {
        qgige::releaseCam();
        return 0;
    });
}

void qGigEEnumCam(qGigEHandle* handles, int32_t* count)
{
    const bool enumerated = platform::guardedExport("qGigEEnumCam", false, [&] {
        qgige::enumCam(handles, count);
        return true;
    });
    // An enumeration that failed part of the way keeps nothing open and finds no camera.
    if (enumerated) return;
    qGigEReleaseCam();
    if (count != nullptr) *count = 0;
}

const char* qGigEGetCamTypeString(qGigEHandle handle)
{
    return platform::guardedExport("qGigEGetCamTypeString", static_cast<const char*>(""), [&] {
        return qgige::getCamTypeString(handle);
    });
}

uint8_t qGigESendUncheckedRequest(qGigEHandle handle, uint8_t waitReply, int32_t etherType, uint8_t* data, int32_t length)
{
    return platform::guardedExport("qGigESendUncheckedRequest", uint8_t(0), [&] {
        return qgige::sendUncheckedRequest(handle, waitReply, etherType, data, length);
    });
}

uint8_t qGigEAbortWait(qGigEHandle handle)
{
    return platform::guardedExport("qGigEAbortWait", uint8_t(0), [&] { return qgige::abortWait(handle); });
}

uint8_t qGigESendRequest(qGigEHandle unused0, uint32_t unused1, uint32_t unused2, uint32_t unused3)
{
    return platform::guardedExport("qGigESendRequest", uint8_t(0), [&] {
        return qgige::sendRequest(unused0, unused1, unused2, unused3);
    });
}

uint8_t qGigEBeginRawDataRead(qGigEHandle handle)
{
    return platform::guardedExport("qGigEBeginRawDataRead", uint8_t(0), [&] {
        return qgige::beginRawDataRead(handle);
    });
}

uint8_t qGigEGetDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload)
{
    return platform::guardedExport("qGigEGetDataPacket", uint8_t(0), [&] {
        return qgige::getDataPacket(handle, number, payload, nullptr);
    });
}

uint8_t qGigEGetTimedDataPacket(qGigEHandle handle, uint32_t* number, uint8_t* payload, uint32_t* arrivedMs)
{
    return platform::guardedExport("qGigEGetTimedDataPacket", uint8_t(0), [&] {
        return qgige::getDataPacket(handle, number, payload, arrivedMs);
    });
}

uint8_t qGigEDropAllDataPackets(qGigEHandle handle)
{
    return platform::guardedExport("qGigEDropAllDataPackets", uint8_t(0), [&] {
        return qgige::dropAllDataPackets(handle);
    });
}

uint8_t qGigEStopRawDataRead(qGigEHandle handle)
{
    return platform::guardedExport("qGigEStopRawDataRead", uint8_t(0), [&] { return qgige::stopRawDataRead(handle); });
}

uint8_t qGigECapturedUntil(qGigEHandle handle, int64_t* wallUs)
{
    return platform::guardedExport("qGigECapturedUntil", uint8_t(0), [&] { return qgige::capturedUntil(handle, wallUs); });
}

uint32_t qGigEDroppedPacketCount(qGigEHandle handle)
{
    return platform::guardedExport("qGigEDroppedPacketCount", uint32_t(0), [&] {
        return qgige::droppedPacketCount(handle);
    });
}
