/*
 * Shows library messages through the platform's message box and builds their text in two passes,
 * the first of which only measures.
 */
#include "Messages.h"

#include <platform/MessageBox.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace tqvorere {

void showMessage(const std::string& text, const std::string& title, MessageIcon icon)
{
    platform::messageBox(text, title, icon == MessageIcon::Error ? platform::kMessageBoxIconError : platform::kMessageBoxOk);
}

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up its list, so it gets a copy and args stays fresh for the second pass.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error gives a negative size and ends as empty text.
    std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return std::string(text.data());
}

}  // namespace tqvorere
