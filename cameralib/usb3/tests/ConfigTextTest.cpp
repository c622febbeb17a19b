// Choices of new-model configuration texts: parsing the driver's "sel:" list, finding the
// current choice and writing a chosen one.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConfigText.h"

using namespace vantri;

namespace {

// Value-initialised to zero, so the name and value, copied to at most one byte short of their
// fields, stay terminated. The choices may fill their whole field and then have no terminator.
HalixConfigText request(const std::string& choices, const std::string& value = "")
{
    HalixConfigText text{};
    std::strncpy(text.name, "PixelRate", sizeof text.name - 1);
    std::memcpy(text.choices, choices.data(), std::min(choices.size(), sizeof text.choices));
    std::strncpy(text.value, value.c_str(), sizeof text.value - 1);
    return text;
}

// No bar before the first number: a count of 3 gives "sel:0|1|2".
std::string manyChoices(int count)
{
    std::string list = "sel:";
    for (int i = 0; i < count; ++i)
        list += (i ? "|" : "") + std::to_string(i);
    return list;
}

TEST(ConfigText, ChoicesOfTheList)
{
    // The parser is to see 255 characters: "sel:A|" takes 6, which leaves 249 of the 250 b's, and
    // C is never reached.
    const std::string beyondWindow = "sel:A|" + std::string(250, 'b') + "|C";
    // Blanks around a choice are trimmed, empty choices skipped, and a semicolon ends the list, so
    // Slow is dropped.
    const struct {
        std::string list;
        std::vector<std::string> choices;
    } cases[] = {
        {"sel: Normal |\t Fast ;Slow", {"Normal", "Fast"}},
        {"sel:Normal||Fast|", {"Normal", "Fast"}},
        {"mode sel:One|Two", {"One", "Two"}},
        {"Normal|Fast", {}},
        {"sel:", {}},
        {"sel: ;", {}},
        {beyondWindow, {"A", std::string(249, 'b')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(configChoices(request(c.list)), c.choices) << c.list;
    const std::vector<std::string> limited = configChoices(request(manyChoices(40)));
    // Must hold before back() is called, which is undefined on an empty vector. Of 40 choices the
    // first 32 stay, 0 to 31.
    ASSERT_EQ(limited.size(), kMaximumChoices);
    EXPECT_EQ(limited.back(), "31");
}

TEST(ConfigText, TheCurrentValueIsFoundExactly)
{
    const struct {
        std::string list;
        std::string value;
        int result;
        int index;
    } cases[] = {
        {"sel: Normal | Fast ;", "Fast", 1, 1},
        {"sel: Normal | Fast ;", "Normal", 1, 0},
        {"sel: Normal | Fast ;", "fast", 0, -9},
        {"Normal|Fast", "Fast", -1, -9},
    };
    for (const auto& c : cases) {
        // A value no lookup gives, so that a failed one (0 for no match, -1 for no "sel:" list)
        // shows it left the index alone.
        int index = -9;
        EXPECT_EQ(SdkGetConfigSel(request(c.list, c.value), &index), c.result) << c.value;
        EXPECT_EQ(index, c.index) << c.value;
    }
}

TEST(ConfigText, AChosenValueIsWrittenWithinItsField)
{
    // Refused indexes keep "old": with two choices, 2 is past the end (-5) and -1 below the start
    // (-4). An overlong choice is cut to 47 characters and still succeeds.
    const struct {
        std::string list;
        int index;
        int result;
        std::string value;
    } cases[] = {
        {"sel: Normal | Fast ;", 1, 1, "Fast"},
        {"sel: Normal | Fast ;", 2, -5, "old"},
        {"sel: Normal | Fast ;", -1, -4, "old"},
        {"Normal|Fast", 0, -1, "old"},
        {"sel:" + std::string(100, 'x'), 0, 1, std::string(47, 'x')},
    };
    for (const auto& c : cases) {
        HalixConfigText text = request(c.list, "old");
        // Taken by size, not up to a terminator, so a change to any byte of the field shows.
        const std::string choicesBefore(text.choices, sizeof text.choices);
        EXPECT_EQ(SdkSetConfigSel(text, c.index), c.result) << c.list << " " << c.index;
        EXPECT_EQ(std::string(text.value, strnlen(text.value, sizeof text.value)), c.value) << c.index;
        EXPECT_EQ(std::string(text.choices, sizeof text.choices), choicesBefore) << "the list stays whole";
    }
}

}  // namespace
