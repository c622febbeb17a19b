/*
 * Checks that a critical section counts the enters of its owning thread and stays closed to other
 * threads until each has been matched by a leave.
 */
#include <platform/CriticalSection.h>

#include <gtest/gtest.h>

#include <thread>

using platform::CriticalSection;

namespace {

bool tryEnterFromOtherThread(CriticalSection& section)
{
    bool entered = false;
    // The attempt needs its own thread, since the owner would simply enter again.
    std::thread other([&] {
        entered = section.tryEnter();
        if (entered)
            section.leave();
    });
    other.join();
    return entered;
}

}  // namespace

TEST(CriticalSection, OwnerReentersAndOthersAreKeptOutUntilEveryLeave)
{
    CriticalSection section;
    section.enter();
    {
        platform::CriticalSectionLock nested(section);
        EXPECT_TRUE(section.tryEnter()) << "try-enter on the owning thread must succeed";
        // Undoes only the tryEnter; the first enter and the nested lock still hold the section.
        section.leave();
        EXPECT_FALSE(tryEnterFromOtherThread(section));
    }
    EXPECT_FALSE(tryEnterFromOtherThread(section)) << "one leave of two enters must keep the section held";
    section.leave();
    EXPECT_TRUE(tryEnterFromOtherThread(section));
}
