#pragma once

// A test program whose allocator hands out every large block full of 0xFF bytes, in every
// build: code that reads such a block before writing it reads 0xFF, as it would read a bright
// frame that the block held before (glibc's allocator hands freed blocks back as they were;
// the sanitizers' allocators map large blocks afresh, zeroed, so without this a read before
// a write goes unseen there). A program calls fillLargeBlocks() once, before it allocates
// what it tests; true when the allocator now fills.
//
// Plain build: glibc's perturbation byte (0x100: 0xFF in the blocks it hands out, of every
// size, and 0 in those it takes back). Sanitizer builds: the runtime's allocation hook fills
// each block of kLargeBlock bytes or more. The hook runs for calloc's blocks too, so a
// program that uses this asks calloc for no block that large.

#include <cstddef>
#include <cstring>

#if !defined(OVIK_ADDRESS_SANITIZER) && !defined(OVIK_THREAD_SANITIZER)
#include <malloc.h>
#endif

namespace ovik::testing {

inline constexpr std::size_t kLargeBlock = std::size_t{1} << 20;

}  // namespace ovik::testing

#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)

// The sanitizer runtime's hooks (its public interface; GCC ships no header). Both hooks must
// be given.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                                         void (*onRelease)(const volatile void*));

namespace ovik::testing {

namespace largeblocks {

inline void fill(const volatile void* block, std::size_t size)
{
    if (size >= kLargeBlock) std::memset(const_cast<void*>(block), 0xFF, size);
}

inline void leave(const volatile void*) {}

}  // namespace largeblocks

inline bool fillLargeBlocks()
{
    return __sanitizer_install_malloc_and_free_hooks(largeblocks::fill, largeblocks::leave) != 0;
}

}  // namespace ovik::testing

#else

namespace ovik::testing {

inline bool fillLargeBlocks()
{
    return mallopt(M_PERTURB, 0x100) == 1;
}

}  // namespace ovik::testing

#endif
