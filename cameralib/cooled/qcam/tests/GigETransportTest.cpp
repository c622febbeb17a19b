// The raw-Ethernet transport qGigE through its exports, with frames written on the far end
// of a veth pair: replies of any length fill at most their slot, the data ring holds 1023
// packets, what the ring or the kernel's capture buffer drops is counted (on the capture
// thread), frames of another station count for nothing, and a drop of the data packets
// also drops those still waiting in the kernel's buffer.

#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pcap/pcap.h>

#include <gtest/gtest.h>

#include <platform/Clock.h>
#include <qGigE/qGigE.h>

#include "BoundedWait.h"
#include "GigEPeer.h"
#include "LabelName.h"
#include "PlatformLogCapture.h"

// The threads on which pcap_stats was called.
namespace {
std::mutex statisticsCallersLock;
std::set<std::thread::id> statisticsCallers;  // guarded by statisticsCallersLock
}  // namespace

extern "C" __attribute__((visibility("default"))) int pcap_stats(pcap_t* capture, pcap_stat* statistics)
{
    using Stats = int (*)(pcap_t*, pcap_stat*);
    static const auto real = reinterpret_cast<Stats>(::dlsym(RTLD_NEXT, "pcap_stats"));
    {
        std::lock_guard<std::mutex> lock(statisticsCallersLock);
        statisticsCallers.insert(std::this_thread::get_id());
    }
    return real(capture, statistics);
}

namespace qcam::testing {
namespace {

constexpr std::uint16_t kRequest = 0x8886;
constexpr std::uint16_t kData = 0x8887;
// The camera's wait for a request the library sends at once.
constexpr int kRequestWaitMs = ovik::testing::kBoundedWaitLimitMs;
constexpr std::size_t kSlotBytes = 67;
constexpr std::size_t kRingPackets = 1023;

class GigETransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = GigEPeer::unavailableReason(); !reason.empty())
            GTEST_SKIP() << "GigE wire tests skipped: " << reason;
        ASSERT_TRUE(peer.start(0x80500)) << peer.error();
        qGigEHandle handles[16] = {};
        std::int32_t count = 0;
        // The camera may answer the identify request late on a loaded machine: scan again.
        ASSERT_TRUE(ovik::testing::waitUntil(
            [&] {
                qGigEEnumCam(handles, &count);
                return count != 0;
            },
            "a scan finding the camera"));
        ASSERT_EQ(count, 1);
        handle = handles[0];
    }
    void TearDown() override { qGigEReleaseCam(); }

    GigEPeer peer;
    qGigEHandle handle = nullptr;
};

// The library's clock while a request waits for its reply: it stands still until run() (or
// for at most 10 s of real time), so that how late a loaded machine lets the test's answer
// out does not decide whether it counts. Once running, each sleep moves it by its time.
class HeldReplyClock {
public:
    HeldReplyClock()
    {
        previousClock = platform::setClockFunction([state = state] { return state->nowMs.load(); });
        previousSleep = platform::setSleepFunction([state = state](std::uint32_t ms) {
            if (!state->running && std::chrono::steady_clock::now() >= state->realDeadline) state->running = true;
            if (state->running) state->nowMs += ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~HeldReplyClock()
    {
        platform::setClockFunction(previousClock);
        platform::setSleepFunction(previousSleep);
    }
    HeldReplyClock(const HeldReplyClock&) = delete;
    HeldReplyClock& operator=(const HeldReplyClock&) = delete;

    void run() { state->running = true; }

private:
    struct State {
        std::atomic<std::uint64_t> nowMs{0};
        std::atomic<bool> running{false};
        const std::chrono::steady_clock::time_point realDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    platform::ClockFunction previousClock;
    platform::SleepFunction previousSleep;
};

struct ReplyCase {
    const char* label;
    std::uint8_t opcode;  // one per case, so that no reply of another case can match
    std::size_t frameLength;
    bool answered;
    std::size_t copied;  // reply bytes written over the caller's data, opcode first
};

TEST_F(GigETransport, RepliesFillAtMostTheirSlot)
{
    // The camera is silent; the test's reply is the only one on the wire.
    peer.camera().stop();
    const ReplyCase cases[] = {
        {"header only", 0x21, 14, false, 0},
        {"opcode only", 0x22, 15, true, 1},
        {"a request-sized frame", 0x23, 64, true, 50},
        {"a frame longer than the slot", 0x24, 1514, true, kSlotBytes},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> reply(c.frameLength > 14 ? c.frameLength - 14 : 0);
        for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(0x40 + i);
        if (!reply.empty()) reply[0] = c.opcode;
        // A reply that counts ends the wait at once; the wait for one that must not count
        // runs out only after it has been written.
        HeldReplyClock clock;
        std::thread answer([&] {
            if (!peer.awaitRequest(c.opcode, kRequestWaitMs).empty()) peer.inject(kRequest, reply, c.frameLength);
            if (!c.answered) clock.run();
        });
        // The caller's 67 bytes, and 8 bytes behind them that no reply may reach.
        std::vector<std::uint8_t> data(kSlotBytes + 8, 0xEE);
        data[0] = c.opcode;
        const bool answered = qGigESendUncheckedRequest(handle, 1, kRequest, data.data(), 1) != 0;
        answer.join();
        EXPECT_EQ(answered, c.answered) << (c.answered ? "no reply counted within 10 s" : "a header-only frame counted");
        for (std::size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(data[i], i < c.copied ? reply[i] : (i == 0 ? c.opcode : 0xEE)) << "byte " << i;
    }
}

// A data packet: the number, then 4096 bytes that name it.
std::vector<std::uint8_t> dataPacket(std::uint32_t number)
{
    std::vector<std::uint8_t> payload(4 + 4096, static_cast<std::uint8_t>(number));
    payload[0] = static_cast<std::uint8_t>(number >> 24);
    payload[1] = static_cast<std::uint8_t>(number >> 16);
    payload[2] = static_cast<std::uint8_t>(number >> 8);
    payload[3] = static_cast<std::uint8_t>(number);
    return payload;
}

// Writes the packets a few at a time, as a camera's bursts come, so that the kernel's
// capture buffer is not what drops them.
void injectPackets(GigEPeer& peer, std::uint32_t first, std::uint32_t count, std::size_t frameLength)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(peer.inject(kData, dataPacket(first + i), frameLength));
        if (i % 8 == 7) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The packets stored, taken out in order; waits until the ring holds `expected` or 10 s
// have passed.
std::vector<std::uint32_t> takePackets(qGigEHandle handle, std::size_t expected)
{
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint8_t> payload(4096);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (numbers.size() < expected && std::chrono::steady_clock::now() < deadline) {
        std::uint32_t number = 0;
        if (!qGigEGetDataPacket(handle, &number, payload.data())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        numbers.push_back(number);
        EXPECT_TRUE(std::all_of(payload.begin(), payload.end(), [&](std::uint8_t b) { return b == std::uint8_t(number); }))
            << "packet " << number;
    }
    return numbers;
}

TEST_F(GigETransport, FramesShorterThanADataPacketAreNotStored)
{
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    // 4113 bytes lack the last data byte; 4114 is a whole packet; longer ones keep 4096 bytes.
    injectPackets(peer, 1, 1, 4113);
    injectPackets(peer, 2, 1, 4114);
    injectPackets(peer, 3, 1, 5000);
    injectPackets(peer, 4, 1, 4000);
    injectPackets(peer, 5, 1, 4114);
    EXPECT_EQ(takePackets(handle, 3), (std::vector<std::uint32_t>{2, 3, 5}));
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 0u);
}

// Once the camera has answered its identify request, a station beside it on the wire counts
// for nothing: its data packets are not stored, and its reply does not answer a request.
TEST_F(GigETransport, AnotherStationsFramesCountForNothing)
{
    // The camera is silent; the test's frames are the only ones on the wire.
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    for (std::uint32_t number = 100; number < 108; ++number)
        ASSERT_TRUE(peer.inject(kData, dataPacket(number), 4114, GigEPeer::kOtherStation));
    injectPackets(peer, 1, 2, 4114);
    EXPECT_EQ(takePackets(handle, 2), (std::vector<std::uint32_t>{1, 2})) << "the first packets stored";

    constexpr std::uint8_t kOpcode = 0x31;
    HeldReplyClock clock;
    std::thread answer([&] {
        if (peer.awaitRequest(kOpcode, kRequestWaitMs).empty()) return;
        peer.inject(kRequest, {kOpcode, 0xAA}, 64, GigEPeer::kOtherStation);
        peer.inject(kRequest, {kOpcode, 0xBB}, 64);
    });
    std::vector<std::uint8_t> data(kSlotBytes, 0);
    data[0] = kOpcode;
    const bool answered = qGigESendUncheckedRequest(handle, 1, kRequest, data.data(), 1) != 0;
    answer.join();
    ASSERT_TRUE(answered) << "no reply counted within 10 s";
    EXPECT_EQ(data[1], 0xBB) << "the reply taken came from another station";
}

// A request that waits for a reply must give the reply somewhere to go: without a buffer it is
// refused and not sent; one that waits for none may go without data.
TEST_F(GigETransport, ARequestWithNowhereForItsReplyIsRefused)
{
    peer.camera().stop();
    std::uint8_t before[kSlotBytes] = {0x3E};
    ASSERT_TRUE(qGigESendUncheckedRequest(handle, 0, kRequest, before, 1));
    ASSERT_FALSE(peer.awaitRequest(0x3E, kRequestWaitMs).empty()) << "the frames the scan sent";
    EXPECT_FALSE(qGigESendUncheckedRequest(handle, 1, kRequest, nullptr, 0)) << "a wait with nowhere for the reply";
    EXPECT_TRUE(qGigESendUncheckedRequest(handle, 0, kRequest, nullptr, 0)) << "a frame that waits for nothing";
    EXPECT_EQ(peer.nextRequest(kRequestWaitMs), std::vector<std::uint8_t>(50, 0)) << "the frame without data";
    std::uint8_t marker[kSlotBytes] = {0x3F};
    EXPECT_TRUE(qGigESendUncheckedRequest(handle, 0, kRequest, marker, 1));
    EXPECT_EQ(peer.nextRequest(kRequestWaitMs).at(0), 0x3F) << "the refused request went out";
}

// A raw read that drops another station's data packets while none came from the camera says
// so in one line, however many it drops (a camera that sent its data from another address
// would show nothing else); once the camera's packets came, it says nothing more. Each raw
// read tells anew.
TEST_F(GigETransport, DataPacketsDroppedForTheirSourceAreLoggedOnceARead)
{
    const std::vector<std::string> told{
        "qGigE: data packets from 02:5e:0a:11:22:33 are dropped: the camera answered from 02:c0:01:ed:00:01, and no "
        "data packet came from there"};
    peer.camera().stop();
    ovik::testing::PlatformLogCapture log("qGigE: ");
    const auto otherStationSends = [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t number = first; number < first + count; ++number)
            ASSERT_TRUE(peer.inject(kData, dataPacket(number), 4114, GigEPeer::kOtherStation));
    };
    // The camera's packet after the other station's: the capture thread has handled theirs
    // once it is stored.
    const auto cameraSends = [&](std::uint32_t number) {
        injectPackets(peer, number, 1, 4114);
        EXPECT_EQ(takePackets(handle, 1), std::vector<std::uint32_t>{number});
    };
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    otherStationSends(100, 8);
    cameraSends(1);
    EXPECT_EQ(log.take(), told) << "eight packets from elsewhere";
    otherStationSends(200, 4);
    cameraSends(2);
    EXPECT_EQ(log.take(), std::vector<std::string>{}) << "after the camera's packets";
    ASSERT_TRUE(qGigEStopRawDataRead(handle));
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    otherStationSends(300, 1);
    cameraSends(3);
    EXPECT_EQ(log.take(), told) << "a raw read begun anew";
}

// The library's clock at the time the test sets; a waiting request's sleeps move it not, and
// are counted, so that the test knows the request has looked at the time set.
class SetClock {
public:
    SetClock()
    {
        previousClock = platform::setClockFunction([state = state] { return state->nowMs.load(); });
        previousSleep = platform::setSleepFunction([state = state](std::uint32_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++state->sleeps;
        });
    }
    ~SetClock()
    {
        platform::setClockFunction(previousClock);
        platform::setSleepFunction(previousSleep);
    }
    SetClock(const SetClock&) = delete;
    SetClock& operator=(const SetClock&) = delete;

    void set(std::uint64_t ms) { state->nowMs = ms; }
    std::uint64_t sleeps() const { return state->sleeps; }
    // Sets the time while a request waits, and returns once it has slept twice after it.
    void setWhileWaiting(std::uint64_t ms)
    {
        set(ms);
        const std::uint64_t sleeps = state->sleeps;
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return state->sleeps >= sleeps + 2; }, "a waiting request's sleeps"));
    }

private:
    struct State {
        std::atomic<std::uint64_t> nowMs{0};
        std::atomic<std::uint64_t> sleeps{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    platform::ClockFunction previousClock;
    platform::SleepFunction previousSleep;
};

// Requests to a silent camera, answered by the test on the library's clock as the test sets it.
class AnswersOnASetClock : public GigETransport {
protected:
    void SetUp() override
    {
        GigETransport::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        peer.camera().stop();
        clock = std::make_unique<SetClock>();
    }
    void TearDown() override
    {
        clock.reset();
        GigETransport::TearDown();
    }

    struct Outcome {
        bool answered = false;
        std::uint8_t tag = 0;  // the second byte of the data after the request
    };
    // A request on a thread of its own. One that still waits when the test ends, as when the
    // test fails, is aborted, so that the test never hangs.
    class Pending {
    public:
        Pending(qGigEHandle handle, std::future<Outcome> outcome) : handle(handle), outcome(std::move(outcome)) {}
        Pending(Pending&&) = default;
        Pending& operator=(Pending&&) = default;
        ~Pending()
        {
            if (outcome.valid()) end();
        }
        bool ready() const { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
        Outcome end()
        {
            while (!ready()) {
                qGigEAbortWait(handle);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return outcome.get();
        }

    private:
        qGigEHandle handle;
        std::future<Outcome> outcome;
    };
    // A request of the opcode, `tag` its second byte.
    Pending send(std::uint8_t opcode, std::uint8_t tag)
    {
        return Pending(handle, std::async(std::launch::async, [this, opcode, tag] {
                           std::vector<std::uint8_t> data(kSlotBytes, 0);
                           data[0] = opcode;
                           data[1] = tag;
                           const bool answered = qGigESendUncheckedRequest(handle, 1, kRequest, data.data(), 2) != 0;
                           return Outcome{answered, data[1]};
                       }));
    }
    // The tag of the next request of the opcode on the wire; 0 when none came within 10 s.
    std::uint8_t sent(std::uint8_t opcode)
    {
        const std::vector<std::uint8_t> payload = peer.awaitRequest(opcode, 10000);
        return payload.size() > 1 ? payload[1] : 0;
    }
    void answer(std::uint8_t opcode, std::uint8_t tag) { ASSERT_TRUE(peer.inject(kRequest, {opcode, tag}, 64)); }
    // A request of the opcode, sent while the clock stands at 0, whose wait of 100 ms runs out.
    void leaveUnanswered(std::uint8_t opcode)
    {
        Pending request = send(opcode, 1);
        ASSERT_EQ(sent(opcode), 1);
        clock->set(100);
        EXPECT_FALSE(outcomeOf(request).answered) << "answered within its wait";
    }
    // Sends a request of the opcode that the test answers before the clock moves.
    void answerPromptly(std::uint8_t opcode)
    {
        Pending request = send(opcode, 0x10);
        ASSERT_EQ(sent(opcode), 0x10);
        answer(opcode, 0x77);
        EXPECT_TRUE(outcomeOf(request).answered);
    }
    // The log's lines about late answers, once the first has come.
    std::vector<std::string> lateAnswerLines()
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(ovik::testing::waitUntil(
            [&] {
                for (std::string& line : log.take()) lines.push_back(std::move(line));
                return !lines.empty();
            },
            "the late answer logged"));
        return lines;
    }
    // The request's outcome once it returned; one that does not fails the test and is aborted.
    static Outcome outcomeOf(Pending& request)
    {
        EXPECT_TRUE(ovik::testing::waitUntil([&] { return request.ready(); }, "the request returning"));
        return request.end();
    }

    std::unique_ptr<SetClock> clock;
    ovik::testing::PlatformLogCapture log{"qGigE: "};
};

struct AnswerCase {
    const char* label;
    std::uint8_t tag;                   // of the request sent behind the owed one (tagged 1)
    std::vector<std::uint8_t> answers;  // the answers the test writes, in order
    bool sentAgain;                     // it goes out once more after the first answer
    std::optional<std::uint8_t> taken;  // the answer it takes; none: it fails
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.label;
}

class AnswersBehindAnOwedOne : public AnswersOnASetClock, public ::testing::WithParamInterface<AnswerCase> {};

// A camera answers its requests in order, and an answer repeats only the opcode. A request of
// the opcode sent while one (tagged 1) whose wait ran out is still owed its answer goes out at
// once, the library's clock standing still: a lost answer costs it no wait. The first answer
// that comes is the owed request's, or, if that one was lost, the new one's: a request of
// another payload is then sent once more and takes the answer after it, so that it takes no
// other request's answer and, when its own request was lost, fails; one of the same payload
// takes the first answer.
TEST_P(AnswersBehindAnOwedOne, TakeOnlyTheirOwnAnswers)
{
    constexpr std::uint8_t kOpcode = 0x41;
    const AnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(leaveUnanswered(kOpcode));
    Pending behind = send(kOpcode, c.tag);
    ASSERT_EQ(sent(kOpcode), c.tag) << "the request behind an owed one was not sent at once";
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        answer(kOpcode, c.answers[i]);
        if (i == 0 && c.sentAgain) {
            EXPECT_EQ(sent(kOpcode), c.tag) << "not sent again once an answer came";
        }
    }
    if (!c.taken) {
        EXPECT_FALSE(behind.ready()) << "it gave up before its wait ran out";
        clock->set(100 + 100);
    }
    const Outcome outcome = outcomeOf(behind);
    ASSERT_EQ(outcome.answered, c.taken.has_value());
    if (c.taken) {
        EXPECT_EQ(outcome.tag, *c.taken) << "it took another answer";
    }
    // A request sent again would be on the wire before the next one.
    Pending next = send(kOpcode, 0x50);
    EXPECT_EQ(sent(kOpcode), 0x50) << "the request behind the owed one went out once more";
    EXPECT_TRUE(qGigEAbortWait(handle));
    outcomeOf(next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswersBehindAnOwedOne,
    ::testing::Values(AnswerCase{"the owed answer, then its own", 2, {0xA1, 0xA2}, true, 0xA2},
                      AnswerCase{"its own request lost", 2, {0xA1}, true, std::nullopt},
                      AnswerCase{"the same payload", 1, {0xC1}, false, 0xC1}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return ovik::testing::labelName(info.param.label); });

// The camera's first answer after its request's wait ran out, with no other request of its
// opcode awaiting one, is told once in the log with how late it came, and its requests are
// waited for twice as long from then on.
TEST_F(AnswersOnASetClock, ALateAnswerIsToldOnceAndLengthensTheWait)
{
    ASSERT_NO_FATAL_FAILURE(leaveUnanswered(0x41));
    clock->set(160);
    answer(0x41, 0xA1);
    EXPECT_EQ(lateAnswerLines(), std::vector<std::string>{"qGigE: the camera answered a request 160 ms after it was "
                                                          "sent; its answers are awaited up to 320 ms until it "
                                                          "answers promptly again"});

    Pending waitedFor = send(0x42, 3);
    ASSERT_EQ(sent(0x42), 3);
    clock->setWhileWaiting(160 + 250);
    answer(0x42, 0xA3);
    EXPECT_TRUE(outcomeOf(waitedFor).answered) << "an answer 250 ms after its request did not count";
    EXPECT_EQ(log.take(), std::vector<std::string>{});
}

// A camera late by more than a wait, asked again while its first answer is owed: the answer
// that comes cannot tell which request it answers, but the camera took at least as long as
// since the second went, and its requests are waited for longer from then on.
TEST_F(AnswersOnASetClock, AnAnswerBehindOwedOnesLengthensTheWaitByTheLeastItTook)
{
    ASSERT_NO_FATAL_FAILURE(leaveUnanswered(0x48));
    Pending askedAgain = send(0x48, 1);
    ASSERT_EQ(sent(0x48), 1);
    clock->set(100 + 100);
    EXPECT_FALSE(outcomeOf(askedAgain).answered) << "answered within its wait";
    clock->set(350);
    answer(0x48, 0xD1);
    // Answered after it, so the capture has taken the late answer in once this returns.
    answerPromptly(0x4A);

    Pending waitedFor = send(0x49, 2);
    ASSERT_EQ(sent(0x49), 2);
    clock->setWhileWaiting(350 + 300);
    EXPECT_FALSE(waitedFor.ready()) << "a request gave up after 100 ms, though the camera took at least 250";
    answer(0x49, 0xD2);
    EXPECT_TRUE(outcomeOf(waitedFor).answered);
}

// A camera that answered late is waited for longer only until it has answered promptly eight
// times.
TEST_F(AnswersOnASetClock, TheWaitComesBackOnceTheCameraAnswersPromptly)
{
    ASSERT_NO_FATAL_FAILURE(leaveUnanswered(0x44));
    clock->set(250);
    answer(0x44, 0xC1);
    EXPECT_EQ(lateAnswerLines().size(), 1u);

    Pending waiting = send(0x45, 2);
    ASSERT_EQ(sent(0x45), 2);
    clock->setWhileWaiting(250 + 100);
    EXPECT_FALSE(waiting.ready()) << "a request gave up after 100 ms, though the camera answered in 250";
    answer(0x45, 0xC2);
    EXPECT_TRUE(outcomeOf(waiting).answered);

    for (int i = 0; i < 8; ++i) answerPromptly(0x46);
    Pending unanswered = send(0x47, 3);
    ASSERT_EQ(sent(0x47), 3);
    clock->set(350 + 100);
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return unanswered.ready(); }, "a wait of 100 ms running out"))
        << "the wait stayed long after eight prompt answers";
    clock->set(350 + 1000);
    EXPECT_FALSE(outcomeOf(unanswered).answered);
}

// An abort ends the wait of the request that waits for its answer; the answer that comes late
// is still that request's, so the next one of its opcode, sent at once, is sent again and
// takes the answer after it.
TEST_F(AnswersOnASetClock, AnAbortEndsTheWaitingRequest)
{
    Pending waiting = send(0x48, 1);
    ASSERT_EQ(sent(0x48), 1);
    EXPECT_TRUE(qGigEAbortWait(handle));
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return waiting.ready(); }, "the aborted request returning"));
    EXPECT_FALSE(outcomeOf(waiting).answered);

    Pending next = send(0x48, 3);
    ASSERT_EQ(sent(0x48), 3);
    answer(0x48, 0xD1);
    ASSERT_EQ(sent(0x48), 3) << "not sent again once the aborted request's answer came";
    answer(0x48, 0xD3);
    const Outcome outcome = outcomeOf(next);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.tag, 0xD3);
    EXPECT_FALSE(qGigEAbortWait(nullptr));
}

// A close forgets how late the camera answered: after a scan finds it again, its requests wait
// 100 ms again.
TEST_F(AnswersOnASetClock, ACloseForgetsHowLateTheCameraAnswered)
{
    ASSERT_NO_FATAL_FAILURE(leaveUnanswered(0x49));
    clock->set(400);
    answer(0x49, 0xE1);
    EXPECT_EQ(lateAnswerLines().size(), 1u) << "the late answer, waited for 800 ms from then on";
    qGigEReleaseCam();
    // The test answers the scan's identify request for the stopped camera.
    std::thread identify([&] {
        if (peer.nextRequest(kRequestWaitMs).empty()) return;
        std::vector<std::uint8_t> reply(17, 0);
        reply[0] = 0xFF;
        const std::string type = peer.camera().typeString();
        std::copy(type.begin(), type.end(), reply.begin() + 1);
        peer.inject(kRequest, reply, 64);
    });
    qGigEHandle handles[16] = {};
    std::int32_t count = 0;
    qGigEEnumCam(handles, &count);
    identify.join();
    ASSERT_EQ(count, 1) << "the scan did not find the camera";
    handle = handles[0];
    Pending unanswered = send(0x4A, 1);
    ASSERT_EQ(sent(0x4A), 1);
    clock->set(400 + 100);
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return unanswered.ready(); }, "a wait of 100 ms running out"))
        << "the wait after the close is still the one before it";
    EXPECT_FALSE(outcomeOf(unanswered).answered);
}

// The capture thread reads its capture handle's statistics itself, after the packets it has
// handled: never a caller's thread while the capture thread reads packets on the handle.
TEST_F(GigETransport, CaptureStatisticsAreReadOnTheCaptureThread)
{
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    injectPackets(peer, 1, 8, 4114);
    EXPECT_EQ(takePackets(handle, 8).size(), 8u);
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 0u);
    std::lock_guard<std::mutex> lock(statisticsCallersLock);
    EXPECT_EQ(statisticsCallers.count(std::this_thread::get_id()), 0u)
        << "pcap_stats ran on the caller's thread, beside the capture loop";
    EXPECT_FALSE(statisticsCallers.empty()) << "the statistics were never read";
}

// Returns once the library's capture thread has handled every frame written before: a reply
// written after them counts only then, as the wire and the capture keep their order. The
// library's clock stands still meanwhile, so a late reply still counts.
::testing::AssertionResult awaitCaptured(GigEPeer& peer, qGigEHandle handle, std::uint8_t opcode)
{
    HeldReplyClock clock;
    std::thread answer([&] {
        std::vector<std::uint8_t> reply(50, 0);
        reply[0] = opcode;
        if (!peer.awaitRequest(opcode, kRequestWaitMs).empty()) peer.inject(kRequest, reply, 64);
    });
    std::vector<std::uint8_t> data(kSlotBytes, 0);
    data[0] = opcode;
    const bool answered = qGigESendUncheckedRequest(handle, 1, kRequest, data.data(), 1) != 0;
    answer.join();
    if (answered) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the reply written after the packets did not count within 10 s";
}

// Writes the packets in bursts that the kernel's capture buffer holds whole, each taken into
// the ring before the next is written, however late the capture thread runs.
void injectCaptured(GigEPeer& peer, qGigEHandle handle, std::uint32_t first, std::uint32_t count)
{
    constexpr std::uint32_t kBurst = 256;
    std::uint8_t opcode = 0x30;
    for (std::uint32_t done = 0; done < count; done += kBurst) {
        injectPackets(peer, first + done, std::min(kBurst, count - done), 4114);
        ASSERT_TRUE(awaitCaptured(peer, handle, opcode++)) << "after packet " << first + done;
    }
}

TEST_F(GigETransport, TheRingHolds1023PacketsAndCountsWhatItDrops)
{
    // The camera is silent; the test's replies are the only ones on the wire.
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    std::uint32_t number = 0;
    std::vector<std::uint8_t> payload(4096);
    EXPECT_FALSE(qGigEGetDataPacket(handle, &number, payload.data())) << "an empty ring";

    // Nobody takes packets: the ring fills and drops the ones beyond 1023.
    injectCaptured(peer, handle, 0, kRingPackets);
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 0u);
    injectCaptured(peer, handle, kRingPackets, 40);
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 40u);
    std::vector<std::uint32_t> expected(kRingPackets);
    for (std::uint32_t i = 0; i < kRingPackets; ++i) expected[i] = i;
    EXPECT_EQ(takePackets(handle, kRingPackets), expected);
    EXPECT_FALSE(qGigEGetDataPacket(handle, &number, payload.data())) << "the 1024th cell is never filled";

    // Once emptied, it stores again; packets dropped before stay counted.
    injectPackets(peer, 5000, 3, 4114);
    EXPECT_EQ(takePackets(handle, 3), (std::vector<std::uint32_t>{5000, 5001, 5002}));
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 40u);
}

// The wall clock in microseconds, as the kernel stamps frames.
std::int64_t wallClockUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The kernel stamps each packet as it is written while this lives: a socket that asks for time
// stamps makes it stamp packets as they are queued, in the writer's own call.
class StampsAsQueued {
public:
    StampsAsQueued() : socket(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        const int on = 1;
        if (socket >= 0) ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    }
    ~StampsAsQueued()
    {
        if (socket >= 0) ::close(socket);
    }
    StampsAsQueued(const StampsAsQueued&) = delete;
    StampsAsQueued& operator=(const StampsAsQueued&) = delete;

private:
    int socket;
};

// The library's threads share one processor with a writer that runs before every ordinary
// thread: while it writes, the capture thread cannot take packets out of the kernel's buffer.
class HeldOffCapture : public GigETransport {
protected:
    void SetUp() override
    {
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) GTEST_SKIP() << "the processor mask is unknown";
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        // Threads started from here on, the capture thread among them, keep to this processor.
        if (::sched_setaffinity(0, sizeof one, &one) != 0) GTEST_SKIP() << "the test cannot keep to one processor";
        pinned = true;
        GigETransport::SetUp();
    }
    void TearDown() override
    {
        GigETransport::TearDown();
        if (pinned) ::sched_setaffinity(0, sizeof allowed, &allowed);
    }

    // Runs `write` on a thread at real-time priority, which the capture thread cannot
    // interrupt; false when the system does not give it.
    static bool aheadOfTheCapture(const std::function<void()>& write)
    {
        bool realTime = false;
        std::thread writer([&] {
            sched_param first{};
            first.sched_priority = 1;
            realTime = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &first) == 0;
            if (realTime) write();
        });
        writer.join();
        return realTime;
    }
    // Writes data packets 0 to count - 1 ahead of the capture.
    bool writeAheadOfTheCapture(std::uint32_t count)
    {
        return aheadOfTheCapture([&] {
            for (std::uint32_t number = 0; number < count; ++number) peer.inject(kData, dataPacket(number), 4114);
        });
    }

    // Another processor the test may use, for a thread that runs while the capture is held
    // off; none when it has only one.
    std::optional<int> otherProcessor() const
    {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed) && cpu != ::sched_getcpu()) return cpu;
        return std::nullopt;
    }
    // Starts `run` on a thread of its own on that processor.
    static std::thread onProcessor(int cpu, std::function<void()> run)
    {
        return std::thread([cpu, run = std::move(run)] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ::sched_setaffinity(0, sizeof one, &one);
            run();
        });
    }
    // Spins on the processor, as the real-time writer, until `done` or 10 s have passed: ordinary
    // threads of the processor (the capture thread) do not run meanwhile.
    static void holdTheProcessor(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
        }
    }

    cpu_set_t allowed{};
    bool pinned = false;
};

// Packets that arrived before a drop but still wait in the kernel's buffer, the capture
// thread held off, are dropped with the stored ones; those that arrive after it are stored.
TEST_F(HeldOffCapture, ADropAlsoDropsWhatWaitsInTheKernelBuffer)
{
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    std::vector<std::uint32_t> before(64), after(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        before[i] = i;
        after[i] = 1000 + i;
    }
    const StampsAsQueued stamps;
    const bool written = aheadOfTheCapture([&] {
        for (std::uint32_t number : before) peer.inject(kData, dataPacket(number), 4114);
        qGigEDropAllDataPackets(handle);
        for (std::uint32_t number : after) peer.inject(kData, dataPacket(number), 4114);
    });
    if (!written) GTEST_SKIP() << "no real-time priority for the writer";
    EXPECT_EQ(takePackets(handle, after.size()), after);
    EXPECT_EQ(qGigEDroppedPacketCount(handle), 0u);
}

// A packet taken long after it came tells when it came, not when the capture thread took it
// in: written while the capture thread is held off for 200 ms, it came before the hold.
TEST_F(HeldOffCapture, APacketTellsWhenItReachedThisMachine)
{
    constexpr std::uint32_t kHoldMs = 200;
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    const StampsAsQueued stamps;
    std::uint32_t beforeWritten = 0, written = 0;
    const bool wrote = aheadOfTheCapture([&] {
        beforeWritten = platform::tickCount();
        peer.inject(kData, dataPacket(7), 4114);
        written = platform::tickCount();
        holdTheProcessor([&] { return platform::tickCount() - written >= kHoldMs; });
    });
    if (!wrote) GTEST_SKIP() << "no real-time priority for the writer";
    std::uint32_t number = 0, arrived = 0;
    std::vector<std::uint8_t> payload(4096);
    ASSERT_TRUE(ovik::testing::waitUntil([&] { return qGigEGetTimedDataPacket(handle, &number, payload.data(), &arrived) != 0; },
                                         "the packet"));
    EXPECT_EQ(number, 7u);
    // The clocks are read in whole milliseconds.
    EXPECT_GE(static_cast<std::int32_t>(arrived - (beforeWritten - 1)), 0) << "the packet came before it was written";
    EXPECT_LE(static_cast<std::int32_t>(arrived - (written + 1)), 0)
        << "the packet's arrival is when the capture thread took it in, " << arrived - written << " ms after it came";
}

// While the capture thread is held off, the transport does not tell that it has taken in what
// came after it last looked: a packet that came is either in the ring or came after the time
// told. A reader on another processor looks throughout.
TEST_F(HeldOffCapture, TheCaptureTellsOnlyWhatItHasTakenIn)
{
    constexpr auto kHold = std::chrono::milliseconds(200);
    const std::optional<int> other = otherProcessor();
    if (!other) GTEST_SKIP() << "the test has one processor";
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    const StampsAsQueued stamps;
    std::atomic<bool> holding{true};
    std::atomic<bool> readerOnItsProcessor{false};
    std::atomic<std::int64_t> writtenUs{0};  // the wall clock once the packet was written
    int untold = 0, looksAfterTheWrite = 0;
    std::vector<std::uint32_t> takenByReader;
    std::thread reader = onProcessor(*other, [&] {
        readerOnItsProcessor = true;
        std::vector<std::uint8_t> payload(4096);
        bool taken = false;
        while (holding) {
            std::int64_t until = 0;
            std::uint32_t number = 0;
            if (!qGigECapturedUntil(handle, &until)) continue;
            if (!taken && qGigEGetDataPacket(handle, &number, payload.data())) {
                taken = true;
                takenByReader.push_back(number);
            }
            if (writtenUs == 0) continue;
            ++looksAfterTheWrite;
            if (!taken && until > writtenUs) ++untold;
        }
    });
    // Started on the held processor, the reader would wait there through the whole hold.
    if (const auto started = ovik::testing::waitUntil([&] { return readerOnItsProcessor.load(); },
                                                      "the reader on its processor");
        !started) {
        holding = false;
        reader.join();
        FAIL() << started.message();
    }
    const bool wrote = aheadOfTheCapture([&] {
        peer.inject(kData, dataPacket(9), 4114);
        writtenUs = wallClockUs();
        const auto written = std::chrono::steady_clock::now();
        holdTheProcessor([&] { return std::chrono::steady_clock::now() - written >= kHold; });
        holding = false;
    });
    holding = false;
    reader.join();
    if (!wrote) GTEST_SKIP() << "no real-time priority for the writer";
    EXPECT_GT(looksAfterTheWrite, 0);
    EXPECT_EQ(untold, 0) << "looks that were told the packet's time was taken in while the packet was not in the ring";
    std::int64_t until = 0;
    EXPECT_TRUE(ovik::testing::waitUntil([&] { return qGigECapturedUntil(handle, &until) && until > writtenUs; },
                                         "the capture looking again"));
    // The reader may have taken the packet once the hold ended.
    const std::vector<std::uint32_t> taken = takenByReader.empty() ? takePackets(handle, 1) : takenByReader;
    EXPECT_EQ(taken, std::vector<std::uint32_t>{9}) << "the packet, taken by the reader or still in the ring";
}

// A reply that reached this machine within its request's wait answers it, however long the
// capture thread was held off before it took the reply in: the wait, run out on the library's
// clock, ends only once the capture has looked at what came within it.
TEST_F(HeldOffCapture, AReplyThatWaitedInTheKernelBufferAnswersItsRequest)
{
    constexpr std::uint8_t kOpcode = 0x33;
    const std::optional<int> other = otherProcessor();
    if (!other) GTEST_SKIP() << "the test has one processor";
    peer.camera().stop();
    SetClock clock;
    const StampsAsQueued stamps;
    std::atomic<bool> returned{false};
    bool answered = false;
    std::thread requester = onProcessor(*other, [&] {
        std::vector<std::uint8_t> data(kSlotBytes, 0);
        data[0] = kOpcode;
        answered = qGigESendUncheckedRequest(handle, 1, kRequest, data.data(), 1) != 0;
        returned = true;
    });
    ASSERT_FALSE(peer.awaitRequest(kOpcode, kRequestWaitMs).empty());
    // The reply comes, the request's wait runs out, and the requester looks twice at it, while
    // the capture thread cannot take the reply in.
    const bool wrote = aheadOfTheCapture([&] {
        peer.inject(kRequest, {kOpcode, 0xAB}, 64);
        clock.set(1000);
        const std::uint64_t sleeps = clock.sleeps();
        holdTheProcessor([&] { return returned || clock.sleeps() >= sleeps + 2; });
    });
    requester.join();
    if (!wrote) GTEST_SKIP() << "no real-time priority for the writer";
    EXPECT_TRUE(answered) << "the reply that waited in the kernel's buffer did not count";
}

// More packets than the kernel's capture buffer holds, written while the capture thread
// waits: every one is then either in the ring or counted as lost.
TEST_F(HeldOffCapture, PacketsTheKernelBufferDropsAreCounted)
{
    peer.camera().stop();
    ASSERT_TRUE(qGigEBeginRawDataRead(handle));
    constexpr std::uint32_t kWritten = 3000;  // more than the 4 MB buffer and the ring hold
    if (!writeAheadOfTheCapture(kWritten)) GTEST_SKIP() << "no real-time priority for the writer";
    std::vector<std::uint8_t> payload(4096);
    std::uint32_t taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken + qGigEDroppedPacketCount(handle) < kWritten && std::chrono::steady_clock::now() < deadline) {
        std::uint32_t number = 0;
        if (qGigEGetDataPacket(handle, &number, payload.data()))
            ++taken;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(taken + qGigEDroppedPacketCount(handle), kWritten) << taken << " packets taken";
}

}  // namespace
}  // namespace qcam::testing
