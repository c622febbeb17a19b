/*
 * Sends a log line to the installed sink, or to stderr while none is set.
 */
#include <platform/Log.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

struct LogState {
    std::mutex mutex;  // guards sink, and serialises the default's writes
    LogSink sink;
};

LogState& logState()
{
    static LogState instance;
    return instance;
}

}  // namespace

void writeLog(const std::string& line)
{
    LogState& state = logState();
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.sink) {
            std::fprintf(stderr, "%s\n", line.c_str());
            return;
        }
        // Copied so that the sink runs without the lock and may itself log or be replaced; a sink
        // just replaced can still receive a line already under way.
        sink = state.sink;
    }
    sink(line);
}

LogSink setLogSink(LogSink sink)
{
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    LogSink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

}  // namespace platform
