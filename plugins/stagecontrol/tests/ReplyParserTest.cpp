#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ReplyParser.h"

using Stagora::ReplyParser;

// Each case feeds its pieces in order and expects, after each piece, the position it
// completes (or none).
TEST(ReplyParser, PiecesGiveThePositionsTheyComplete)
{
    const struct {
        const char* what;
        std::vector<QByteArray> pieces;
        std::vector<std::optional<int>> positions;
        QByteArray pendingAfter;
    } cases[] = {
        {"noise, then the rest", {"noiseX0000", "1234\r"}, {std::nullopt, 1234}, ""},
        {"negative", {"X-0000042"}, {-42}, ""},
        {"blanks between the pairs", {"X00 00 00 42"}, {42}, ""},
        {"all digits", {"X00004711"}, {4711}, ""},
        {"a field that is no number is dropped", {"X12-45678"}, {std::nullopt}, ""},
        {"the newest of two replies counts", {"X00000100X00000200"}, {200}, ""},
        {"a reply cut short by the next", {"X0000X00000300"}, {300}, ""},
        {"a reply and the start of the next", {"X00000001X-00"}, {1}, "X-00"},
        {"split over three reads", {"X-", "00012", "50"}, {std::nullopt, std::nullopt, -1250}, ""},
        {"answers to other commands wait for an X", {"OK\r", "X00000007"}, {std::nullopt, 7}, ""},
    };
    for (const auto& c : cases) {
        ReplyParser parser;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(parser.take(c.pieces[i]), c.positions[i]) << c.what << ", piece " << i;
        EXPECT_EQ(parser.pending(), c.pendingAfter) << c.what;
    }
}

TEST(ReplyParser, WaitingBytesAreBounded)
{
    ReplyParser parser;
    EXPECT_FALSE(parser.take(QByteArray(1000, 'n')).has_value());
    EXPECT_TRUE(parser.pending().isEmpty()) << "nothing before an X is kept";
    EXPECT_FALSE(parser.take("X" + QByteArray(ReplyParser::kMaxPending, ' ')).has_value());
    EXPECT_LE(parser.pending().size(), ReplyParser::kMaxPending);
    EXPECT_EQ(parser.take("X00000009"), std::optional<int>(9));
}
