#include "TestStateRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace ovik::testing {

namespace {

std::string makeTemporaryFolder(const std::filesystem::path& parent, const std::string& prefix)
{
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary state root under " + pattern);
    return buffer.data();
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

TestStateRoot::TestStateRoot() : rootPath(makeTemporaryFolder(std::filesystem::temp_directory_path(), "ovik-test-"))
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
