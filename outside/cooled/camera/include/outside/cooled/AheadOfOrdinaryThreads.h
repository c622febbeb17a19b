#pragma once

// Where the system allows it, the calling thread runs before every ordinary thread while an
// AheadOfOrdinaryThreads lives, as a device's own processor works whatever its host machine
// runs: a camera's sender, or a switch delivering what it held.

#include <pthread.h>
#include <sched.h>

namespace outside::cooled {

class AheadOfOrdinaryThreads {
public:
    AheadOfOrdinaryThreads()
    {
        sched_param realTime{};
        realTime.sched_priority = 1;
        raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    }
    ~AheadOfOrdinaryThreads()
    {
        const sched_param ordinary{};
        if (raised) pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
    }
    AheadOfOrdinaryThreads(const AheadOfOrdinaryThreads&) = delete;
    AheadOfOrdinaryThreads& operator=(const AheadOfOrdinaryThreads&) = delete;

private:
    bool raised = false;
};

}  // namespace outside::cooled
