#pragma once

#include <mutex>

#include <platform/Export.h>

namespace platform {

// A Windows critical section: re-entrant, so the owning thread may enter again (and must
// leave as often). Also usable with std::lock_guard / std::unique_lock.
class PLATFORM_EXPORT CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { mutex.lock(); }
    void leave() { mutex.unlock(); }
    // Succeeds at once on the owning thread and when no other thread holds the section.
    bool tryEnter() { return mutex.try_lock(); }

    void lock() { enter(); }
    void unlock() { leave(); }
    bool try_lock() { return tryEnter(); }

private:
    std::recursive_mutex mutex;
};

using CriticalSectionLock = std::lock_guard<CriticalSection>;

}  // namespace platform
