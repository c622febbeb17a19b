#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TestStateRoot.h"

// Widget tests run with real widgets on Qt's offscreen platform.
int main(int argc, char** argv)
{
    ovik::testing::TestStateRoot stateRoot;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ovik::testing::giveEachTestItsOwnStateRoot(stateRoot.path());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
