/*
 * Links two network namespaces by a virtual Ethernet pair and runs peer processes at the far end.
 * create() moves the calling thread into a new namespace, forks a holder process with a second
 * one, and joins the two. Peers started later enter the second namespace through peerNamespace;
 * before create() has opened it, starting one returns -1. A watchdog thread ends the whole process
 * when the time limit passes, and watchMutex guards the peer list and the finished flag that it
 * reads.
 */
#include "VethPair.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ovik::testing {

namespace {

constexpr const char* kIpProgram = "/usr/sbin/ip";
constexpr int kMtu = 9000;

// Never returns: either execv() replaces the process or the child ends with 127. execv() does not
// search PATH, so argv[0] has to be a path. _exit() skips the exit handlers inherited from the
// test process.
[[noreturn]] void execute(const std::vector<std::string>& argv)
{
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    std::fprintf(stderr, "VethPair: cannot run %s\n", arguments[0]);
    _exit(127);
}

// The kernel resolves /proc/sys/net by the namespace of the thread that opens the file, so this
// must run in the namespace that holds the interface.
bool disableIpv6(const std::string& interfaceName)
{
    std::ofstream flag("/proc/sys/net/ipv6/conf/" + interfaceName + "/disable_ipv6");
    flag << "1\n";
    return static_cast<bool>(flag);
}

// The link set-up inside one namespace: no IPv6 (so no neighbour or listener messages),
// jumbo frames, up.
bool configure(const std::string& interfaceName)
{
    disableIpv6(interfaceName);  // fails harmlessly where IPv6 is not built in
    return runProgram({kIpProgram, "link", "set", "dev", interfaceName, "mtu", std::to_string(kMtu), "up"}) == 0;
}

// A child ended by a signal has no exit code and gives -1, which cannot be mistaken for a real
// code, as those lie between 0 and 255.
int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child just forked by `parent`: the child is killed when the thread that forked it
// ends, with the test process when that dies; a parent already gone ends it at once.
void endWithParent(pid_t parent)
{
    // The order matters: a parent that ended before prctl() sends no signal, but getppid() then no
    // longer returns its pid.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(1);
}

}  // namespace

std::string vethUnavailableReason()
{
    if (geteuid() != 0)
        return "needs root to make network namespaces (CI runs as root)";
    if (access(kIpProgram, X_OK) != 0)
        return std::string("needs ") + kIpProgram + " (Debian package iproute2)";
    return {};
}

// The child inherits the calling thread's namespace, so after create() the program acts on the
// near end of the link.
int runProgram(const std::vector<std::string>& argv)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
        execute(argv);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return exitCodeOf(status);
}

VethPair::VethPair(int timeLimitSeconds)
{
    // Started in the body, when every member that watchTime() reads is initialised. The time limit
    // counts from here, not from create().
    watchdog = std::thread([this, timeLimitSeconds] { watchTime(timeLimitSeconds); });
}

VethPair::~VethPair()
{
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the watchdog's
        // check and its sleep.
        std::lock_guard<std::mutex> lock(watchMutex);
        finished = true;
    }
    watchWake.notify_all();
    watchdog.join();
    // The watchdog is joined by now and cannot fire during the clean-up. The loop walks a copy,
    // because stopPeer() removes entries from the list.
    for (pid_t peer : runningPeers())
        stopPeer(peer);
    if (holder > 0) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
    if (peerNamespace >= 0)
        close(peerNamespace);
}

void VethPair::watchTime(int timeLimitSeconds)
{
    std::unique_lock<std::mutex> lock(watchMutex);
    if (watchWake.wait_for(lock, std::chrono::seconds(timeLimitSeconds), [this] { return finished; }))
        return;
    std::fprintf(stderr, "VethPair: the test ran longer than %d s; ending it\n", timeLimitSeconds);
    // The wait has taken the mutex again, so the list cannot change here. The _exit() below runs
    // no destructors, hence the kills by hand.
    for (pid_t peer : peers)
        kill(peer, SIGKILL);
    if (holder > 0)
        kill(holder, SIGKILL);
    _exit(124);
}

bool VethPair::create()
{
    if (const std::string reason = vethUnavailableReason(); !reason.empty()) {
        lastError = reason;
        return false;
    }
    // unshare() moves only the calling thread. Children it forks later start in the new namespace,
    // but threads that already run stay where they were.
    if (unshare(CLONE_NEWNET) != 0) {
        lastError = "cannot make a network namespace (unshare)";
        return false;
    }
    // The holder answers through this pipe after its own unshare(). Without that wait, its /proc
    // entry could still name the namespace inherited from this thread.
    int ready[2];
    if (pipe(ready) != 0) {
        lastError = "cannot make a pipe";
        return false;
    }
    const pid_t self = getpid();
    holder = fork();
    if (holder == 0) {
        endWithParent(self);
        close(ready[0]);
        const char answer = unshare(CLONE_NEWNET) == 0 ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    // With this copy of the write end closed, read() returns 0 if the holder dies unanswered,
    // instead of blocking forever.
    close(ready[1]);
    char answer = 'n';
    const bool holderReady = holder > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    if (!holderReady) {
        lastError = "cannot make the peer's network namespace";
        return false;
    }
    peerNamespace = ::open(("/proc/" + std::to_string(holder) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    if (peerNamespace < 0) {
        lastError = "cannot open the peer's network namespace";
        return false;
    }
    // ip runs in the near namespace, and "netns" with the holder's pid puts the peer end straight
    // into the other one.
    if (runProgram({kIpProgram, "link", "add", "name", kLocalName, "type", "veth", "peer", "name", kPeerName,
                    "netns", std::to_string(holder)}) != 0) {
        lastError = "cannot make the veth pair";
        return false;
    }
    if (!configure(kLocalName) || !configurePeerEnd()) {
        lastError = "cannot bring the veth pair up";
        return false;
    }
    return true;
}

// Configures the peer end from a child that has entered the peer namespace.
bool VethPair::configurePeerEnd()
{
    // Only the child switches namespace, so the calling thread stays at the near end.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (setns(peerNamespace, CLONE_NEWNET) != 0)
            _exit(1);
        _exit(configure(kPeerName) ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && exitCodeOf(status) == 0;
}

pid_t VethPair::startPeerProgram(const std::vector<std::string>& argv)
{
    if (peerNamespace < 0 || argv.empty())
        return -1;
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        endWithParent(self);
        // Ending with 126 here and 127 in execute() lets waitPeer() tell a failed namespace switch
        // from a program that could not be run.
        if (setns(peerNamespace, CLONE_NEWNET) != 0)
            _exit(126);
        execute(argv);
    }
    if (child > 0)
        addPeer(child);
    return child;
}

pid_t VethPair::startPeerFunction(const std::function<int()>& body)
{
    if (peerNamespace < 0)
        return -1;
    const pid_t self = getpid();
    const pid_t child = fork();
    if (child == 0) {
        endWithParent(self);
        if (setns(peerNamespace, CLONE_NEWNET) != 0)
            _exit(126);
        // The body works on a forked copy of memory, so the test sees none of its changes, only
        // the exit code. That keeps the low eight bits: a result of 256 reads as 0.
        _exit(body());
    }
    if (child > 0)
        addPeer(child);
    return child;
}

// Polls because waitpid() has no time-out, and checks at least once even when timeoutMs is 0.
// After a time-out the peer keeps running and stays listed.
int VethPair::waitPeer(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            removePeer(pid);
            return exitCodeOf(status);
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void VethPair::stopPeer(pid_t pid)
{
    // A failed start returns -1, and kill() would take that as every process it may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (waitPeer(pid, 1000) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    removePeer(pid);
}

void VethPair::addPeer(pid_t pid)
{
    std::lock_guard<std::mutex> lock(watchMutex);
    peers.push_back(pid);
}

void VethPair::removePeer(pid_t pid)
{
    std::lock_guard<std::mutex> lock(watchMutex);
    peers.erase(std::remove(peers.begin(), peers.end(), pid), peers.end());
}

std::uint64_t VethPair::localDroppedFrames() const
{
    // Lines of "<interface>: <received bytes> <packets> <errors> <dropped> ..."; the file
    // under /proc/thread-self shows the namespace of the reading thread.
    std::ifstream table("/proc/thread-self/net/dev");
    std::string line;
    while (std::getline(table, line)) {
        // Parts the name from its colon: "eth0: 900 3 0 2" reads as eth0, 900, 3, 0 and 2, so 2
        // frames were dropped. The table's heading lines fail at the first number and are passed
        // over.
        std::replace(line.begin(), line.end(), ':', ' ');
        std::istringstream fields(line);
        std::string interfaceName;
        std::uint64_t bytes = 0, packets = 0, errors = 0, dropped = 0;
        if (fields >> interfaceName >> bytes >> packets >> errors >> dropped && interfaceName == kLocalName)
            return dropped;
    }
    // Zero also results when the reading thread's namespace lacks the interface, so call this from
    // the thread that ran create().
    return 0;
}

std::vector<pid_t> VethPair::runningPeers()
{
    std::lock_guard<std::mutex> lock(watchMutex);
    return peers;
}

}  // namespace ovik::testing
