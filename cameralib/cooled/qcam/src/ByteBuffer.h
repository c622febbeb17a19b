#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace qcam {

// An owned byte buffer whose contents start undefined (frames are written whole before
// they are read), or zeroed for a reader that takes what it holds before anything is
// written. Allocation failure throws std::bad_alloc; the memory is asked for in the way
// that may fail (an allocator that refuses a large block ends the process when the
// throwing form is used under the sanitizers).
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size) { allocate(size); }

    void allocate(std::size_t newSize)
    {
        bytes.reset(new (std::nothrow) std::uint8_t[newSize]);
        length = bytes ? newSize : 0;
        if (!bytes) throw std::bad_alloc();
    }
    void allocateZeroed(std::size_t newSize)
    {
        allocate(newSize);
        std::memset(bytes.get(), 0, newSize);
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
