#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>

#include "Gui/Application.h"
#include "Gui/MainWindow.h"

TEST(Application, EventLoopReturnsTheCodeItWasQuitWith)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "gui_tests";
    char* argv[] = {name, nullptr};
    Gui::Application app(argc, argv);
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());

    QTimer::singleShot(50, [] { QApplication::exit(42); });
    EXPECT_EQ(app.exec(), 42);
}
