#pragma once

// Fault results that make a simulated driver operation throw instead of answering, as a
// driver written in C++ that lets an exception escape would: std::bad_alloc, or
// std::runtime_error for any other failure.

#include <climits>
#include <new>
#include <stdexcept>

namespace outside::usb3 {

inline constexpr int kThrowOutOfMemory = INT_MIN;
inline constexpr int kThrowFailure = INT_MIN + 1;

// Throws for the two results above; any other result is left to the caller.
inline void throwIfAsked(int result)
{
    if (result == kThrowOutOfMemory)
        throw std::bad_alloc();
    if (result == kThrowFailure)
        throw std::runtime_error("simulated driver failure");
}

}  // namespace outside::usb3
