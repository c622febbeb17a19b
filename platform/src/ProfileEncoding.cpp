/*
 * Converts profile files between their stored bytes and UTF-8 text. The first two bytes choose the
 * encoding; decoding drops the UTF-16 mark and encoding puts it back, so a file keeps its form
 * through an edit. 8-bit files pass both ways unchanged and unchecked. Malformed input to a UTF-16
 * conversion gives nullopt, so no partly converted text comes back.
 */
#include "ProfileEncoding.h"

#include "Utf8.h"

#include <cstdint>

namespace platform {

namespace {

const std::string kLittleEndianMark = "\xFF\xFE";
const std::string kBigEndianMark = "\xFE\xFF";

bool startsWith(const std::string& bytes, const std::string& prefix)
{
    // A file shorter than the mark compares unequal, so empty and one-byte files count as 8-bit.
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

// The code point of the UTF-8 sequence at pos, moving past it; nullopt when malformed
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> nextUtf8(const std::string& text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    // -1 marks a stray continuation byte, 0x80 to 0xBF, which cannot lead.
    const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (continuation < 0 || lead > 0xF4 || pos + continuation > text.size())
        return std::nullopt;
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, so c goes from 0x2 to 0x82
    // to 0x20AC.
    char32_t c = lead & (0x3F >> continuation);
    for (int i = 0; i < continuation; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos++]);
        if ((byte & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused as overlong.
    if (c < kSmallest[continuation] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return c;
}

}  // namespace

ProfileEncoding profileEncodingOf(const std::string& bytes)
{
    if (startsWith(bytes, kLittleEndianMark))
        return ProfileEncoding::Utf16LittleEndian;
    if (startsWith(bytes, kBigEndianMark))
        return ProfileEncoding::Utf16BigEndian;
    return ProfileEncoding::EightBit;
}

std::optional<std::string> decodeProfile(const std::string& bytes, ProfileEncoding encoding)
{
    if (encoding == ProfileEncoding::EightBit)
        return bytes;
    // An even length also lets unit(i) read byte i + 1 without a check of its own.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const bool little = encoding == ProfileEncoding::Utf16LittleEndian;
    auto unit = [&](size_t i) -> char16_t {
        const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(little ? second << 8 | first : first << 8 | second);
    };
    std::string text;
    for (size_t i = kLittleEndianMark.size(); i < bytes.size(); i += 2) {
        const char16_t high = unit(i);
        if (high < 0xD800 || high > 0xDFFF) {
            appendUtf8(text, high);
            continue;
        }
        // A low surrogate came first, or the text ends before the second half.
        if (high > 0xDBFF || i + 2 >= bytes.size())
            return std::nullopt;
        const char16_t low = unit(i + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            return std::nullopt;
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(text, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low half, on top of the loop's own step.
        i += 2;
    }
    return text;
}

std::optional<std::string> encodeProfile(const std::string& text, ProfileEncoding encoding)
{
    if (encoding == ProfileEncoding::EightBit)
        return text;
    const bool little = encoding == ProfileEncoding::Utf16LittleEndian;
    std::string bytes = little ? kLittleEndianMark : kBigEndianMark;
    auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    };
    for (size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> c = nextUtf8(text, pos);
        if (!c)
            return std::nullopt;
        if (*c < 0x10000) {
            put(*c);
        } else {
            // The reverse split: 0x1F600 leaves 0xF600, whose upper bits give D83D and lower ten
            // bits DE00.
            put(0xD800 + ((*c - 0x10000) >> 10));
            put(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

}  // namespace platform
