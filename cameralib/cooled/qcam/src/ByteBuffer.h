#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace qcam {

// An owned byte buffer whose contents start undefined (frames are written whole before
// they are read). Allocation failure throws std::bad_alloc.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size) { allocate(size); }

    void allocate(std::size_t newSize)
    {
        bytes.reset(new std::uint8_t[newSize]);
        length = newSize;
    }
    void release()
    {
        bytes.reset();
        length = 0;
    }
    void swap(ByteBuffer& other) noexcept
    {
        std::swap(bytes, other.bytes);
        std::swap(length, other.length);
    }

    std::uint8_t* data() const { return bytes.get(); }
    std::size_t size() const { return length; }
    explicit operator bool() const { return bytes != nullptr; }

private:
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
};

}  // namespace qcam
