/*
 * Checks automatic and manual reset events, first through scripted steps on one thread, then with
 * real waiting threads, and finally through events shared by name. Zero-length waits serve as
 * probes of the state, though on an automatic event a successful probe also clears it. Threaded
 * tests count released waiters under a lock or in an atomic.
 */
#include <platform/Event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

using platform::Event;
using platform::WaitResult;

namespace {

// Counts threads as they return from waits on one event.
class ReleasedCounter {
public:
    void add()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_all();
    }
    // Waits for at least the wanted count, so a surplus release passes here and has to be caught
    // by reading value. Checking the count under the lock means an add that came before the call
    // is not missed.
    bool waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kLongWaitMs), [&] { return count >= wanted; });
    }
    int value()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// One row of the state table: how the event is created and the steps then applied to it.
struct EventScript {
    const char* name;
    Event::Reset reset;
    bool initiallySet;
    // 's' set, 'r' reset, 'S' a zero wait that must be signalled, 'T' one that must time out.
    const char* steps;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const EventScript& c)
{
    return out << c.name;
}

class EventStates : public ::testing::TestWithParam<EventScript> {};

}  // namespace

TEST_P(EventStates, FollowWindowsResetRules)
{
    const EventScript& script = GetParam();
    Event event(script.reset, script.initiallySet);
    int step = 0;
    // Walks the script to its terminating null; step counts from zero, so a failure message points
    // at the character that failed.
    for (const char* c = script.steps; *c; ++c, ++step) {
        switch (*c) {
        case 's':
            event.set();
            break;
        case 'r':
            event.reset();
            break;
        // Both wait letters land here. Any other letter would be taken as an expected timeout, so
        // a mistyped script does not stop the test.
        default:
            const WaitResult expected = *c == 'S' ? WaitResult::Signalled : WaitResult::TimedOut;
            EXPECT_EQ(event.wait(0), expected) << "step " << step << " of \"" << script.steps << "\"";
        }
    }
}

// In "sSTT" the set is kept with nobody waiting, the first wait consumes it and the next two time
// out. In "ssST" two sets still release only one wait. The names become part of the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Event, EventStates,
    ::testing::Values(EventScript{"AutoStartsClear", Event::Reset::Auto, false, "T"},
                      EventScript{"AutoStartsSetOnce", Event::Reset::Auto, true, "ST"},
                      EventScript{"AutoSetWithoutWaiterStaysUntilOneWait", Event::Reset::Auto, false, "sSTT"},
                      EventScript{"AutoSetsDoNotAccumulate", Event::Reset::Auto, false, "ssST"},
                      EventScript{"AutoResetClearsPendingSet", Event::Reset::Auto, false, "srT"},
                      EventScript{"ManualStaysSet", Event::Reset::Manual, false, "sSSS"},
                      EventScript{"ManualStartsSet", Event::Reset::Manual, true, "SS"},
                      EventScript{"ManualResetClears", Event::Reset::Manual, true, "SrTsS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet)
{
    constexpr int kWaiters = 4;
    Event event(Event::Reset::Auto);
    ReleasedCounter released;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            // Waits without a limit, so each waiter needs a set of its own before the joins below
            // can finish.
            EXPECT_EQ(event.wait(), WaitResult::Signalled);
            released.add();
        });

    for (int set = 1; set <= kWaiters; ++set) {
        event.set();
        // The next set must wait for this release: sets do not add up, so two in a row could free
        // a single waiter and leave another blocked.
        ASSERT_TRUE(released.waitFor(set)) << "set " << set << " released no waiter";
        if (set == 1) {
            // Give wrongly woken waiters time to show; this can only hide a fault, never fail a sound event.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(released.value(), 1) << "one set released more than one waiter";
        }
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.value(), kWaiters);
    // Four sets met four waiters, so nothing may be left over for a fifth wait.
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut) << "the last waiter did not consume the set";
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet)
{
    constexpr int kWaiters = 4;
    Event event(Event::Reset::Manual);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (event.wait(kLongWaitMs) == WaitResult::Signalled)
                ++released;
        });
    // Some waiters may not have started waiting yet. They pass all the same, because a manual
    // event stays set.
    event.set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), kWaiters);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
}

TEST(Event, TimedWaitTimesOutAfterItsTime)
{
    Event event(Event::Reset::Auto);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(50), WaitResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(Event, WaitReturnsWhenSetFromAnotherThread)
{
    Event event(Event::Reset::Auto);
    // The set may come before or after the wait begins; both orders must end signalled, as an
    // automatic event keeps a set until a wait takes it.
    std::thread setter([&] { event.set(); });
    EXPECT_EQ(event.wait(kLongWaitMs), WaitResult::Signalled);
    setter.join();
}

TEST(NamedEvent, SameNameGivesSameEventWhileHeld)
{
    bool existed = true;
    // The flag starts as true so that the check proves the call wrote false to it.
    std::shared_ptr<Event> first = platform::openNamedEvent("NamedEventTest.A", Event::Reset::Manual, false, &existed);
    EXPECT_FALSE(existed);
    // Asks for a different reset kind and initial state on purpose: the existing event must come
    // back unchanged and still clear.
    std::shared_ptr<Event> second = platform::openNamedEvent("NamedEventTest.A", Event::Reset::Auto, true, &existed);
    EXPECT_TRUE(existed);
    ASSERT_EQ(first, second);
    EXPECT_EQ(second->wait(0), WaitResult::TimedOut) << "a second open must not apply its initial state";

    std::shared_ptr<Event> other = platform::openNamedEvent("NamedEventTest.B", Event::Reset::Manual, false);
    EXPECT_NE(other, first);
}

TEST(NamedEvent, IsCreatedAfreshOnceEveryHolderLetGo)
{
    // The returned pointer is dropped at the end of this statement, leaving no holder. The event
    // was created set, so a surviving one would show up below as existing and signalled.
    platform::openNamedEvent("NamedEventTest.C", Event::Reset::Manual, true);
    bool existed = true;
    std::shared_ptr<Event> reopened = platform::openNamedEvent("NamedEventTest.C", Event::Reset::Auto, false, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(reopened->wait(0), WaitResult::TimedOut);
}
