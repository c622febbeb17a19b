/*
 * Compares, folds and trims text byte by byte, independent of the locale.
 */
#include "TextCase.h"

namespace platform {

namespace {

char foldAscii(char c)
{
    // Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged, so folding
    // cannot break them.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // Folding keeps the length, so different sizes settle it.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

std::string foldCase(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        c = foldAscii(c);
    return folded;
}

std::string trimBlanks(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    // Stopping at `first` makes all-blank text come out empty.
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

}  // namespace platform
