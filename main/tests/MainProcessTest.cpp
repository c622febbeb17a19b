/*
 * Starts the Main executable as a child process and expects it to be still running two seconds
 * later.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

TEST(MainProcess, KeepsRunningItsEventLoopUntilEnded)
{
    QProcess mainProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    mainProcess.setProcessEnvironment(environment);
    mainProcess.setProcessChannelMode(QProcess::ForwardedChannels);

    mainProcess.start(QStringLiteral(MAIN_EXECUTABLE), QStringList());
    ASSERT_TRUE(mainProcess.waitForStarted(10000)) << "Main did not start";

    EXPECT_FALSE(mainProcess.waitForFinished(2000))
        << "Main left after " << mainProcess.exitCode() << " instead of running its event loop";
    EXPECT_EQ(mainProcess.state(), QProcess::Running);

    mainProcess.terminate();
    // terminate() only asks the process to quit, so one that stays ten seconds is killed.
    if (!mainProcess.waitForFinished(10000)) {
        mainProcess.kill();
        mainProcess.waitForFinished(5000);
    }
}
