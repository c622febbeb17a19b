#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <platform/Export.h>

namespace platform {

// Flags and answers, with the Win32 numbers.
inline constexpr unsigned kMessageBoxOk = 0x00;
inline constexpr unsigned kMessageBoxIconError = 0x10;
inline constexpr int kIdOk = 1;

// MessageBox as libraries raise it, from any thread. The default writes title and text to
// the log and returns kIdOk at once; it never waits for a user, so a library thread is
// never held up by a GUI thread that may be waiting for it.
PLATFORM_EXPORT int messageBox(const std::string& text, const std::string& title, unsigned flags = 0);
PLATFORM_EXPORT int messageBox(const std::wstring& text, const std::wstring& title, unsigned flags = 0);

// Replaces the handler; an empty function restores the default. Returns the one replaced.
// A host may show a non-modal notice; it must not block the calling thread.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& title, unsigned flags)>;
PLATFORM_EXPORT MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
// True while a handler replaces the default, so that a caller with a window system of its
// own can show its messages there when nobody else takes them.
PLATFORM_EXPORT bool hasMessageBoxHandler();

struct CapturedMessageBox {
    std::string text;
    std::string title;
    unsigned flags = 0;
};

// Test helper: records every message box while it lives (answering kIdOk) and restores the
// previous handler when destroyed.
class PLATFORM_EXPORT MessageBoxCapture {
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    std::vector<CapturedMessageBox> messages() const;
    std::vector<std::string> texts() const;

private:
    mutable std::mutex mutex;  // guards captured
    std::vector<CapturedMessageBox> captured;
    MessageBoxHandler previous;
};

}  // namespace platform
