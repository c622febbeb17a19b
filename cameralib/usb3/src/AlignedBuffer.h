#pragma once

// 16-byte aligned frame and work buffers whose allocation and release are traced in the
// debug log's "windows" category, with the source and function that asked for them.

#include <cstddef>
#include <cstdint>

namespace vantri {

class AlignedBuffer {
public:
    AlignedBuffer() = default;
    // An empty buffer when the allocation fails (check valid()).
    AlignedBuffer(size_t size, const char* source, const char* function);
    ~AlignedBuffer();
    AlignedBuffer(AlignedBuffer&& other) noexcept;
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Frees the storage now, naming the function that releases it.
    void release(const char* function);

    bool valid() const { return storage != nullptr; }
    uint8_t* data() const { return storage; }
    size_t size() const { return length; }

private:
    uint8_t* storage = nullptr;
    size_t length = 0;
    const char* sourceName = "";
};

}  // namespace vantri
