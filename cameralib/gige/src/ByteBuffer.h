#pragma once

// A frame-sized block of bytes whose allocation may fail without an exception: a large frame
// on a machine short of memory is an error to report, not the end of the process.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace yrgige {

class ByteBuffer {
public:
    // `bytes` zeroed bytes; false (and empty) when they cannot be allocated.
    bool allocate(size_t bytes)
    {
        if (bytes == length && block) {
            std::fill(block.get(), block.get() + length, uint8_t(0));
            return true;
        }
        release();
        if (bytes == 0)
            return true;
        block.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
        length = block ? bytes : 0;
        return block != nullptr;
    }
    // Keeps the bytes when the size is already `bytes`; otherwise as allocate().
    bool resize(size_t bytes) { return bytes == length || allocate(bytes); }
    void release()
    {
        block.reset();
        length = 0;
    }
    uint8_t* data() { return block.get(); }
    const uint8_t* data() const { return block.get(); }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> block;
    size_t length = 0;
};

}  // namespace yrgige
