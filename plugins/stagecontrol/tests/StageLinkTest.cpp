#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <Base/AppConfig.h>
#include <outside/stage/SimulatedStageController.h>

#include "ComCommunication.h"
#include "LogCapture.h"

using outside::stage::ReplyFault;
using outside::stage::SimulatedStageController;
using Stagora::AxisValues;
using Stagora::comCommunication;

namespace {

// What the link or the controller is waited for, at most: many times what it takes under the
// sanitizers on two loaded cores (the link polls the position every half second).
constexpr int kPatienceMs = 30000;

void setStageSetting(const QString& key, const QVariant& value)
{
    YrBaseAppConfig()->appSettings()->setValue(QStringLiteral("Stagora/") + key, value);
}

// A bare pseudo-terminal whose master the test reads: the exact bytes of every write.
class RawLine {
public:
    RawLine()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    ~RawLine()
    {
        ::close(master);
        ::close(slave);
    }
    // Everything that arrived within a short while.
    QByteArray drain()
    {
        QByteArray bytes;
        char buffer[256];
        pollfd ready{master, POLLIN, 0};
        while (poll(&ready, 1, 100) > 0) {
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            bytes.append(buffer, static_cast<int>(count));
        }
        return bytes;
    }
    std::string path;

private:
    int master = -1;
    int slave = -1;
};

// Waits until the controller has received `count` commands, or kPatienceMs passed; the caller
// judges the commands.
std::vector<std::string> commandsAfter(const SimulatedStageController& controller, size_t count)
{
    static_cast<void>(QTest::qWaitFor([&] { return controller.commands().size() >= count; }, kPatienceMs));
    return controller.commands();
}

// Whether the controller receives the command within kPatienceMs.
bool commandArrives(const SimulatedStageController& controller, const std::string& command)
{
    return QTest::qWaitFor(
        [&] {
            const std::vector<std::string> sent = controller.commands();
            return std::find(sent.begin(), sent.end(), command) != sent.end();
        },
        kPatienceMs);
}

class StageLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller.isOpen());
        setStageSetting("ComName", QString::fromStdString(controller.slavePath()));
        link = std::make_unique<comCommunication>();
    }
    SimulatedStageController controller;
    std::unique_ptr<comCommunication> link;
};

}  // namespace

TEST(StageLinkBytes, CommandsAreSingleWritesOfTheirExactBytes)
{
    RawLine line;
    setStageSetting("ComName", QString::fromStdString(line.path));
    setStageSetting("StartSpeed", 250);
    setStageSetting("RunningSpeed", 3000);
    setStageSetting("Acceleration", 40);
    setStageSetting("UnitStep", 25);
    comCommunication link;
    ASSERT_TRUE(link.openPort());
    EXPECT_EQ(line.drain(), QByteArray("?o000250\r?s003000\r?a000040\r"));
    const struct {
        const char* what;
        std::function<bool()> command;
        QByteArray bytes;
        bool result;
    } cases[] = {
        {"move 150", [&] { return link.moveRelative({150, 0, 0}, 1); }, "?i+000150\r?g\r", true},
        {"move -25", [&] { return link.moveRelative({-25, 0, 0}, 1); }, "?ir000025\r?g\r", true},
        {"move 0", [&] { return link.moveRelative({0, 0, 0}, 1); }, "?i+000000\r?g\r", true},
        {"three axes", [&] { return link.moveRelative({1, -2, 999999}, 7); }, "?i+000001\r?mr000002\r?p+999999\r?g\r", true},
        {"clockwise", [&] { return link.moveClockwise(); }, "?ir000025\r?g\r", true},
        {"anticlockwise", [&] { return link.moveAnticlockwise(); }, "?i+000025\r?g\r", true},
        {"reset axis 1", [&] { return link.resetAxes(1); }, "?z100\r", false},
        {"reset all", [&] { return link.resetAxes(7); }, "?z111\r", false},
        {"reset none", [&] { return link.resetAxes(0); }, "?z000\r", false},
        {"start speeds", [&] { return link.setStartSpeed({1, 2, 3}, 7); }, "?o000001\r?d000002\r?j000003\r", true},
        {"running speed 2", [&] { return link.setRunningSpeed({0, 77, 0}, 2); }, "?b000077\r", true},
        {"acceleration 3", [&] { return link.setAcceleration({0, 0, 5}, 4); }, "?h000005\r", true},
        {"stop", [&] { return link.stopMove(); }, "?t\r", true},
        {"a move beyond six digits", [&] { return link.moveRelative({1000000, 0, 0}, 1); }, "", false},
        {"a negative speed", [&] { return link.setRunningSpeed({-1, 0, 0}, 1); }, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command(), c.result) << c.what;
        EXPECT_EQ(line.drain(), c.bytes) << c.what;
    }
    EXPECT_FALSE(link.openPort()) << "already open";
    EXPECT_TRUE(line.drain().isEmpty());
    EXPECT_TRUE(link.closePort());
    EXPECT_FALSE(link.closePort());
    EXPECT_FALSE(link.stopMove());
    EXPECT_FALSE(link.moveRelative({5, 0, 0}, 1));
    EXPECT_TRUE(line.drain().isEmpty());
}

// The slave as `stty` sees it once the link has opened it: 9600 baud, 8N1, no flow control.
TEST_F(StageLink, TheLineRunsAt9600EightNoneOne)
{
    ASSERT_TRUE(link->openPort());
    QProcess stty;
    stty.start("stty", {"-F", QString::fromStdString(controller.slavePath()), "-a"});
    ASSERT_TRUE(stty.waitForFinished(kPatienceMs));
    const QString settings = QString::fromLatin1(stty.readAllStandardOutput());
    for (const char* expected : {"speed 9600 baud", " cs8", "-parenb", "-cstopb", "-crtscts", "-ixon"})
        EXPECT_TRUE(settings.contains(QLatin1String(expected))) << expected << " in " << settings.toStdString();
}

TEST_F(StageLink, ThePollReadsThePositionUntilClosed)
{
    controller.setPosition(-1250);
    QSignalSpy updates(link.get(), &comCommunication::updataPosition);
    ASSERT_TRUE(link->openPort());
    ASSERT_TRUE(updates.wait(kPatienceMs));
    EXPECT_EQ(link->currentPosition(), -1250);
    EXPECT_TRUE(link->closePort());
    controller.clearCommands();
    QTest::qWait(1200);
    EXPECT_TRUE(controller.commands().empty()) << "no request after closing";
}

// Faults injected into the replies: noise and split replies still give the position; of
// two replies that arrive together the newer counts; a malformed reply, one whose number is
// longer than its field, or none changes nothing and reports nothing (the long number is
// logged).
TEST_F(StageLink, InjectedReplyFaultsLeaveNoWrongPosition)
{
    QSignalSpy updates(link.get(), &comCommunication::updataPosition);
    const auto nextUpdate = [&] {
        updates.clear();
        return updates.wait(kPatienceMs);
    };
    ASSERT_TRUE(link->openPort());
    for (const ReplyFault fault : {ReplyFault::NoiseBefore, ReplyFault::Split}) {
        controller.setPosition(static_cast<int>(fault) * 111);
        controller.setReplyFault(fault);
        ASSERT_TRUE(nextUpdate());
        ASSERT_TRUE(nextUpdate());
        EXPECT_EQ(link->currentPosition(), static_cast<int>(fault) * 111);
    }
    controller.setReplyFault(ReplyFault::None);
    controller.setPosition(100);
    ASSERT_TRUE(nextUpdate());
    ASSERT_TRUE(nextUpdate());
    controller.setPosition(200);
    controller.injectReplyFaults({ReplyFault::TwoReplies});
    ASSERT_TRUE(nextUpdate());
    EXPECT_EQ(link->currentPosition(), 200) << "the newer of two replies";

    // A good reply already on its way when the fault is set may still report the old position;
    // no faulted one may report the new.
    std::vector<int> reported;
    QObject::connect(link.get(), &comCommunication::updataPosition, link.get(),
                     [&] { reported.push_back(link->currentPosition()); });
    const QString overlongLine = QStringLiteral("Stage reply ignored: its position is longer than eight characters.");
    for (const ReplyFault fault : {ReplyFault::Malformed, ReplyFault::Overlong, ReplyFault::NoReply}) {
        ASSERT_TRUE(nextUpdate());
        const ovik::testing::LogCapture log;
        controller.setReplyFault(fault);
        controller.setPosition(300);
        controller.clearCommands();
        reported.clear();
        // Judged after the link has polled four times into the fault, however long that takes.
        ASSERT_GE(commandsAfter(controller, 4).size(), 4u) << static_cast<int>(fault);
        if (fault == ReplyFault::Overlong)
            static_cast<void>(QTest::qWaitFor([&] { return log.captured().contains(overlongLine); }, kPatienceMs));
        EXPECT_EQ(std::count(reported.begin(), reported.end(), 300), 0) << static_cast<int>(fault);
        EXPECT_EQ(link->currentPosition(), 200) << static_cast<int>(fault);
        EXPECT_EQ(log.captured().contains(overlongLine), fault == ReplyFault::Overlong) << static_cast<int>(fault);
        controller.setReplyFault(ReplyFault::None);
        controller.setPosition(200);
    }
}

TEST_F(StageLink, MovesRunOnGoAndApplyingUnchangedSettingsSendsNoSpeed)
{
    ASSERT_TRUE(link->openPort());
    commandsAfter(controller, 3);
    controller.clearCommands();
    EXPECT_TRUE(link->moveRelative({300, 0, 0}, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.position() == 300; }, kPatienceMs))
        << "the stage at " << controller.position();
    controller.clearCommands();
    EXPECT_TRUE(link->applySettings());
    QTest::qWait(200);
    for (const std::string& command : controller.commands())
        EXPECT_EQ(command, "?r") << "only position requests";
    setStageSetting("RunningSpeed", 12);
    EXPECT_TRUE(link->applySettings());
    EXPECT_TRUE(commandArrives(controller, "?s000012")) << "a poll may come first, the speed must follow";
}

// The stage's travel ends where its eight-character reply ends: a position set beyond a
// limit, or a move across it, leaves the stage at the limit, and the link reads the limit.
TEST_F(StageLink, PositionsStayWithinWhatTheReplyCarries)
{
    const struct {
        int from;
        int move;
        int expected;
    } cases[] = {
        // Neighbours end at different limits, so a case ends only on a reading of its own.
        {-10000000, 0, -9999999},   {99999999, 0, 99999999},  {-9999900, -500, -9999999},
        {123456789, 0, 99999999},   {-9999999, 0, -9999999},  {99999900, 500, 99999999},
        {INT_MIN, 0, -9999999},     {100000000, 0, 99999999},
    };
    ASSERT_TRUE(link->openPort());
    for (const auto& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " by " + std::to_string(c.move));
        controller.setPosition(c.from);
        if (c.move != 0) {
            ASSERT_TRUE(link->moveRelative({c.move, 0, 0}, 1));
        }
        // The positions below tell what a wait that ran out left.
        static_cast<void>(QTest::qWaitFor(
            [&] { return !controller.isMoving() && link->currentPosition() == c.expected; }, kPatienceMs));
        EXPECT_EQ(controller.position(), c.expected);
        EXPECT_EQ(link->currentPosition(), c.expected) << "the position the link read";
    }
}
