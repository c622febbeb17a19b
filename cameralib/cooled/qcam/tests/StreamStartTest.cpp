// How a GigE reader's stream starts when its camera leaves settings unanswered: rounds of
// settings sent again at once, none after the capture stopped, starts refused without using up
// a single frame's, and the log naming the cause. On a port whose camera sends no packet and whose clock the test moves.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "GigEStream.h"

namespace qcam {
namespace {

constexpr std::size_t kRawSize = 4 * 4096;

class SilentPort final : public StreamPort {
public:
    // The rounds' answers in turn; every round after them is answered in full.
    std::deque<SettingsRound> rounds;
    std::uint32_t clock = 1000;
    int roundsSent = 0;
    int streamStarts = 0;
    std::vector<std::string> lines;

    std::uint32_t now() override { return clock; }
    bool takePacket(std::uint32_t*, std::uint8_t*, std::uint32_t*) override { return false; }
    void dropPackets() override {}
    void stopStream() override {}
    void startStream() override { ++streamStarts; }
    std::uint32_t firstPacketNumber() override { return 0; }
    SettingsRound sendEverySetting(bool) override
    {
        ++roundsSent;
        if (rounds.empty()) return {5, 0};
        const SettingsRound answer = rounds.front();
        rounds.pop_front();
        return answer;
    }
    void handOn() override {}
    void askAgain(const std::vector<std::uint32_t>&) override {}
    std::uint32_t machineLosses() override { return 0; }
    void log(const std::string& line) override { lines.push_back(line); }
    // A start's time: 620 ms.
    StreamWatch::Timing timing() override { return {100, 620, 1560, 520}; }
};

// The passes of a stream until it asks for no more at once, then the clock moved by `ms`.
GigEStream::Pass passFor(GigEStream& stream, SilentPort& port, std::uint32_t ms)
{
    GigEStream::Pass pass = GigEStream::Pass::Busy;
    for (int i = 0; i < 100 && pass == GigEStream::Pass::Busy; ++i) pass = stream.pass();
    port.clock += ms;
    return pass;
}

TEST(StreamStart, ARoundLeftUnansweredIsSentAgainAtOnce)
{
    SilentPort port;
    port.rounds = {{5, 1}, {5, 2}};
    std::vector<std::uint8_t> raw(kRawSize);
    GigEStream stream(port, GigEStream::Road::First, raw.data(), raw.size(), true, false);
    passFor(stream, port, 0);
    EXPECT_EQ(port.roundsSent, 3);
    EXPECT_EQ(port.streamStarts, 1);
    EXPECT_EQ(port.lines, (std::vector<std::string>{
                              "qCam: the camera left 1 of 5 requests unanswered; the settings are sent again"}));
}

// A round in which the capture stopped is the last: no round follows it, nor a stream start,
// nor a line about what it left unanswered.
TEST(StreamStart, ARoundTheCaptureStoppedInIsTheLast)
{
    SilentPort port;
    port.rounds = {{5, 2, true}};
    std::vector<std::uint8_t> raw(kRawSize);
    GigEStream stream(port, GigEStream::Road::First, raw.data(), raw.size(), true, false);
    passFor(stream, port, 0);
    EXPECT_EQ(port.roundsSent, 1);
    EXPECT_EQ(port.streamStarts, 0);
    EXPECT_EQ(port.lines, std::vector<std::string>{});
}

// Three rounds unanswered: the stream is not started, and a start's time later the rounds go
// again; the log says so once.
TEST(StreamStart, ACameraThatAnswersNoRoundIsTriedAgainAfterAStartsTime)
{
    SilentPort port;
    port.rounds = {{1, 1}, {1, 1}, {1, 1}};
    std::vector<std::uint8_t> raw(kRawSize);
    GigEStream stream(port, GigEStream::Road::First, raw.data(), raw.size(), true, false);
    passFor(stream, port, 619);
    EXPECT_EQ(port.roundsSent, 3);
    EXPECT_EQ(port.streamStarts, 0);
    passFor(stream, port, 2);
    EXPECT_EQ(port.roundsSent, 3) << "rounds sent again before a start's time passed";
    passFor(stream, port, 0);
    EXPECT_EQ(port.roundsSent, 4);
    EXPECT_EQ(port.streamStarts, 1);
    EXPECT_EQ(port.lines, (std::vector<std::string>{
                              "qCam: the camera left 1 of 1 requests unanswered; the settings are sent again"}));
}

// A camera that answers some requests of each round, as one whose wire loses some, is alive:
// the rounds go on at once until one comes back whole, however many it takes, and only three
// in a row that it answers nothing of make the start wait.
TEST(StreamStart, ACameraThatAnswersSomeOfEachRoundGetsRoundsUntilOneIsWhole)
{
    SilentPort port;
    port.rounds = {{1, 1}, {1, 1}, {3, 1}, {1, 1}, {1, 1}, {6, 1}, {2, 1}, {1, 1}, {1, 1}, {4, 1}};
    std::vector<std::uint8_t> raw(kRawSize);
    GigEStream stream(port, GigEStream::Road::Second, raw.data(), raw.size(), false, false);
    passFor(stream, port, 0);
    EXPECT_EQ(port.roundsSent, 11);
    EXPECT_EQ(port.streamStarts, 1);
}

// A single frame whose camera answers no round for ten starts' time is still waited for (its
// client bounds the wait); once the camera takes its settings, three stream starts that bring
// nothing end it.
TEST(StreamStart, StartsRefusedForSettingsUseUpNoSingleFrameStart)
{
    SilentPort port;
    for (int i = 0; i < 10 * GigEStream::kSettingRounds; ++i) port.rounds.push_back({1, 1});
    std::vector<std::uint8_t> raw(kRawSize);
    GigEStream stream(port, GigEStream::Road::First, raw.data(), raw.size(), false, false);
    GigEStream::Pass pass = GigEStream::Pass::Busy;
    for (int i = 0; i < 10; ++i) pass = passFor(stream, port, 621);
    EXPECT_EQ(port.streamStarts, 0);
    EXPECT_NE(pass, GigEStream::Pass::SingleFrameGivenUp);
    for (int i = 0; i < 3 && pass != GigEStream::Pass::SingleFrameGivenUp; ++i) pass = passFor(stream, port, 621);
    pass = passFor(stream, port, 0);
    EXPECT_EQ(pass, GigEStream::Pass::SingleFrameGivenUp);
    EXPECT_EQ(port.streamStarts, GigEStream::kSingleFrameRearms + 1);
    EXPECT_EQ(port.lines,
              (std::vector<std::string>{
                  "qCam: the camera left 1 of 1 requests unanswered; the settings are sent again",
                  "qCam: a single frame came in none of 3 stream starts, the last: no packet came within 620 ms of "
                  "the stream start; the capture ends without it"}));
}

}  // namespace
}  // namespace qcam
