#pragma once

#include <platform/Export.h>

namespace platform {

// Makes starts of platform::Thread fail, as they do in a process that has run out of
// threads or memory, so that a test reaches what its caller does then. While the object
// lives, the first `startsThatSucceed` starts (on any thread) succeed and every later one
// fails as a refused thread creation does. One object at a time.
class PLATFORM_EXPORT ThreadStartFault {
public:
    explicit ThreadStartFault(int startsThatSucceed = 0);
    ~ThreadStartFault();
    ThreadStartFault(const ThreadStartFault&) = delete;
    ThreadStartFault& operator=(const ThreadStartFault&) = delete;

    // The starts failed so far.
    int failedStarts() const;
};

}  // namespace platform
