#pragma once

// A test program whose sanitizer allocator refuses blocks over a limit, as a machine short of
// memory does: malloc returns null for larger blocks (the sanitizers' operator new ends the
// process instead, so code under test asks for such blocks only in ways that may fail). A program
// states OVIK_ALLOCATION_LIMIT_MB(n) once at file scope (visible, so that the sanitizer
// runtime finds its options); its tests begin with OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT(), as a
// build without a sanitizer has no limit.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#define OVIK_ALLOCATION_LIMIT_MB(megabytes)                                                        \
    extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()         \
    {                                                                                              \
        return "max_allocation_size_mb=" #megabytes ":allocator_may_return_null=1";                \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options()         \
    {                                                                                              \
        return "max_allocation_size_mb=" #megabytes ":allocator_may_return_null=1";                \
    }

namespace ovik::testing {
#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)
inline constexpr bool kAllocationLimitApplies = true;
#else
inline constexpr bool kAllocationLimitApplies = false;
#endif
}  // namespace ovik::testing

#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)
// The sanitizer runtime's allocator statistics (its public interface; GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ovik::testing {

// The bytes the process's allocator holds for its live blocks: the sanitizer's count in a
// sanitizer build, else malloc's bytes in use. Work that keeps nothing leaves it where it was.
inline std::size_t heldBytes()
{
#if defined(OVIK_ADDRESS_SANITIZER) || defined(OVIK_THREAD_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace ovik::testing

#define OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT()            \
    if (!::ovik::testing::kAllocationLimitApplies)     \
    GTEST_SKIP() << "the allocation limit needs a sanitizer build"

// A program may also refuse one allocation of its choosing: OVIK_FAILING_OPERATOR_NEW() at
// file scope replaces the global operator new with one over malloc, which throws
// std::bad_alloc where malloc refuses a block (as a process without a sanitizer does), and
// while an AllocationFault lives, the allocation it names among those its thread makes is
// refused. Other threads allocate as before, so simulators in the process run on.
namespace ovik::testing {

class AllocationFault {
public:
    // Lets `allocationsThatSucceed` allocations of this thread through and refuses the next.
    explicit AllocationFault(long allocationsThatSucceed)
    {
        refusedCount() = 0;
        countdown() = allocationsThatSucceed;
    }
    ~AllocationFault() { countdown() = -1; }
    AllocationFault(const AllocationFault&) = delete;
    AllocationFault& operator=(const AllocationFault&) = delete;

    bool refusedOne() const { return refusedCount() > 0; }

    static bool refuseThisAllocation() noexcept
    {
        long& left = countdown();
        if (left < 0) return false;
        if (left-- > 0) return false;
        ++refusedCount();
        return true;
    }

private:
    static long& countdown() noexcept
    {
        thread_local long left = -1;
        return left;
    }
    static long& refusedCount() noexcept
    {
        thread_local long refused = 0;
        return refused;
    }
};

}  // namespace ovik::testing

#define OVIK_FAILING_OPERATOR_NEW()                                                                \
    void* operator new(std::size_t size)                                                           \
    {                                                                                              \
        void* block = ::ovik::testing::AllocationFault::refuseThisAllocation()                     \
                          ? nullptr                                                                \
                          : std::malloc(size > 0 ? size : 1);                                      \
        if (block == nullptr) throw std::bad_alloc();                                              \
        return block;                                                                              \
    }                                                                                              \
    void* operator new[](std::size_t size) { return ::operator new(size); }                        \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept                           \
    {                                                                                              \
        try {                                                                                      \
            return ::operator new(size);                                                           \
        } catch (const std::bad_alloc&) {                                                          \
            return nullptr;                                                                        \
        }                                                                                          \
    }                                                                                              \
    void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept                     \
    {                                                                                              \
        return ::operator new(size, tag);                                                          \
    }                                                                                              \
    void operator delete(void* block) noexcept { std::free(block); }                               \
    void operator delete[](void* block) noexcept { std::free(block); }                             \
    void operator delete(void* block, std::size_t) noexcept { std::free(block); }                  \
    void operator delete[](void* block, std::size_t) noexcept { std::free(block); }                \
    void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }        \
    void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
