#include <yrgige/Link.h>

#include <algorithm>
#include <chrono>
#include <shared_mutex>
#include <thread>

#include <platform/Log.h>
#include <platform/pcap/Adapter.h>
#include <platform/pcap/Capture.h>

namespace yrgige {

namespace pc = platform::pcap;

namespace {

constexpr int kSnapshotLength = 65536;
// Replies and status frames are short; image packets fit the slots made for them.
constexpr size_t kSmallestSnapshot = 256;
// What the kernel adds to each frame's slot in the ring (header and alignment).
constexpr size_t kSlotOverhead = 96;
// The handle's own read time-out (receive() waits with its own time-outs).
constexpr int kPollMs = 20;
constexpr size_t kFirstBuffer = 2 * 1024 * 1024;

class PacketCaptureLink : public Link {
public:
    PacketCaptureLink(std::string adapter, pcap_t* handle, size_t bufferBytes)
        : adapterName(std::move(adapter)), handle(handle), bufferBytes(bufferBytes)
    {
    }

    ~PacketCaptureLink() override
    {
        if (handle != nullptr)
            pcap_close(handle);
    }

    bool send(const uint8_t* data, size_t length) override
    {
        std::shared_lock<std::shared_mutex> lock(handleMutex);
        return handle != nullptr && pcap_sendpacket(handle, data, static_cast<int>(length)) == 0;
    }

    bool receive(ReceivedFrame& frame, uint32_t timeoutMs) override
    {
        std::shared_lock<std::shared_mutex> lock(handleMutex);
        if (handle == nullptr)
            return false;
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int result = pc::nextEx(handle, &header, &data, static_cast<int>(timeoutMs));
        if (result == 1) {
            frame.data = data;
            frame.length = header->caplen;
            return true;
        }
        // An adapter in error answers at once; waiting out the time keeps callers from spinning.
        if (result < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return false;
    }

    // The kernel ring of a running handle cannot change: it is made anew with slots of the
    // frame size (the snapshot length) and room for the frames.
    bool reserve(size_t frames, size_t frameBytes) override
    {
        std::unique_lock<std::shared_mutex> lock(handleMutex);
        const size_t snapshot = std::max<size_t>(frameBytes, kSmallestSnapshot);
        const size_t bytes = frames * (snapshot + kSlotOverhead);
        if (bytes <= bufferBytes && snapshot == snapshotLength)
            return true;
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_t* fitted = pc::open(adapterName.c_str(), static_cast<int>(snapshot), PCAP_OPENFLAG_PROMISCUOUS, kPollMs,
                                  nullptr, error, static_cast<int>(bytes));
        if (fitted == nullptr) {
            platform::writeLog(std::string("GigE: cannot fit the buffer of ") + adapterName + ": " + error);
            return false;
        }
        pcap_close(handle);
        handle = fitted;
        bufferBytes = bytes;
        snapshotLength = snapshot;
        return true;
    }

private:
    const std::string adapterName;
    std::shared_mutex handleMutex;  // guards handle, bufferBytes and snapshotLength: exclusive only to replace them
    pcap_t* handle;
    size_t bufferBytes;
    size_t snapshotLength = kSnapshotLength;
};

class PacketCaptureNetwork : public Network {
public:
    bool listAdapters(std::vector<AdapterInfo>& adapters) override
    {
        adapters.clear();
        pcap_if_t* list = nullptr;
        char error[PCAP_ERRBUF_SIZE] = {};
        if (pc::findAllDevsEx(pc::kLocalSource, nullptr, &list, error) != 0) {
            platform::writeLog(std::string("GigE: cannot list the adapters: ") + error);
            return false;
        }
        for (const pcap_if_t* device = list; device != nullptr; device = device->next) {
            AdapterInfo info;
            info.name = device->name;
            info.description = device->description != nullptr ? device->description : "";
            info.hasMac = pc::adapterHardwareAddress(device->name, info.mac.data());
            adapters.push_back(info);
        }
        pc::freeAllDevs(list);
        return true;
    }

    std::unique_ptr<Link> open(const std::string& name) override
    {
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_t* handle = pc::open(name.c_str(), kSnapshotLength, PCAP_OPENFLAG_PROMISCUOUS, kPollMs, nullptr,
                                  error, static_cast<int>(kFirstBuffer));
        if (handle == nullptr) {
            platform::writeLog(std::string("GigE: cannot open ") + name + ": " + error);
            return nullptr;
        }
        return std::make_unique<PacketCaptureLink>(name, handle, kFirstBuffer);
    }
};

}  // namespace

std::shared_ptr<Network> packetCaptureNetwork()
{
    return std::make_shared<PacketCaptureNetwork>();
}

}  // namespace yrgige
