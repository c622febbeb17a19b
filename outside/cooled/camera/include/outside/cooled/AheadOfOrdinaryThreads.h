#pragma once

// Where the system allows it, the calling thread runs before every ordinary thread while this
// lives, as a camera's own processor does whatever its host machine runs, and as the wire
// between them carries frames whatever the host machine runs.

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
