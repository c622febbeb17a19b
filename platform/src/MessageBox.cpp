/*
 * Routes message boxes to one replaceable handler, and logs them while none is installed. The wide
 * overload converts to UTF-8 and takes the same route. A capture object installs a handler that
 * records boxes and answers kIdOk, then puts the previous handler back when destroyed, so nested
 * captures must end in reverse order of creation.
 */
#include <platform/MessageBox.h>

#include <platform/Log.h>
#include <platform/WideText.h>

namespace platform {

namespace {

struct HandlerState {
    std::mutex mutex;  // guards handler
    MessageBoxHandler handler;
};

HandlerState& handlerState()
{
    static HandlerState instance;
    return instance;
}

// Answers kIdOk whatever the flags ask for.
int logMessageBox(const std::string& text, const std::string& title, unsigned)
{
    writeLog("message box \"" + title + "\": " + text);
    return kIdOk;
}

}  // namespace

int messageBox(const std::string& text, const std::string& title, unsigned flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerState().mutex);
        // The copy is called after the lock is released, so a handler may open another box or
        // change the handler without deadlock.
        handler = handlerState().handler;
    }
    return handler ? handler(text, title, flags) : logMessageBox(text, title, flags);
}

int messageBox(const std::wstring& text, const std::wstring& title, unsigned flags)
{
    return messageBox(toUtf8(text), toUtf8(title), flags);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerState().mutex);
    MessageBoxHandler previous = std::move(handlerState().handler);
    handlerState().handler = std::move(handler);
    return previous;
}

bool hasMessageBoxHandler()
{
    std::lock_guard<std::mutex> lock(handlerState().mutex);
    return static_cast<bool>(handlerState().handler);
}

MessageBoxCapture::MessageBoxCapture()
{
    // The handler holds this, so the capture must stay at its address and outlive calls that have
    // already copied the handler.
    previous = setMessageBoxHandler([this](const std::string& text, const std::string& title, unsigned flags) {
        std::lock_guard<std::mutex> lock(mutex);
        captured.push_back(CapturedMessageBox{text, title, flags});
        return kIdOk;
    });
}

MessageBoxCapture::~MessageBoxCapture()
{
    setMessageBoxHandler(std::move(previous));
}

std::vector<CapturedMessageBox> MessageBoxCapture::messages() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return captured;
}

std::vector<std::string> MessageBoxCapture::texts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> result;
    for (const CapturedMessageBox& message : captured)
        result.push_back(message.text);
    return result;
}

}  // namespace platform
