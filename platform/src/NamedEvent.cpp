/*
 * Shares events by name within the process: opening a name gives its live Event or makes a new
 * one, and the table holds weak references, so an event dies with its last holder.
 */
#include <platform/Event.h>

#include <map>

namespace platform {

namespace {

struct NamedEvents {
    std::mutex mutex;  // guards events
    std::map<std::string, std::weak_ptr<Event>> events;
};

NamedEvents& namedEvents()
{
    static NamedEvents instance;
    return instance;
}

}  // namespace

std::shared_ptr<Event> openNamedEvent(const std::string& name, Event::Reset reset, bool initiallySet,
                                      bool* existed)
{
    NamedEvents& registry = namedEvents();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // A new name gets an empty slot, which locks to null just like a dead event. For a live event,
    // reset and initiallySet are ignored.
    std::weak_ptr<Event>& slot = registry.events[name];
    std::shared_ptr<Event> event = slot.lock();
    if (existed)
        *existed = event != nullptr;
    if (!event) {
        event = std::make_shared<Event>(reset, initiallySet);
        slot = event;
    }
    // Forget names whose events are gone, so the table does not grow without bound.
    for (auto it = registry.events.begin(); it != registry.events.end();)
        it = it->second.expired() ? registry.events.erase(it) : std::next(it);
    return event;
}

}  // namespace platform
