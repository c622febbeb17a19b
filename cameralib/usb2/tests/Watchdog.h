#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tqvorere::testing {

// Ends the process when a test has not finished in time: a deadlock fails the test at
// once, with a message, instead of at the runner's time limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread([this, limit] {
              std::unique_lock<std::mutex> lock(mutex);
              if (!finished.wait_for(lock, limit, [this] { return done; })) {
                  std::fprintf(stderr, "deadlock: the test did not finish in %lld s\n",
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

}  // namespace tqvorere::testing
