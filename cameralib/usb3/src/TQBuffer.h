#pragma once

// CTQBuffer: a pool of equal, 16-byte aligned frame slots cut from one block, with a free
// and a full first-in-first-out queue of slot addresses. A pop on an empty queue waits at
// most 10 ms for a push and then answers none: callers decide how often they try.

#include <cstddef>
#include <cstdint>
#include <deque>

#include <platform/CriticalSection.h>
#include <platform/Event.h>

#include "AlignedBuffer.h"

namespace vantri {

class CTQBuffer {
public:
    // Every slot starts on the free queue, the last slot of the block first. A pool whose
    // block cannot be allocated hands out no slots.
    CTQBuffer(size_t slotSize, size_t slotCount);
    ~CTQBuffer();
    CTQBuffer(const CTQBuffer&) = delete;
    CTQBuffer& operator=(const CTQBuffer&) = delete;

    uint8_t* PopFree();
    void PushFree(uint8_t* slot);
    uint8_t* PopFull();
    void PushFull(uint8_t* slot);
    // Moves every full slot, front first, behind the free ones. Sets no event.
    void RecycleAll();

    // False when the block could not be allocated.
    bool valid() const { return storage.valid(); }
    size_t slotSize() const { return size; }
    size_t slotCount() const { return count; }
    // Whether `address` is the start of one of this pool's slots.
    bool ownsSlot(const uint8_t* address) const;

private:
    uint8_t* pop(std::deque<uint8_t*>& queue, platform::Event& pushed);

    platform::Event freeEvent{platform::Event::Reset::Auto, true};
    platform::Event fullEvent{platform::Event::Reset::Auto, true};
    platform::CriticalSection lock;  // guards fullQueue, freeQueue
    AlignedBuffer storage;
    size_t size;
    size_t count;
    std::deque<uint8_t*> fullQueue;
    std::deque<uint8_t*> freeQueue;
};

}  // namespace vantri
