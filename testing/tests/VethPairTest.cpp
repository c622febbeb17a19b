#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "VethPair.h"

using ovik::testing::VethPair;

namespace {

// The parent and the state of a running process from /proc/<pid>/stat; false when it is gone.
bool readStat(pid_t pid, pid_t& parent, char& state)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return false;
    // "<pid> (<command>) <state> <parent> ...": the command may hold spaces and parentheses.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return false;
    std::istringstream rest(text.substr(end + 1));
    return static_cast<bool>(rest >> state >> parent);
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    while (dirent* entry = processes ? readdir(processes) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        pid_t itsParent = 0;
        char state = 0;
        if (pid > 0 && readStat(pid, itsParent, state) && itsParent == parent)
            children.push_back(pid);
    }
    if (processes)
        closedir(processes);
    return children;
}

// Gone, or dead and waiting for whoever took it over to reap it.
bool ended(pid_t pid)
{
    pid_t parent = 0;
    char state = 0;
    return !readStat(pid, parent, state) || state == 'Z' || state == 'X';
}

// From the peer namespace: one broadcast frame of an ether type no protocol takes, out of
// the peer end.
bool sendUntakenFrame()
{
    constexpr std::uint16_t kLocalExperimental = 0x88B5;
    const int descriptor = socket(AF_PACKET, SOCK_RAW, 0);
    if (descriptor < 0)
        return false;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_ifindex = static_cast<int>(if_nametoindex(VethPair::kPeerName));
    address.sll_halen = 6;
    std::fill_n(address.sll_addr, 6, 0xFF);
    std::vector<unsigned char> frame(60, 0);
    std::fill_n(frame.begin(), 6, 0xFF);
    frame[12] = kLocalExperimental >> 8;
    frame[13] = kLocalExperimental & 0xFF;
    const bool sent = sendto(descriptor, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&address),
                             sizeof address) == static_cast<ssize_t>(frame.size());
    close(descriptor);
    return sent;
}

}  // namespace

// A frame that nothing on the local end takes is counted among the frames it dropped.
TEST(VethPair, CountsTheFramesTheLocalEndDrops)
{
    if (const std::string reason = ovik::testing::vethUnavailableReason(); !reason.empty())
        GTEST_SKIP() << "veth tests skipped: " << reason;
    VethPair pair;
    ASSERT_TRUE(pair.create()) << pair.error();
    const std::uint64_t before = pair.localDroppedFrames();
    const pid_t peer = pair.startPeerFunction([] { return sendUntakenFrame() ? 0 : 1; });
    ASSERT_EQ(pair.waitPeer(peer, 5000), 0) << "the peer sent no frame";
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return pair.localDroppedFrames() == before + 1; },
                                         "the count of the untaken frame"));
}

// A test process killed while its pair is up takes the namespace holder and its peers with it.
TEST(VethPair, HolderAndPeersEndWithAKilledTestProcess)
{
    if (const std::string reason = ovik::testing::vethUnavailableReason(); !reason.empty())
        GTEST_SKIP() << "veth tests skipped: " << reason;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(ready[0]);
        VethPair pair;
        if (!pair.create() || pair.startPeerFunction([] {
                for (;;)
                    pause();
                return 0;
            }) <= 0)
            _exit(1);
        if (write(ready[1], "y", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char answer = 0;
    const bool up = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    const std::vector<pid_t> started = up ? childrenOf(test) : std::vector<pid_t>{};
    kill(test, SIGKILL);
    ASSERT_EQ(waitpid(test, nullptr, 0), test);
    ASSERT_TRUE(up) << "the test process could not set up its pair";
    ASSERT_EQ(started.size(), 2u) << "the namespace holder and one peer";

    for (const pid_t pid : started) {
        EXPECT_TRUE(ovik::testing::waitUntil([pid] { return ended(pid); }, "the end of process " + std::to_string(pid)));
        if (!ended(pid))
            kill(pid, SIGKILL);
    }
}
