/*
 * Runs the GoogleTest tests under a temporary state root.
 */
#include <gtest/gtest.h>

#include "TestStateRoot.h"

int main(int argc, char** argv)
{
    // Must outlive the tests: its destructor removes the folder.
    ovik::testing::TestStateRoot stateRoot;
    ::testing::InitGoogleTest(&argc, argv);
    ovik::testing::giveEachTestItsOwnStateRoot(stateRoot.path());
    return RUN_ALL_TESTS();
}
