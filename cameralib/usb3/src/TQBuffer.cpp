/*
 * Moves equal slots of one allocation between a free and a full queue, so that one side can fill
 * them while another empties them. A popped slot is in neither queue, and stays with the caller
 * until it is pushed again.
 */
#include "TQBuffer.h"

namespace vantri {

namespace {

constexpr uint32_t kPopWaitMs = 10;

}  // namespace

CTQBuffer::CTQBuffer(size_t slotSize, size_t slotCount)
    : storage(slotSize * slotCount, "TQBuffer", "CTQBuffer::CTQBuffer"), size(slotSize), count(slotCount)
{
    // With no slots both queues start empty, and a pop then ends in null.
    if (!storage.valid())
        count = 0;
    for (size_t slot = count; slot > 0; --slot)
        freeQueue.push_back(storage.data() + (slot - 1) * size);
}

CTQBuffer::~CTQBuffer()
{
    storage.release("CTQBuffer::~CTQBuffer");
}

uint8_t* CTQBuffer::pop(std::deque<uint8_t*>& queue, platform::Event& pushed)
{
    {
        platform::CriticalSectionLock guard(lock);
        if (!queue.empty()) {
            uint8_t* slot = queue.front();
            queue.pop_front();
            return slot;
        }
    }
    // Waits outside the lock, which the pusher needs. The answer is null even when a push ends the
    // wait, so callers have to call again.
    pushed.wait(kPopWaitMs);
    return nullptr;
}

uint8_t* CTQBuffer::PopFree()
{
    return pop(freeQueue, freeEvent);
}

uint8_t* CTQBuffer::PopFull()
{
    return pop(fullQueue, fullEvent);
}

void CTQBuffer::PushFree(uint8_t* slot)
{
    {
        platform::CriticalSectionLock guard(lock);
        freeQueue.push_back(slot);
    }
    freeEvent.set();
}

void CTQBuffer::PushFull(uint8_t* slot)
{
    {
        platform::CriticalSectionLock guard(lock);
        fullQueue.push_back(slot);
    }
    fullEvent.set();
}

void CTQBuffer::RecycleAll()
{
    platform::CriticalSectionLock guard(lock);
    while (!fullQueue.empty()) {
        freeQueue.push_back(fullQueue.front());
        fullQueue.pop_front();
    }
}

bool CTQBuffer::ownsSlot(const uint8_t* address) const
{
    if (!address || count == 0 || address < storage.data())
        return false;
    const size_t offset = static_cast<size_t>(address - storage.data());
    // With size 100 and count 4, offset 200 passes while 250 and 400 do not.
    return offset < size * count && offset % size == 0;
}

}  // namespace vantri
