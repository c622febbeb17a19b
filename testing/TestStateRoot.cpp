#include "TestStateRoot.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace ovik::testing {

TestStateRoot::TestStateRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ovik-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary state root under " + pattern);
    rootPath = buffer.data();
    setenv(kStateRootVariable, rootPath.c_str(), 1);
}

TestStateRoot::~TestStateRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(rootPath, ignored);
}

}  // namespace ovik::testing
