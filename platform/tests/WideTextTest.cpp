/*
 * Pins down the UTF-8/wide conversions and the wide printf-style formatters, including malformed
 * input, long output and buffers that are too small or missing.
 */
#include <platform/WideText.h>

#include <gtest/gtest.h>

TEST(WideText, ConvertsBetweenUtf8AndWideText)
{
    const struct {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Taget 0x3000", L"Taget 0x3000"},
        {"\xE6\xAD\xA4\xE4\xBA\xA7\xE5\x93\x81", L"\u6b64\u4ea7\u54c1"},
        {"\xC3\xA9\xF0\x9F\x93\xB7", L"\u00e9\U0001F4F7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::fromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(platform::toUtf8(c.wide), c.utf8) << c.utf8;
    }
}

TEST(WideText, InvalidInputBecomesReplacementCharacters)
{
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFFb"
    // would be read as one escape.
    EXPECT_EQ(platform::fromUtf8("a\xFF" "b"), L"a\uFFFDb");
    // Each stray byte gets its own U+FFFD: two bytes in, two characters out.
    EXPECT_EQ(platform::fromUtf8("\xE6\xAD"), L"\uFFFD\uFFFD") << "a cut sequence";
    EXPECT_EQ(platform::fromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD") << "an overlong form";
    EXPECT_EQ(platform::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::toUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(WideText, FormatsWideArgumentsWithLsAtAnyLength)
{
    EXPECT_EQ(platform::formatWide(L"%ls: %d/%s", L"Resolution", 1280, "narrow"), L"Resolution: 1280/narrow");
    const std::wstring longName(5000, L'x');
    EXPECT_EQ(platform::formatWide(L"[%ls]", longName.c_str()), L"[" + longName + L"]");
}

TEST(WideText, FormatIntoCutsToTheBufferAndTerminates)
{
    wchar_t buffer[8];
    // "Gain=12345" needs 10 characters; 8 slots hold 7 and the terminator, and the result counts
    // only those 7.
    EXPECT_EQ(platform::formatWideInto(buffer, 8, L"%ls=%d", L"Gain", 12345), 7u);
    EXPECT_EQ(std::wstring(buffer), L"Gain=12");
    EXPECT_EQ(platform::formatWideInto(buffer, 8, L"%d", 5), 1u);
    EXPECT_EQ(std::wstring(buffer), L"5");
    EXPECT_EQ(platform::formatWideInto(buffer, 0, L"%d", 5), 0u);
    EXPECT_EQ(platform::formatWideInto(nullptr, 8, L"%d", 5), 0u);
}
