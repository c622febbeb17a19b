#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovik::testing {

// Why tests on a veth pair cannot run in this process ("" when they can): they need root
// (to make network namespaces) and the `ip` program of iproute2.
std::string vethUnavailableReason();

// Two network namespaces joined by a veth pair (MTU 9000 on both ends, no IP: IPv6 is
// switched off on both ends, so nothing but the test's own frames crosses the link).
//
// create() moves the calling thread, and so every thread and program it starts later,
// into a new namespace whose only Ethernet interface is the local end kLocalName. The peer
// end kPeerName lies in a second namespace, held by a child process, in which
// startPeerProgram and startPeerFunction run their peers. The holder and the peers are
// killed when the thread that started them ends, so a test process that dies, even by
// SIGKILL, takes them with it, and both namespaces vanish with the processes. Call create()
// and start the peers from the test's main thread, create() before the code under test
// starts threads.
//
// The pair also bounds the test's time: when the limit passes, it kills the peers and ends
// the process with a message on stderr (exit code 124).
class VethPair {
public:
    static constexpr const char* kLocalName = "ovik0";
    static constexpr const char* kPeerName = "ovik1";
    // Ten times and more what the longest wire test takes under the sanitizers on two cores
    // that other test programs and neighbours keep busy (about a minute): the limit ends a test
    // that hangs, never one that is slow.
    static constexpr int kTimeLimitSeconds = 600;

    explicit VethPair(int timeLimitSeconds = kTimeLimitSeconds);
    ~VethPair();
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    // False with error() when the namespaces or the link cannot be made.
    bool create();
    const std::string& error() const { return lastError; }

    // Starts a program (argv[0] a path) in the peer namespace; its pid, or -1.
    pid_t startPeerProgram(const std::vector<std::string>& argv);
    // Forks a child that runs `body` in the peer namespace and exits with its result.
    pid_t startPeerFunction(const std::function<int()>& body);
    // The peer's exit code once it has ended; -1 when it did not end within timeoutMs or
    // ended by a signal.
    int waitPeer(pid_t pid, int timeoutMs);
    // Ends a peer (SIGTERM, then SIGKILL after a second) and reaps it.
    void stopPeer(pid_t pid);

    // Frames the local end dropped as they arrived (its receive drops: a full input queue,
    // or no taker for the frame), as the calling thread's namespace counts them: call it from
    // the thread that made the pair or one started by it after. 0 when no count is found.
    std::uint64_t localDroppedFrames() const;

private:
    bool configurePeerEnd();
    void watchTime(int timeLimitSeconds);
    void addPeer(pid_t pid);
    void removePeer(pid_t pid);
    std::vector<pid_t> runningPeers();

    std::string lastError;
    std::atomic<pid_t> holder{-1};  // keeps the peer namespace alive
    int peerNamespace = -1;

    std::mutex watchMutex;  // guards peers and finished
    std::vector<pid_t> peers;
    std::condition_variable watchWake;
    bool finished = false;
    std::thread watchdog;
};

// Runs a program in the calling thread's namespace and waits for it; its exit code, or -1.
int runProgram(const std::vector<std::string>& argv);

}  // namespace ovik::testing
