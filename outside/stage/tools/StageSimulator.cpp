// A simulated stage controller for the application: makes the pseudo-terminal, points
// the stage's port setting ("Stagora/ComName" of the host settings under the state root)
// at it, prints the port's path on one line and serves until it is ended or the process
// that started it ends. scripts/run starts it when OVIK_SIMULATED_STAGE asks for it.

#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

#include <Base/AppConfig.h>
#include <outside/stage/SimulatedStageController.h>

namespace {

int quitPipe[2] = {-1, -1};

void onSignal(int)
{
    const char quit = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(quitPipe[1], &quit, 1);
}

// A port name another simulator left, the default, or none: the simulated stage may take it.
bool mayTakePort(const QString& current)
{
    return current.isEmpty() || current.compare(QLatin1String("COM1"), Qt::CaseInsensitive) == 0 ||
           current.startsWith(QLatin1String("/dev/pts/"));
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication application(argc, argv);
    outside::stage::SimulatedStageController controller;
    if (!controller.isOpen()) {
        std::fprintf(stderr, "StageSimulator: no pseudo-terminal\n");
        return 1;
    }
    const QString port = QString::fromStdString(controller.slavePath());
    QSettings* settings = YrBaseAppConfig()->appSettings();
    const QString current = settings->value(QStringLiteral("Stagora/ComName")).toString();
    if (mayTakePort(current)) {
        settings->setValue(QStringLiteral("Stagora/ComName"), port);
        settings->sync();
    } else {
        std::fprintf(stderr, "StageSimulator: the stage's port is %s; the simulated one is %s\n",
                     qUtf8Printable(current), qUtf8Printable(port));
    }
    std::printf("%s\n", qUtf8Printable(port));
    std::fflush(stdout);

    if (pipe(quitPipe) != 0)
        return 1;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QSocketNotifier quit(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    return application.exec();
}
