/*
 * Puts a simulated GigE camera on the far end of a virtual Ethernet pair, so the code under test
 * talks to it over a real network interface. A separate process opens two packet sockets in the
 * peer's namespace and hands them back over a Unix socket: one carries the camera's traffic,
 * directly or through a relay, and the other injects frames and watches requests. A start must
 * have succeeded before frames are injected or awaited, since both use the injector socket it sets
 * up.
 */
#include "GigEPeer.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qcam::testing {

namespace {

// Sends a descriptor over a Unix socket (SCM_RIGHTS).
bool sendDescriptor(int channel, int descriptor)
{
    // A stream socket carries a descriptor only alongside ordinary data, so one dummy byte goes
    // with it.
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    return ::sendmsg(channel, &message, 0) == 1;
}

// Returns -1 on failure; otherwise the caller owns the new descriptor. Reading a single byte per
// call keeps two descriptors sent back to back in separate calls.
int receiveDescriptor(int channel)
{
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(channel, &message, 0) != 1) return -1;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return -1;
    int descriptor = -1;
    std::memcpy(&descriptor, CMSG_DATA(header), sizeof descriptor);
    return descriptor;
}

// In the peer namespace: a raw socket on the peer end of the pair.
int openPeerSocket()
{
    // A socket stays in the network namespace it was created in, so it still reaches the peer end
    // after being passed to another process.
    const int descriptor = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (descriptor < 0) return -1;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(if_nametoindex(ovik::testing::VethPair::kPeerName));
    // Index 0 means no such interface, and binding to it would listen on every interface.
    if (address.sll_ifindex == 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

// The camera stops before the relay goes away, because with a relay its socket is the other end of
// the relay's pair.
GigEPeer::~GigEPeer()
{
    if (simulated) simulated->stop();
    relayed.reset();
    if (injector >= 0) ::close(injector);
}

std::string GigEPeer::unavailableReason()
{
    return ovik::testing::vethUnavailableReason();
}

bool GigEPeer::start(std::uint32_t type, double speedUp)
{
    return startCamera(type, speedUp, false);
}

bool GigEPeer::startRelayed(std::uint32_t type, double speedUp)
{
    return startCamera(type, speedUp, true);
}

bool GigEPeer::startCamera(std::uint32_t type, double speedUp, bool relay)
{
    if (!pair.create()) {
        lastError = pair.error();
        return false;
    }
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) {
        lastError = "no socket pair";
        return false;
    }
    // The camera's socket, then the injector's.
    const pid_t peer = pair.startPeerFunction([&] {
        for (int i = 0; i < 2; ++i) {
            const int descriptor = openPeerSocket();
            if (descriptor < 0 || !sendDescriptor(channel[1], descriptor)) return 1;
        }
        return 0;
    });
    // Received in the order sent, so the first is the camera's. Without a peer process nothing
    // would ever arrive, so the reads are skipped.
    const int descriptor = peer > 0 ? receiveDescriptor(channel[0]) : -1;
    injector = peer > 0 ? receiveDescriptor(channel[0]) : -1;
    if (peer > 0) pair.waitPeer(peer, 5000);
    ::close(channel[0]);
    ::close(channel[1]);
    if (descriptor < 0 || injector < 0) {
        lastError = "no packet sockets on the peer end";
        return false;
    }
    int cameraSocket = descriptor;
    if (relay) {
        int ends[2];
        // SOCK_SEQPACKET keeps message boundaries, so one frame stays one message as on the packet
        // socket; a byte stream could merge them.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
            ::close(descriptor);
            lastError = "no socket pair for the relay";
            return false;
        }
        relayed = std::make_unique<GigERelay>(descriptor, ends[0]);
        cameraSocket = ends[1];
    }
    simulated = std::make_unique<outside::cooled::SimulatedGigECamera>(type);
    simulated->setSpeedUp(speedUp);
    simulated->start(cameraSocket);
    return true;
}

}  // namespace qcam::testing

namespace qcam::testing {

bool GigEPeer::inject(std::uint16_t etherType, const std::vector<std::uint8_t>& payload, std::size_t frameLength,
                      const std::array<std::uint8_t, 6>& source)
{
    // Large enough for the 14-byte header and whole payload even when frameLength is smaller; the
    // later resize cuts it. With 8 payload bytes, length 60 leaves 38 zeros of padding, while
    // length 20 keeps only 6 payload bytes.
    std::vector<std::uint8_t> frame(std::max<std::size_t>(frameLength, 14 + payload.size()), 0);
    std::fill_n(frame.begin(), 6, 0xFF);
    std::copy(source.begin(), source.end(), frame.begin() + 6);
    // The EtherType goes high byte first: 0x8886 becomes 0x88, 0x86.
    frame[12] = static_cast<std::uint8_t>(etherType >> 8);
    frame[13] = static_cast<std::uint8_t>(etherType);
    std::copy(payload.begin(), payload.end(), frame.begin() + 14);
    frame.resize(frameLength);
    return ::send(injector, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}

// Requests with other opcodes are consumed and dropped. The deadline covers them all: if one
// arrives 300 ms into a 1000 ms wait, the next wait gets about 700 ms. Empty means time ran out.
std::vector<std::uint8_t> GigEPeer::awaitRequest(std::uint8_t opcode, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        std::vector<std::uint8_t> payload = nextRequest(static_cast<int>(left.count()));
        if (!payload.empty() && payload[0] == opcode) return payload;
    }
}

std::vector<std::uint8_t> GigEPeer::nextRequest(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::uint8_t> frame(65536);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{injector, POLLIN, 0};
        // Waiting in slices of 10 ms lets the loop recheck the deadline on a quiet link.
        if (::poll(&wait, 1, 10) <= 0) continue;
        const ssize_t length = ::recv(injector, frame.data(), frame.size(), 0);
        // Fifteen bytes is the header plus one payload byte, so a returned request is never empty
        // and an empty result can only mean a timeout. This also drops a failed recv. The socket
        // sees frames sent from this end too, so those with the camera's source address are
        // skipped.
        if (length < 15 || std::equal(frame.begin() + 6, frame.begin() + 12, kCameraAddress.begin())) continue;
        if ((frame[12] << 8 | frame[13]) != 0x8886) continue;
        return std::vector<std::uint8_t>(frame.begin() + 14, frame.begin() + length);
    }
    return {};
}

}  // namespace qcam::testing
