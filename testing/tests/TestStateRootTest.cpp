#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TestStateRoot.h"

using ovik::testing::TestStateRoot;

namespace {

// What a shell command wrote, without its last line break.
std::string output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// /dev/shm is a tmpfs with a gigabyte to spare, as coreutils see it.
bool memoryAtHand()
{
    if (output("stat -f -c %T /dev/shm 2>/dev/null") != "tmpfs") return false;
    const std::string room = output("df --output=avail -B1 /dev/shm 2>/dev/null | tail -n 1");
    return !room.empty() && std::stoull(room) >= (1ull << 30);
}

// Sets an environment variable (unsets it for nullptr) while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const char* before = std::getenv(name)) previous = before;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { previous.empty() ? unsetenv(name) : setenv(name, previous.c_str(), 1); }

private:
    const char* name;
    std::string previous;
};

struct Placement {
    const char* label;
    const char* inMemory;  // the variable's value; nullptr: unset
    bool memoryAsked;
};

void PrintTo(const Placement& placement, std::ostream* out)
{
    *out << placement.label;
}

class StateRootPlacement : public ::testing::TestWithParam<Placement> {};

// A program's state root lies in the system's temporary folder, or in /dev/shm when the
// program asks for memory and /dev/shm is a tmpfs with room.
TEST_P(StateRootPlacement, LiesInMemoryOnlyWhenAskedAndAtHand)
{
    const Placement& placement = GetParam();
    const std::filesystem::path temporary = std::filesystem::path(std::getenv("OVIK_STATE_ROOT")) / "temporary";
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    const ScopedVariable temporaryFolder("TMPDIR", temporary.c_str());
    const ScopedVariable memory(ovik::testing::kStateInMemoryVariable, placement.inMemory);
    const std::filesystem::path expected = placement.memoryAsked && memoryAtHand() ? "/dev/shm" : temporary;
    std::filesystem::path root;
    {
        const TestStateRoot stateRoot;
        root = stateRoot.path();
        EXPECT_EQ(root.parent_path(), expected);
        EXPECT_EQ(std::string(std::getenv("OVIK_STATE_ROOT")), root.string());
        EXPECT_TRUE(std::filesystem::is_directory(root));
    }
    EXPECT_FALSE(std::filesystem::exists(root)) << root << " outlived its state root";
}

INSTANTIATE_TEST_SUITE_P(Asks, StateRootPlacement,
                         ::testing::Values(Placement{"Unset", nullptr, false}, Placement{"Zero", "0", false},
                                           Placement{"One", "1", true}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return info.param.label; });

}  // namespace
