/*
 * Keeps one process-wide flag, on by default.
 */
#include "Base/KitSwitch.h"

#include <atomic>

namespace {

// Relaxed access is enough because no other data is published through the flag.
std::atomic<bool> useZel{true};

}  // namespace

bool YrBaseIsUseZel()
{
    return useZel.load(std::memory_order_relaxed);
}

void YrBaseSetUseZel(bool value)
{
    useZel.store(value, std::memory_order_relaxed);
}
