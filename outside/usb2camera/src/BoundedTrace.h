#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace outside::usb2 {

// Appends to a trace of what a simulated camera received, keeping at most `limit` entries:
// a full trace drops its older half. A camera that streams for hours, or is opened and
// closed again and again, writes its registers every time; its trace must not grow with it.
template <typename Entry>
void appendToTrace(std::vector<Entry>& trace, Entry entry, std::size_t limit)
{
    if (trace.size() >= limit)
        trace.erase(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(limit / 2));
    trace.push_back(std::move(entry));
}

}  // namespace outside::usb2
