#include "TestStateRoot.h"

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace ovik::testing {

namespace {

constexpr const char* kSharedMemory = "/dev/shm";
constexpr const char* kProcessRootPrefix = "ovik-test-";
// The room a memory-backed state root must have: several of the largest files a test writes
// (a 20-megapixel snapshot is 60 MB), for tests that run side by side.
constexpr std::uint64_t kMemoryRoomBytes = std::uint64_t{1} << 30;

std::string makeTemporaryFolder(const std::filesystem::path& parent, const std::string& prefix)
{
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary state root under " + pattern);
    return buffer.data();
}

bool wantsMemory()
{
    const char* wanted = std::getenv(kStateInMemoryVariable);
    return wanted != nullptr && std::string(wanted) == "1";
}

// /dev/shm where it is a writable tmpfs with room to spare; empty otherwise.
std::filesystem::path memoryBackedFolder()
{
    struct statfs info {};
    if (statfs(kSharedMemory, &info) != 0 || info.f_type != TMPFS_MAGIC || access(kSharedMemory, W_OK) != 0)
        return {};
    if (static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_bsize) < kMemoryRoomBytes)
        return {};
    return kSharedMemory;
}

std::string makeProcessRoot()
{
    const std::filesystem::path memory = wantsMemory() ? memoryBackedFolder() : std::filesystem::path();
    if (!memory.empty()) {
        try {
            return makeTemporaryFolder(memory, kProcessRootPrefix);
        } catch (const std::runtime_error&) {
            // Refused there (full meanwhile): the system's temporary folder serves.
        }
    }
    return makeTemporaryFolder(std::filesystem::temp_directory_path(), kProcessRootPrefix);
}

class StateRootPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit StateRootPerTest(std::string processRoot) : processRoot(std::move(processRoot)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        testRoot = makeTemporaryFolder(processRoot, "test-");
        setenv(kStateRootVariable, testRoot.c_str(), 1);
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        setenv(kStateRootVariable, processRoot.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(testRoot, ignored);
    }

private:
    const std::string processRoot;
    std::string testRoot;
};

}  // namespace

TestStateRoot::TestStateRoot() : rootPath(makeProcessRoot())
{
    setenv(kStateRootVariable, rootPath.c_str(), 1);
}

TestStateRoot::~TestStateRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(rootPath, ignored);
}

void giveEachTestItsOwnStateRoot(const std::string& processRoot)
{
    // GoogleTest owns and deletes the listeners it is given.
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateRootPerTest(processRoot));
}

}  // namespace ovik::testing
