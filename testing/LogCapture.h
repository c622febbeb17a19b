#pragma once

#include <QStringList>

#include <mutex>

#include <Base/Log.h>

namespace ovik::testing {

// The host's log lines written while it lives, from any thread. A test that includes this
// links the host's Base library.
class LogCapture {
public:
    LogCapture()
    {
        Base::setLogObserver([this](int, const QString& text) {
            const std::lock_guard<std::mutex> lock(mutex);
            lines.append(text);
        });
    }
    ~LogCapture() { Base::setLogObserver({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList captured() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    mutable std::mutex mutex;  // guards lines
    QStringList lines;
};

}  // namespace ovik::testing
