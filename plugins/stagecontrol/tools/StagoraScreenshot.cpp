// Takes a picture of the host window with the stage panel docked, its port open to a
// simulated stage controller: StagoraScreenshot <output.png>. Run from bin/ like Main;
// works on the offscreen platform.

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <Base/AppConfig.h>
#include <Gui/Application.h>
#include <Gui/FeatureMenu.h>
#include <Gui/MainWindow.h>
#include <outside/stage/SimulatedStageController.h>

namespace {

int fail(const QString& text)
{
    QTextStream(stderr) << text << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Created before the application so that it is destroyed after it, and the port stays there as
    // long as the panel may use it.
    outside::stage::SimulatedStageController controller;
    controller.setPosition(1250);
    Gui::Application application(argc, argv);
    // Read after the application is built, since Qt takes out its own options: with "-platform
    // offscreen out.png" the output path is still argument 1.
    const QStringList arguments = Gui::Application::arguments();
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: StagoraScreenshot <output.png>"));
    // Has to be stored before the toggle below opens the panel, so that the port button finds the
    // simulated controller.
    YrBaseAppConfig()->appSettings()->setValue(QStringLiteral("Stagora/ComName"),
                                                QString::fromStdString(controller.slavePath()));
    Gui::MainWindow* window = application.mainWindow();
    window->resize(1280, 860);
    window->show();
    for (QAction* action : window->featureMenu()->actions()) {
        if (action->text() == QLatin1String("Toggle the  System Control window"))
            action->trigger();
    }
    QWidget* panel = window->findChild<QWidget*>(QStringLiteral("StagoraWidget"));
    if (!panel)
        return fail(QStringLiteral("no stage panel"));
    QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("ComToolButton")), Qt::LeftButton);
    auto* position = panel->findChild<QLineEdit*>(QStringLiteral("currentPosDisplay"));
    QElapsedTimer clock;
    clock.start();
    // The position arrives through the event loop, which qWait() keeps running. The loop gives up
    // after 10 s, so the text is tested again to tell success from time-out.
    while (position->text() != QLatin1String("1250") && clock.elapsed() < 10000)
        QTest::qWait(50);
    if (position->text() != QLatin1String("1250"))
        return fail(QStringLiteral("no position from the stage"));
    Gui::Application::processEvents();
    // The suffix of the path selects the image format; an unknown one makes save() return false.
    if (!window->grab().save(arguments.at(1)))
        return fail(QStringLiteral("cannot write %1").arg(arguments.at(1)));
    return 0;
}
