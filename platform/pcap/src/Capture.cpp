/*
 * Carries out WinPcap-style calls with libpcap, adding what libpcap on Linux lacks: filtered and
 * renamed adapter lists, reads with a firm time-out, and a send queue. A handle from open is an
 * ordinary pcap_t; the one thing kept beside it is its kernel buffer size, in a mutex-guarded
 * table that open fills and setBuff reads. The two read calls switch the handle to non-blocking
 * mode while they run and then put the former mode back. The send queue is a plain byte buffer of
 * packed records, filled by sendQueueQueue and walked by sendQueueTransmit.
 */
#include <platform/pcap/Capture.h>

#include <ifaddrs.h>
#include <poll.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <platform/Clock.h>

namespace platform::pcap {

namespace {

// libpcap's kernel buffer when none is asked for.
constexpr int kLibpcapDefaultBuffer = 2 * 1024 * 1024;

void setError(char* errbuf, const std::string& text)
{
    // A caller may pass no buffer. The text goes through "%s" so that a percent sign in it is not
    // read as a format, and a long text is cut to fit.
    if (errbuf != nullptr)
        std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s", text.c_str());
}

// Names of the interfaces that carry Ethernet frames (a 6-byte hardware address).
std::set<std::string> ethernetInterfaces()
{
    std::set<std::string> names;
    ifaddrs* all = nullptr;
    // On failure the set is empty, so findAllDevsEx then succeeds with an empty list.
    if (getifaddrs(&all) != 0)
        return names;
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> freed(all, freeifaddrs);
    for (const ifaddrs* entry = all; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // The address length alone would let loopback through, which also has 6 bytes; the
        // hardware type keeps it out.
        if (link->sll_hatype == ARPHRD_ETHER && link->sll_halen == 6)
            names.insert(entry->ifa_name);
    }
    return names;
}

char* copyText(const std::string& text)
{
    // Allocated with new[] because freeAllDevs releases these texts with delete[].
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The kernel buffer each open handle was started with (a running handle's cannot change).
struct BufferSizes {
    std::mutex mutex;  // guards bytes
    std::map<const pcap_t*, int> bytes;
};

BufferSizes& bufferSizes()
{
    static BufferSizes sizes;
    return sizes;
}

// The longest frame the interface carries: its MTU with the Ethernet header and a VLAN
// tag; 0 when the MTU cannot be read.
int largestFrame(const char* interfaceName)
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    ifreq request{};
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", interfaceName);
    const bool answered = ioctl(probe, SIOCGIFMTU, &request) == 0;
    ::close(probe);
    // 18 is the 14-byte Ethernet header plus the 4-byte VLAN tag: an MTU of 1500 gives 1518, one
    // of 9000 gives 9018.
    return answered ? request.ifr_mtu + 18 : 0;
}

}  // namespace

int findAllDevsEx(const char* source, pcap_rmtauth*, pcap_if_t** list, char* errbuf)
{
    if (list == nullptr)
        return -1;
    *list = nullptr;
    if (source == nullptr || std::strcmp(source, kLocalSource) != 0) {
        setError(errbuf, "only the local source rpcap:// is offered");
        return -1;
    }
    pcap_if_t* found = nullptr;
    char pcapError[PCAP_ERRBUF_SIZE] = {};
    if (pcap_findalldevs(&found, pcapError) != 0) {
        setError(errbuf, pcapError);
        return -1;
    }
    const std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> foundList(found, pcap_freealldevs);
    // Freed whole if a copy cannot be made; handed out once complete.
    std::unique_ptr<pcap_if_t, void (*)(pcap_if_t*)> copies(nullptr, freeAllDevs);
    const std::set<std::string> ethernet = ethernetInterfaces();
    pcap_if_t** tail = nullptr;
    for (const pcap_if_t* device = found; device != nullptr; device = device->next) {
        // Pseudo-devices have no Ethernet entry in the kernel's interface list, so the lookup by
        // name drops them.
        if ((device->flags & PCAP_IF_LOOPBACK) != 0 || ethernet.count(device->name) == 0)
            continue;
        // The node starts zeroed and joins the list before its texts are copied. If a copy throws,
        // `copies` frees the whole list, and the texts not yet set are null, which delete[]
        // accepts.
        auto* node = new pcap_if_t{};
        if (tail == nullptr)
            copies.reset(node);
        else
            *tail = node;
        // Points at the last node's next field, so the following node is appended and libpcap's
        // order is kept.
        tail = &node->next;
        node->flags = device->flags;
        node->name = copyText(std::string(kLocalSource) + device->name);
        node->description = copyText(device->description != nullptr ? device->description : device->name);
    }
    *list = copies.release();
    return 0;
}

void freeAllDevs(pcap_if_t* list)
{
    while (list != nullptr) {
        // Read before the node is deleted, since the link lives inside it.
        pcap_if_t* next = list->next;
        delete[] list->name;
        delete[] list->description;
        delete list;
        list = next;
    }
}

const char* adapterName(const char* captureName)
{
    const size_t prefixLength = std::strlen(kLocalSource);
    // Null comes back as null, and the bare prefix gives an empty string; open refuses both.
    if (captureName != nullptr && std::strncmp(captureName, kLocalSource, prefixLength) == 0)
        return captureName + prefixLength;
    return captureName;
}

pcap_t* open(const char* source, int snaplen, int flags, int readTimeoutMs, pcap_rmtauth*,
             char* errbuf, int bufferBytes)
{
    const char* name = adapterName(source);
    if (name == nullptr || *name == '\0') {
        setError(errbuf, "no adapter named");
        return nullptr;
    }
    char pcapError[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create(name, pcapError);
    if (handle == nullptr) {
        setError(errbuf, pcapError);
        return nullptr;
    }
    // libpcap gives every packet a slot of the snapshot length in its kernel ring (64 KB on
    // an interface with receive offloads), so a buffer of bufferBytes would hold a few dozen
    // packets. Slots of the longest frame let it hold as many as its bytes allow.
    const int frameBytes = largestFrame(name);
    // With an MTU of 1500, a snaplen of 65536 becomes 1518 while one of 96 stays 96. These
    // settings must come before pcap_activate, which refuses later changes.
    pcap_set_snaplen(handle, frameBytes > 0 ? std::min(snaplen, frameBytes) : snaplen);
    pcap_set_promisc(handle, (flags & PCAP_OPENFLAG_PROMISCUOUS) != 0 ? 1 : 0);
    pcap_set_timeout(handle, readTimeoutMs);
    pcap_set_immediate_mode(handle, 1);
    if (bufferBytes > 0)
        pcap_set_buffer_size(handle, bufferBytes);
    // Positive results of pcap_activate are warnings and leave the handle usable. The direction
    // can be set only on an activated handle, hence the order of the two tests.
    if (pcap_activate(handle) < 0 ||
        ((flags & PCAP_OPENFLAG_NOCAPTURE_LOCAL) != 0 && pcap_setdirection(handle, PCAP_D_IN) != 0)) {
        // The error text is stored in the handle, so it is copied out before the close.
        setError(errbuf, std::string(name) + ": " + pcap_geterr(handle));
        pcap_close(handle);
        return nullptr;
    }
    try {
        BufferSizes& sizes = bufferSizes();
        std::lock_guard<std::mutex> lock(sizes.mutex);
        // Assigning, rather than inserting, replaces an entry left by a closed handle that had the
        // same address.
        sizes.bytes[handle] = bufferBytes > 0 ? bufferBytes : kLibpcapDefaultBuffer;
    } catch (...) {
        // The caller has not received the handle yet, so it must be closed here before the
        // exception goes on.
        pcap_close(handle);
        throw;
    }
    return handle;
}

// Reads first and polls only when nothing is there, so a waiting packet is returned even with a
// time-out of 0.
int nextEx(pcap_t* handle, pcap_pkthdr** header, const u_char** data, int timeoutMs)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    const int wasNonBlocking = pcap_getnonblock(handle, error);
    if (wasNonBlocking < 0 || pcap_setnonblock(handle, 1, error) != 0)
        return PCAP_ERROR;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = 0;
    for (;;) {
        result = pcap_next_ex(handle, header, data);
        if (result != 0)
            break;
        // Poll can wake without a packet for this handle, so each round waits only for what is
        // left: with 100 ms and a wake after 40, the next wait is about 60. Less than one
        // millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{pcap_get_selectable_fd(handle), POLLIN, 0};
        // A signal is no error: the loop reads again and waits for the remaining time.
        if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            result = PCAP_ERROR;
            break;
        }
    }
    pcap_setnonblock(handle, wasNonBlocking, error);
    return result;
}

int dispatch(pcap_t* handle, pcap_handler callback, u_char* user, int timeoutMs)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    const int wasNonBlocking = pcap_getnonblock(handle, error);
    if (wasNonBlocking < 0 || pcap_setnonblock(handle, 1, error) != 0)
        return PCAP_ERROR;
    // A count of -1 hands over everything in the buffer. Only a result of 0 leads to the wait;
    // errors and pcap_breakloop are returned as they are.
    int result = pcap_dispatch(handle, -1, callback, user);
    if (result == 0) {
        pollfd readable{pcap_get_selectable_fd(handle), POLLIN, 0};
        // After a time-out or a signal the second pcap_dispatch still runs, and gives 0 when
        // nothing came. There is no loop, so a signal can end the wait early.
        if (poll(&readable, 1, timeoutMs) < 0 && errno != EINTR)
            result = PCAP_ERROR;
        else
            result = pcap_dispatch(handle, -1, callback, user);
    }
    pcap_setnonblock(handle, wasNonBlocking, error);
    return result;
}

int setBuff(pcap_t* handle, int bytes)
{
    BufferSizes& sizes = bufferSizes();
    std::lock_guard<std::mutex> lock(sizes.mutex);
    const auto found = sizes.bytes.find(handle);
    // A handle opened with the default 2097152 bytes accepts a request for 1000000 and refuses one
    // for 4194304. A handle that did not come from open has no entry and gets -1.
    return found != sizes.bytes.end() && found->second >= bytes ? 0 : -1;
}

int setMinToCopy(pcap_t*, int)
{
    return 0;
}

SendQueue* sendQueueAlloc(unsigned memsize)
{
    auto* queue = new SendQueue{};
    queue->maxlen = memsize;
    // A size of 0 still gets a byte of memory, but maxlen stays 0, so the queue refuses every
    // packet.
    queue->buffer = new char[memsize > 0 ? memsize : 1];
    return queue;
}

void sendQueueDestroy(SendQueue* queue)
{
    if (queue == nullptr)
        return;
    delete[] queue->buffer;
    delete queue;
}

int sendQueueQueue(SendQueue* queue, const pcap_pkthdr* header, const unsigned char* data)
{
    if (queue == nullptr || header == nullptr || (data == nullptr && header->caplen > 0))
        return -1;
    const size_t needed = sizeof(pcap_pkthdr) + header->caplen;
    // Testing len against maxlen first keeps the unsigned subtraction from wrapping. With a
    // 24-byte header, a 60-byte packet needs 84 bytes: a queue of 100 takes one and refuses the
    // second, as 16 are left.
    if (queue->len > queue->maxlen || needed > queue->maxlen - queue->len)
        return -1;
    std::memcpy(queue->buffer + queue->len, header, sizeof(pcap_pkthdr));
    if (header->caplen > 0)
        std::memcpy(queue->buffer + queue->len + sizeof(pcap_pkthdr), data, header->caplen);
    // Moved on only after both copies, so a refused packet leaves the queue unchanged.
    queue->len += static_cast<unsigned>(needed);
    return 0;
}

unsigned sendQueueTransmit(pcap_t* handle, SendQueue* queue, int sync)
{
    if (handle == nullptr || queue == nullptr)
        return 0;
    unsigned sent = 0;
    int64_t previousMicroseconds = -1;
    while (sent + sizeof(pcap_pkthdr) <= queue->len) {
        pcap_pkthdr header;
        // Copied out because records are packed without padding, so a header may start at an
        // unaligned address.
        std::memcpy(&header, queue->buffer + sent, sizeof header);
        // A record that claims more data than the queue holds ends the sending before anything
        // past its end is read.
        if (header.caplen > queue->len - sent - sizeof header)
            break;
        const int64_t stamp = int64_t(header.ts.tv_sec) * 1000000 + header.ts.tv_usec;
        // The first packet goes at once, as do those whose stamp is equal to or earlier than the
        // one before. Gaps are cut to whole milliseconds: 1500 microseconds wait 1 ms, 900 wait
        // none.
        if (sync != 0 && previousMicroseconds >= 0 && stamp > previousMicroseconds)
            sleepMs(static_cast<uint32_t>((stamp - previousMicroseconds) / 1000));
        previousMicroseconds = stamp;
        const auto* data = reinterpret_cast<const u_char*>(queue->buffer + sent + sizeof header);
        if (pcap_sendpacket(handle, data, static_cast<int>(header.caplen)) != 0)
            break;
        // Counted only after a successful send, so the result is also the offset of the first
        // unsent record.
        sent += static_cast<unsigned>(sizeof header + header.caplen);
    }
    return sent;
}

}  // namespace platform::pcap
