/*
 * Passes Ethernet frames between two sockets on two threads, one for each direction, and drops,
 * counts or repeats some of them as the current faults say. Each loop reads a frame, decides its
 * fate under the one mutex, then sends it with the mutex released, so that a slow send does not
 * block the other direction. The directions meet in two queues: passToHost keeps the camera's
 * recent data packets, passToCamera makes a burst of the last of them when a stream reset passes,
 * and passToHost sends that burst once it is due.
 */
#include "GigERelay.h"

#include <linux/if_packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <outside/cooled/AheadOfOrdinaryThreads.h>

namespace qcam::testing {

namespace {

constexpr std::uint16_t kRequest = 0x8886, kData = 0x8887, kDataAlternate = 0x888F, kResetStream = 0x888C;
constexpr std::size_t kLongestFrame = 65536;
constexpr std::size_t kRecentDataKept = 1024;
// Bounds how long passToCamera can sit on a quiet wire before it looks at `stopping` again.
constexpr int kPollMs = 10;

std::uint16_t etherType(const std::vector<std::uint8_t>& frame)
{
    // The type is in network byte order: bytes 0x88, 0x87 give 0x8887. A frame too short for a
    // header gives 0, which the loops treat as a control frame.
    return frame.size() < 14 ? 0 : static_cast<std::uint16_t>(frame[12] << 8 | frame[13]);
}

bool isData(std::uint16_t type)
{
    return type == kData || type == kDataAlternate;
}

// A packet of an older frame of a scene that moves: its samples differ, what frames it (its
// number, and a frame's opening or closing pattern within 64 bytes of its ends) does not.
void showOlderPicture(std::vector<std::uint8_t>& packet)
{
    constexpr std::size_t kFramed = 64, kPayloadAt = 14 + 4;
    if (packet.size() < kPayloadAt + 2 * kFramed) return;
    // In a frame of 4114 bytes this changes bytes 82 to 4049; one shorter than 146 bytes has no
    // middle to change and stays as it is.
    for (std::size_t i = kPayloadAt + kFramed; i < packet.size() - kFramed; ++i) packet[i] ^= 0x5A;
}

// The kernel stamps each frame sent to the socket as it is queued.
int stamped(int socket)
{
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    // Handing the socket back lets the constructor turn stamping on in its initializer list,
    // before the threads start.
    return socket;
}

// Receives a frame and the kernel's stamp of its sending (the present when it has none).
ssize_t receiveStamped(int socket, std::vector<std::uint8_t>& frame, std::chrono::system_clock::time_point& sent)
{
    iovec data{frame.data(), frame.size()};
    // Zeroed so that, when the receive fails and leaves it unfilled, the loop below finds no stamp
    // in it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = ::recvmsg(socket, &message, 0);
    sent = std::chrono::system_clock::now();
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_TIMESTAMP) continue;
        timeval stamp{};
        // Copied out because the control data need not be aligned for a timeval.
        std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
        sent = std::chrono::system_clock::time_point(std::chrono::seconds(stamp.tv_sec) +
                                                     std::chrono::microseconds(stamp.tv_usec));
    }
    return length;
}

}  // namespace

// The wire is slowed by the machine's load no more than the camera is: both ways run ahead of
// ordinary threads, as the camera's receiver and sender do. The kernel stamps what the camera
// sends, so the relay knows how long each frame waited in it.
GigERelay::GigERelay(int wireSocket, int cameraSocket)
    : wire(wireSocket), camera(stamped(cameraSocket)), toCamera([this] {
          // The threads are the last members declared, so the mutex, the faults and the counters
          // exist before either loop runs.
          const outside::cooled::AheadOfOrdinaryThreads ahead;
          passToCamera();
      }),
      toHost([this] {
          const outside::cooled::AheadOfOrdinaryThreads ahead;
          passToHost();
      })
{
}

GigERelay::~GigERelay()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Both loops wait in poll for a few milliseconds at most, so they soon see the flag. The
    // sockets are closed only after the joins, as a loop may still be using them.
    toCamera.join();
    toHost.join();
    ::close(wire);
    ::close(camera);
}

void GigERelay::setFaults(const Faults& set)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A burst already timed keeps its due time; one still waiting for the camera's first packet
    // will take the new delay.
    faults = set;
}

std::uint32_t GigERelay::lostToCamera() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lostCamera;
}

std::uint32_t GigERelay::lostToHost() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lostHost;
}

std::uint32_t GigERelay::dataLost() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lostData;
}

std::uint32_t GigERelay::controlFromHost() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return hostControl;
}

std::uint32_t GigERelay::staleDelivered() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return staleSent;
}

std::uint32_t GigERelay::requestsFromHost(std::uint8_t opcode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The array has 256 entries, so every opcode is a valid index.
    return hostRequests[opcode];
}

std::uint32_t GigERelay::answersToHost(std::uint8_t opcode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return cameraAnswers[opcode];
}

std::chrono::steady_clock::time_point GigERelay::lastResetFromHost() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return hostReset;
}

std::chrono::milliseconds GigERelay::takeLongestHold()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Reading also resets the maximum to zero. The cast rounds down: 1999 microseconds are told as
    // 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::exchange(longestHold, {}));
}

// Call with the mutex held: both threads draw from the one generator. A share of 0 draws nothing,
// so it does not advance the sequence.
bool GigERelay::lose(double share)
{
    return share > 0 && std::uniform_real_distribution<double>(0, 1)(losses) < share;
}

// What the host sends; the wire's socket also sees what is sent on it, which is not passed.
void GigERelay::passToCamera()
{
    Frame frame(kLongestFrame);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        pollfd wait{wire, POLLIN, 0};
        if (::poll(&wait, 1, kPollMs) <= 0) continue;
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length =
            ::recvfrom(wire, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
        Frame received(frame.begin(), frame.begin() + length);
        const std::uint16_t type = etherType(received);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted ahead of the fault checks, so a frame that is then lost or stopped by
            // `pulled` is included.
            if (!isData(type)) ++hostControl;
            if (type == kRequest && received.size() > 14) ++hostRequests[received[14]];
            if (type == kResetStream) hostReset = std::chrono::steady_clock::now();
            if (faults.pulled) continue;
            if (!isData(type) && lose(faults.controlToCameraLost)) {
                ++lostCamera;
                continue;
            }
            // Reached only by a reset that is passed on; one that was lost starts no burst.
            if (type == kResetStream && faults.stalePackets > 0 && !recentData.empty()) {
                // With 5 asked for and 3 kept, the burst has 3.
                const std::size_t count = std::min<std::size_t>(faults.stalePackets, recentData.size());
                stale.push_back({std::chrono::steady_clock::now() + faults.staleDelay,
                                 !faults.staleDelayFromFirstPacket,
                                 {recentData.end() - static_cast<std::ptrdiff_t>(count), recentData.end()}});
                for (Frame& packet : stale.back().packets) showOlderPicture(packet);
                // The next burst can then hold only packets sent after this reset, and a second
                // reset with no data in between makes none.
                recentData.clear();
            }
        }
        ::send(camera, received.data(), received.size(), 0);
    }
}

void GigERelay::deliverDueStale()
{
    std::vector<Frame> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the front burst is looked at, so bursts go out in the order of their resets, at
        // most one a call.
        if (stale.empty() || !stale.front().timed || std::chrono::steady_clock::now() < stale.front().due) return;
        // Taken out under the lock and sent after it, so that passToCamera need not wait for a
        // whole burst.
        due.swap(stale.front().packets);
        stale.pop_front();
        staleSent += static_cast<std::uint32_t>(due.size());
    }
    for (const Frame& packet : due) ::send(wire, packet.data(), packet.size(), 0);
}

// What the camera sends: its data packets, which are kept for a late delivery, and its
// answers.
void GigERelay::passToHost()
{
    Frame frame(kLongestFrame);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        deliverDueStale();
        pollfd wait{camera, POLLIN, 0};
        // The short wait lets a due burst go out about a millisecond late at most while the camera
        // is quiet.
        if (::poll(&wait, 1, 1) <= 0) continue;
        std::chrono::system_clock::time_point cameraSent;
        const ssize_t length = receiveStamped(camera, frame, cameraSent);
        if (length <= 0) continue;
        Frame sent(frame.begin(), frame.begin() + length);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (faults.pulled) continue;
            if (isData(etherType(sent))) {
                // A lost packet is neither kept for a later burst nor taken as the first one after
                // a reset.
                if (lose(faults.dataLost)) {
                    ++lostData;
                    continue;
                }
                // The exchange marks a burst timed and tells whether it was already: with a delay
                // of 5 ms, the first packet at t sets t + 5 ms, and later packets leave that
                // alone.
                for (StaleBurst& burst : stale)
                    if (!std::exchange(burst.timed, true)) burst.due = std::chrono::steady_clock::now() + faults.staleDelay;
                recentData.push_back(sent);
                // The 1025th packet pushes out the oldest, so a burst has at most 1024.
                if (recentData.size() > kRecentDataKept) recentData.pop_front();
            } else if (lose(faults.controlToHostLost)) {
                ++lostHost;
                continue;
            } else if (etherType(sent) == kRequest && sent.size() > 14) {
                ++cameraAnswers[sent[14]];
            }
        }
        ::send(wire, sent.data(), sent.size(), 0);
        // Noted after the send, so the time spent in it counts towards the hold.
        if (isData(etherType(sent))) noteHold(cameraSent);
    }
}

void GigERelay::noteHold(std::chrono::system_clock::time_point cameraSent)
{
    // The system clock is used because the kernel's stamps are wall-clock times. If that clock is
    // set back, the negative result leaves the maximum unchanged.
    const auto held = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - cameraSent);
    std::lock_guard<std::mutex> lock(mutex);
    longestHold = std::max(longestHold, held);
}

}  // namespace qcam::testing
