/*
 * Parses an edit's text by hand, so that overlong numbers saturate and any stray character, even a
 * space, means no number.
 */
#include "Dialog.h"

#include <climits>
#include <cstdint>

namespace yrgige::pages {

std::optional<int> DialogControls::number(int id, bool isSigned) const
{
    const std::string digits = text(id);
    size_t at = 0;
    const bool negative = isSigned && !digits.empty() && digits[0] == '-';
    if (negative)
        ++at;
    if (at == digits.size())
        return std::nullopt;
    int64_t value = 0;
    for (; at < digits.size(); ++at) {
        if (digits[at] < '0' || digits[at] > '9')
            return std::nullopt;
        // Stops growing past INT_MAX, so the 64-bit value cannot overflow, while the remaining
        // characters are still checked.
        if (value <= INT_MAX)
            value = value * 10 + (digits[at] - '0');
    }
    if (negative)
        value = -value;
    return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

}  // namespace yrgige::pages
