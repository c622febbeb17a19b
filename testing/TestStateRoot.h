#pragma once

#include <string>

namespace ovik::testing {

// Name of the environment variable that moves all machine state (registry, ini roots,
// host settings and system folders) to one folder.
inline constexpr const char* kStateRootVariable = "OVIK_STATE_ROOT";

// Name of the environment variable that asks for state roots in memory ("1"): the tests of
// a program that writes large files (snapshots of large sensors) neither wait for a disk
// nor wear it.
inline constexpr const char* kStateInMemoryVariable = "OVIK_TEST_STATE_IN_MEMORY";

// Creates a fresh temporary state root, points OVIK_STATE_ROOT at it and removes it
// again when destroyed. Each test process holds one for its whole run. It lies in the
// system's temporary folder, or in /dev/shm when OVIK_TEST_STATE_IN_MEMORY asks for memory
// and /dev/shm is a tmpfs with a gigabyte to spare.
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

// Gives every test a state of its own, so that a program's tests pass alike when CTest runs
// each in a process of its own and when the program runs them all in one process: while a
// test runs (fixture set-up and tear-down included), OVIK_STATE_ROOT names a fresh folder
// inside `processRoot`, removed when the test ends. Outside tests it names `processRoot`,
// so state a whole suite sets up lives as long as the process. Call after
// InitGoogleTest.
void giveEachTestItsOwnStateRoot(const std::string& processRoot);

}  // namespace ovik::testing
