/*
 * Converts between UTF-8 and wide strings and formats wide text into strings or fixed buffers.
 * Both directions treat one wchar_t as one whole code point and put U+FFFD in place of what is not
 * valid, so conversion does not fail on bad input but may lose it. The two variadic functions
 * share formatWideV, which retries with larger buffers.
 */
#include <platform/WideText.h>

#include "Utf8.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A formatted text longer than this is taken as a formatting error rather than grown.
constexpr size_t kMaxFormattedLength = 1u << 20;

bool isValidCodePoint(char32_t c)
{
    // Excludes the surrogate range, which UTF-8 may not encode.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes one sequence at `pos`, moving past it; malformed input yields U+FFFD and moves
// one byte.
char32_t decodeUtf8(const std::string& text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // Refuses a stray continuation byte and leads above 0xF4, which would start beyond U+10FFFF.
    if (continuation < 0 || lead > 0xF4)
        return kReplacement;
    // The mask keeps the lead's payload bits, 0x0F for a three-byte sequence. E2 82 AC goes 0x2,
    // 0x82, 0x20AC.
    char32_t c = lead & (0x3F >> continuation);
    const size_t start = pos;
    for (int i = 0; i < continuation; ++i) {
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            // Back to the byte after the lead, so a valid character following a broken sequence is
            // still decoded.
            pos = start;
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum of 0x80.
    if (c < kSmallest[continuation] || !isValidCodePoint(c)) {
        pos = start;
        return kReplacement;
    }
    return c;
}

}  // namespace

void appendUtf8(std::string& out, char32_t c)
{
    if (!isValidCodePoint(c))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::wstring fromUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
        out += static_cast<wchar_t>(decodeUtf8(text, pos));
    return out;
}

std::wstring formatWideV(const wchar_t* format, va_list arguments)
{
    // vswprintf reports only failure when the buffer is too small, never the length needed.
    std::vector<wchar_t> buffer(256);
    while (true) {
        va_list copy;
        // Each attempt consumes its argument list, so every retry needs a fresh copy.
        va_copy(copy, arguments);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<size_t>(written));
        // Sizes grow from 256 by fours to 1048576, the last one tried. Other formatting errors run
        // through the same steps and also end in an empty string.
        if (buffer.size() >= kMaxFormattedLength)
            return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}

std::wstring formatWide(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = formatWideV(format, arguments);
    va_end(arguments);
    return text;
}

size_t formatWideInto(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    if (!buffer || count == 0)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    const std::wstring text = formatWideV(format, arguments);
    va_end(arguments);
    // Leaves room for the terminator and returns the length after cutting: "abcdef" with a count
    // of 4 stores "abc" and returns 3.
    const size_t length = std::min(text.size(), count - 1);
    text.copy(buffer, length);
    buffer[length] = L'\0';
    return length;
}

}  // namespace platform
