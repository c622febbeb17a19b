#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <platform/Log.h>

namespace ovik::testing {

// The platform layer's log lines (the libraries' debug output) that begin with a prefix,
// written while it lives, from any thread. A test that includes this links the platform
// library.
class PlatformLogCapture {
public:
    explicit PlatformLogCapture(std::string prefix = {}) : prefix(std::move(prefix))
    {
        previous = platform::setLogSink([this](const std::string& line) {
            if (line.compare(0, this->prefix.size(), this->prefix) != 0) return;
            const std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~PlatformLogCapture() { platform::setLogSink(previous); }
    PlatformLogCapture(const PlatformLogCapture&) = delete;
    PlatformLogCapture& operator=(const PlatformLogCapture&) = delete;

    // The lines captured since the capture began or was last taken.
    std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(lines, {});
    }

private:
    const std::string prefix;
    platform::LogSink previous;
    std::mutex mutex;  // guards lines
    std::vector<std::string> lines;
};

}  // namespace ovik::testing
