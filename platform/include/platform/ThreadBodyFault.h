#pragma once

#include <platform/Export.h>

namespace platform {

// Makes the body of a started platform::Thread throw std::bad_alloc before it runs, as a
// body that runs out of memory on its way does, so that a test reaches what the thread's
// owner does then. While the object lives, the bodies of the first `bodiesThatRun` starts
// (on any thread) run, the next one throws, and later ones run again. One object at a time.
class PLATFORM_EXPORT ThreadBodyFault {
public:
    explicit ThreadBodyFault(int bodiesThatRun = 0);
    ~ThreadBodyFault();
    ThreadBodyFault(const ThreadBodyFault&) = delete;
    ThreadBodyFault& operator=(const ThreadBodyFault&) = delete;

    // The bodies made to throw so far.
    int failedBodies() const;
};

}  // namespace platform
