/*
 * Carries frames between a simulated camera and the library inside one process, with no real
 * adapter. MemoryNetwork keeps a list of wires. Plugging creates a wire and returns its far end,
 * and opening by name adds a near end with a queue of its own. What the far end sends is copied to
 * the near ends then open, while near ends share one queue towards the far end. Links hold their
 * wire by shared pointer, so they outlive an unplug; it closes the queues, after which sends and
 * receives fail.
 */
#include <yrgige/Link.h>

#include <algorithm>
#include <chrono>

namespace yrgige {

namespace {

// Frames waiting at one end of a wire, bounded in bytes like a kernel buffer.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacityBytes) : capacity(capacityBytes) {}

    // A full queue drops the new frame without telling the sender, as a network would. With
    // 2097152 bytes of room, 1398 frames of 1500 bytes fit (2097000) and the next is lost.
    void push(const uint8_t* data, size_t length)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (closed || queuedBytes + length > capacity)
                return;
            frames.emplace_back(data, data + length);
            queuedBytes += length;
        }
        arrived.notify_one();
    }

    // Moves the oldest frame into `frame`; false when none came within timeoutMs.
    bool pop(std::vector<uint8_t>& frame, uint32_t timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait ends early for a frame or for closing. A closed queue is empty, so the second
        // test turns that wake-up into false without waiting out the timeout.
        if (!arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !frames.empty() || closed; }) ||
            frames.empty())
            return false;
        frame = std::move(frames.front());
        frames.pop_front();
        // Counts the moved frame, since the entry left in the queue no longer has a reliable size.
        queuedBytes -= frame.size();
        return true;
    }

    // Frames already queued stay even if they exceed the new limit; new ones are refused until
    // enough have been taken out.
    void setCapacity(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        capacity = bytes;
    }

    // Closing is final: waiting frames are discarded, later pushes are ignored and all blocked
    // receivers wake.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
            frames.clear();
            queuedBytes = 0;
        }
        arrived.notify_all();
    }

private:
    std::mutex mutex;  // guards frames, queuedBytes, capacity, closed
    std::condition_variable arrived;
    std::deque<std::vector<uint8_t>> frames;
    size_t queuedBytes = 0;
    size_t capacity;
    bool closed = false;
};

constexpr size_t kNearEndBuffer = 2 * 1024 * 1024;  // as libpcap's default
constexpr size_t kFarEndBuffer = 64 * 1024 * 1024;

}  // namespace

class MemoryNetwork::Wire {
public:
    Wire(AdapterInfo info) : adapter(std::move(info)), farQueue(std::make_shared<FrameQueue>(kFarEndBuffer)) {}

    const AdapterInfo adapter;
    const std::shared_ptr<FrameQueue> farQueue;

    std::shared_ptr<FrameQueue> addNearEnd()
    {
        // The plugged test and the insertion share one lock with unplug, so a new queue is either
        // in the list that unplug closes or is refused here.
        auto queue = std::make_shared<FrameQueue>(kNearEndBuffer);
        std::lock_guard<std::mutex> lock(mutex);
        if (!plugged)
            return nullptr;
        nearQueues.push_back(queue);
        return queue;
    }

    // True means the wire was plugged, not that the frame was queued. If unplug comes between the
    // test and the push, the closed queue ignores the frame.
    bool toFar(const uint8_t* data, size_t length)
    {
        if (!isPlugged())
            return false;
        farQueue->push(data, length);
        return true;
    }

    bool toNear(const uint8_t* data, size_t length)
    {
        // Strong references are collected under the lock and used after it, so a link destroyed
        // meanwhile cannot take its queue away during the push. Entries of links already gone are
        // cleared out on the way.
        std::vector<std::shared_ptr<FrameQueue>> receivers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!plugged)
                return false;
            nearQueues.erase(std::remove_if(nearQueues.begin(), nearQueues.end(),
                                            [](const std::weak_ptr<FrameQueue>& q) { return q.expired(); }),
                             nearQueues.end());
            for (const auto& queue : nearQueues)
                if (auto receiver = queue.lock())
                    receivers.push_back(receiver);
        }
        for (const auto& receiver : receivers)
            receiver->push(data, length);
        return true;
    }

    void unplug()
    {
        std::vector<std::weak_ptr<FrameQueue>> ends;
        {
            std::lock_guard<std::mutex> lock(mutex);
            plugged = false;
            // Takes the list out under the lock and closes the queues afterwards, so the wire's
            // lock is not held while a queue's lock is taken.
            ends.swap(nearQueues);
        }
        for (const auto& end : ends)
            if (auto queue = end.lock())
                queue->close();
        farQueue->close();
    }

    bool isPlugged()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return plugged;
    }

private:
    std::mutex mutex;  // guards nearQueues, plugged
    std::vector<std::weak_ptr<FrameQueue>> nearQueues;
    bool plugged = true;
};

namespace {

// One end of a wire: sends through `send`, receives from its own queue.
class MemoryLink : public Link {
public:
    MemoryLink(std::shared_ptr<MemoryNetwork::Wire> wire, std::shared_ptr<FrameQueue> queue, bool farEnd)
        : wire(std::move(wire)), queue(std::move(queue)), farEnd(farEnd)
    {
    }

    bool send(const uint8_t* data, size_t length) override
    {
        return farEnd ? wire->toNear(data, length) : wire->toFar(data, length);
    }

    bool receive(ReceivedFrame& frame, uint32_t timeoutMs) override
    {
        if (!queue->pop(current, timeoutMs))
            return false;
        // The frame points into this link's own buffer, so its bytes hold only until the next
        // receive on the same link or the link's end.
        frame.data = current.data();
        frame.length = current.size();
        return true;
    }

    bool reserve(size_t frames, size_t frameBytes) override
    {
        queue->setCapacity(frames * frameBytes);
        return true;
    }

private:
    const std::shared_ptr<MemoryNetwork::Wire> wire;
    // For a near end this is the lasting owner of the queue; the wire has only a weak pointer, so
    // dropping the link ends delivery to it.
    const std::shared_ptr<FrameQueue> queue;
    const bool farEnd;
    std::vector<uint8_t> current;  // the frame last received
};

}  // namespace

MemoryNetwork::MemoryNetwork() = default;

// Wakes receivers still waiting on links that outlive the network.
MemoryNetwork::~MemoryNetwork()
{
    for (const auto& wire : wires)
        wire->unplug();
}

std::shared_ptr<Link> MemoryNetwork::plug(const std::string& name, const std::string& description,
                                          const std::array<uint8_t, 6>& mac)
{
    // An old wire of the same name goes first, because lookups by name stop at the first match.
    unplug(name);
    AdapterInfo info;
    info.name = name;
    info.description = description;
    info.mac = mac;
    info.hasMac = true;
    auto wire = std::make_shared<Wire>(info);
    {
        std::lock_guard<std::mutex> lock(mutex);
        wires.push_back(wire);
    }
    return std::make_shared<MemoryLink>(wire, wire->farQueue, true);
}

void MemoryNetwork::unplug(const std::string& name)
{
    std::shared_ptr<Wire> removed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = std::find_if(wires.begin(), wires.end(),
                                        [&](const std::shared_ptr<Wire>& w) { return w->adapter.name == name; });
        if (found == wires.end())
            return;
        removed = *found;
        wires.erase(found);
    }
    removed->unplug();
}

// Adapters come in the order of plugging, so one plugged again under its old name moves to the
// end.
bool MemoryNetwork::listAdapters(std::vector<AdapterInfo>& adapters)
{
    std::lock_guard<std::mutex> lock(mutex);
    adapters.clear();
    for (const auto& wire : wires)
        adapters.push_back(wire->adapter);
    return true;
}

std::unique_ptr<Link> MemoryNetwork::open(const std::string& name)
{
    std::shared_ptr<Wire> wire;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = std::find_if(wires.begin(), wires.end(),
                                        [&](const std::shared_ptr<Wire>& w) { return w->adapter.name == name; });
        if (found == wires.end())
            return nullptr;
        wire = *found;
    }
    // The wire may have been unplugged since the lookup released the network's lock, which is why
    // this can still give null.
    auto queue = wire->addNearEnd();
    if (!queue)
        return nullptr;
    return std::make_unique<MemoryLink>(wire, queue, false);
}

Link::~Link() = default;
Network::~Network() = default;

}  // namespace yrgige
