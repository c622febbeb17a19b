#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <platform/Export.h>

namespace platform {

// Wait time meaning "no limit".
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, TimedOut };

// A Windows-style event. A manual-reset event stays set until reset and releases every
// waiter; an auto-reset event releases exactly one waiter per set, and a set with no
// waiter stays pending until one wait consumes it.
class PLATFORM_EXPORT Event {
public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset reset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    WaitResult wait(uint32_t timeoutMs = kInfinite);

private:
    const Reset resetMode;
    std::mutex mutex;  // guards signalled
    std::condition_variable changed;
    bool signalled;
};

// In-process named events: every open of the same name (compared exactly) while one
// holder still keeps it gives the same event; reset mode and initial state apply only
// when the event is created. `existed` tells which happened.
PLATFORM_EXPORT std::shared_ptr<Event> openNamedEvent(const std::string& name, Event::Reset reset,
                                                      bool initiallySet, bool* existed = nullptr);

}  // namespace platform
