#include "WindowRegistry.h"

#include <cstdint>
#include <map>

namespace platform {

namespace {

struct WindowRegistry {
    std::mutex mutex;  // guards windows, lastHandle
    std::map<uintptr_t, std::shared_ptr<MessageSinkState>> windows;
    // Handle values count up and are never reused; the first looks like a window handle
    // rather than a small number.
    uintptr_t lastHandle = 0x10000;
};

WindowRegistry& windowRegistry()
{
    static WindowRegistry instance;
    return instance;
}

}  // namespace

WindowHandle registerWindow(std::shared_ptr<MessageSinkState> state)
{
    WindowRegistry& registry = windowRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.lastHandle += 4;
    registry.windows[registry.lastHandle] = std::move(state);
    return reinterpret_cast<WindowHandle>(registry.lastHandle);
}

void unregisterWindow(WindowHandle window)
{
    WindowRegistry& registry = windowRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.windows.erase(reinterpret_cast<uintptr_t>(window));
}

std::shared_ptr<MessageSinkState> findWindow(WindowHandle window)
{
    WindowRegistry& registry = windowRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.windows.find(reinterpret_cast<uintptr_t>(window));
    return found == registry.windows.end() ? nullptr : found->second;
}

}  // namespace platform
