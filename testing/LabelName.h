#pragma once

// A parameterised test's name made of its case's label: the label's letters and digits.

#include <cctype>
#include <string>

namespace ovik::testing {

inline std::string labelName(const char* label)
{
    std::string name;
    for (const char* c = label; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

}  // namespace ovik::testing
