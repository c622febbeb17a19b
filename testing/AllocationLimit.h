#pragma once

// A test program whose sanitizer allocator refuses blocks over a limit, as a machine short of
// memory does: malloc returns null for larger blocks (the sanitizers' operator new ends the
// process instead, so code under test asks for such blocks only in ways that may fail). A program
// states OVIK_ALLOCATION_LIMIT_MB(n) once at file scope (visible, so that the sanitizer
// runtime finds its options); its tests begin with OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT(), as a
// build without a sanitizer has no limit.

#include <gtest/gtest.h>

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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAllocationLimitApplies = true;
#else
inline constexpr bool kAllocationLimitApplies = false;
#endif
}  // namespace ovik::testing

#define OVIK_SKIP_WITHOUT_ALLOCATION_LIMIT()            \
    if (!::ovik::testing::kAllocationLimitApplies)     \
    GTEST_SKIP() << "the allocation limit needs a sanitizer build"
