#pragma once

#include <string>

namespace ovik::testing {

// Name of the environment variable that moves all machine state (registry, ini roots,
// host settings and system folders) to one folder.
inline constexpr const char* kStateRootVariable = "OVIK_STATE_ROOT";

// Creates a fresh temporary state root, points OVIK_STATE_ROOT at it and removes it
// again when destroyed. Each test process holds one for its whole run.
class TestStateRoot {
public:
    TestStateRoot();
    ~TestStateRoot();
    TestStateRoot(const TestStateRoot&) = delete;
    TestStateRoot& operator=(const TestStateRoot&) = delete;

    const std::string& path() const { return rootPath; }

private:
    std::string rootPath;
};

}  // namespace ovik::testing
