#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ovik::testing {

// Ends the process with a message when the object has not gone within its time limit: a
// deadlock fails the test at once, saying what hung, instead of at the runner's time limit.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : thread([this, limit, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!finished.wait_for(lock, limit, [this] { return done; })) {
                  std::fprintf(stderr, "deadlock: %s did not finish in %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex;  // guards done
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

}  // namespace ovik::testing
