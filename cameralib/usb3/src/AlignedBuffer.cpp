/*
 * Hands out 16-byte aligned storage with a single owner: construction allocates, moving transfers
 * the pointer, and destruction, move assignment or an explicit call end in the one release
 * function that logs and frees.
 */
#include "AlignedBuffer.h"

#include <cinttypes>
#include <cstdlib>
#include <utility>

#include "DebugLog.h"

namespace vantri {

namespace {

constexpr size_t kAlignment = 16;

}  // namespace

AlignedBuffer::AlignedBuffer(size_t size, const char* source, const char* function) : sourceName(source)
{
    // aligned_alloc is given a multiple of the alignment: 33 becomes 48. A size of 0 still asks
    // for 16 bytes, so valid() does not mistake an empty request for a failure.
    const size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
    storage = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded));
    length = storage ? size : 0;
    TQ_LOG(kLogWindows, kLogInfo, "_aligned_malloc(p:0x%08" PRIXPTR ",s:%zu) at %s:%d, in:%s\r\n",
           reinterpret_cast<uintptr_t>(storage), size, source, __LINE__, function);
}

AlignedBuffer::~AlignedBuffer()
{
    release("~AlignedBuffer");
}

AlignedBuffer::AlignedBuffer(AlignedBuffer&& other) noexcept
    : storage(std::exchange(other.storage, nullptr)), length(std::exchange(other.length, 0)), sourceName(other.sourceName)
{
}

AlignedBuffer& AlignedBuffer::operator=(AlignedBuffer&& other) noexcept
{
    // Without this test, self-assignment would free the storage before taking it over.
    if (this != &other) {
        release("operator=");
        storage = std::exchange(other.storage, nullptr);
        length = std::exchange(other.length, 0);
        sourceName = other.sourceName;
    }
    return *this;
}

void AlignedBuffer::release(const char* function)
{
    if (!storage)
        return;
    TQ_LOG(kLogWindows, kLogInfo, "_aligned_free(p:0x%08" PRIXPTR ") at %s:%d, in:%s\r\n",
           reinterpret_cast<uintptr_t>(storage), sourceName, __LINE__, function);
    std::free(storage);
    storage = nullptr;
    length = 0;
}

}  // namespace vantri
