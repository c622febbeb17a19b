#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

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
