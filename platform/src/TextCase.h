#pragma once

#include <string>

namespace platform {

// Names compared as Windows compares registry and profile names: ASCII letters without
// regard to case, every other byte as it stands.
bool equalsIgnoringCase(const std::string& a, const std::string& b);
// The name with its ASCII letters in lower case: equal for names that compare equal above.
std::string foldCase(const std::string& text);

// Text without leading and trailing blanks (space, tab, CR).
std::string trimBlanks(const std::string& text);

}  // namespace platform
