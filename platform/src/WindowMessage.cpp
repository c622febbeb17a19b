#include <platform/Window.h>

#include <map>
#include <mutex>

namespace platform {

namespace {

// Registered message ids start here, above the system's own message numbers.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;

struct MessageNames {
    std::mutex mutex;  // guards ids
    std::map<std::string, uint32_t> ids;
};

MessageNames& messageNames()
{
    static MessageNames instance;
    return instance;
}

}  // namespace

uint32_t registerWindowMessage(const std::string& name)
{
    MessageNames& names = messageNames();
    std::lock_guard<std::mutex> lock(names.mutex);
    auto found = names.ids.find(name);
    if (found != names.ids.end())
        return found->second;
    const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(names.ids.size());
    names.ids.emplace(name, id);
    return id;
}

}  // namespace platform
