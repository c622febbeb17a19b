#pragma once

#include <string>

namespace tqvorere {

// Message boxes of the library: no owner window; `title` may be empty.
enum class MessageIcon { None, Error };
void showMessage(const std::string& text, const std::string& title = std::string(), MessageIcon icon = MessageIcon::None);

// printf-style formatting into a string (formats are always constants of the library).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tqvorere
