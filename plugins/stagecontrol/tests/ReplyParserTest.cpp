/*
 * Feeds byte pieces to a ReplyParser and checks the position each call returns and, in several
 * cases, the bytes it keeps for the next one. The parser carries state between calls, so each case
 * starts with a new one and the order of its pieces matters. The tables cover split, cut, overlong
 * and malformed replies; the last test covers the limit on waiting bytes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ReplyParser.h"

using Stagora::ReplyParser;

// Each case feeds its pieces in order and expects, after each piece, the position it
// completes (or none).
TEST(ReplyParser, PiecesGiveThePositionsTheyComplete)
{
    // In the last case X0000 waits, the next read fills the field with four more zeros, and the
    // digit after them marks the number as too long. X12-45678 does fill its field, but the
    // conversion to a number fails.
    const struct {
        const char* what;
        std::vector<QByteArray> pieces;
        // One entry for each piece: the loop indexes both lists with the same i.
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
        {"a number longer than the field", {"X2147483648"}, {std::nullopt}, ""},
        {"a longer negative number", {"X-0000000042\r"}, {std::nullopt}, ""},
        {"a longer number, then a whole reply", {"X123456789X00000005"}, {5}, ""},
        {"a longer number across reads", {"X0000", "0000001"}, {std::nullopt, std::nullopt}, ""},
    };
    for (const auto& c : cases) {
        ReplyParser parser;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(parser.take(c.pieces[i]), c.positions[i]) << c.what << ", piece " << i;
        EXPECT_EQ(parser.pending(), c.pendingAfter) << c.what;
    }
}

// A reply cut by a line end after each of its lengths, the line end in the same read or the
// next, and followed by digits that would complete it: it yields no position, and the next
// whole reply still does.
TEST(ReplyParser, ReplyCutByALineEndGivesNoPosition)
{
    const QByteArray reply = "X-0001250";
    for (const QByteArray lineEnd : {"\r", "\n", "\r\n"}) {
        // Lengths 1 to 8 of the nine bytes; the full length would be a whole reply and rightly
        // give -1250.
        for (int length = 1; length < reply.size(); ++length) {
            const QByteArray cut = reply.left(length);
            // Eight digits are enough to fill a field cut at any length, so a parser that read on
            // past the line end would report a position. The last reading sends the true remainder
            // instead: after X-00 and the line end comes 01250.
            const std::vector<std::vector<QByteArray>> readings = {
                {cut + lineEnd + "12345678" + lineEnd},
                {cut + lineEnd, "12345678" + lineEnd},
                {cut, lineEnd + "12345678"},
                {cut, lineEnd, reply.mid(length)},
            };
            for (const auto& pieces : readings) {
                ReplyParser parser;
                QByteArray fed;
                for (const QByteArray& piece : pieces) {
                    fed += piece;
                    // Percent encoding makes the CR and LF visible in the failure message.
                    EXPECT_EQ(parser.take(piece), std::optional<int>()) << "after " << fed.toPercentEncoding().constData();
                }
                EXPECT_EQ(parser.take("X00000042\r"), std::optional<int>(42)) << fed.toPercentEncoding().constData();
            }
        }
    }
}

// Whole replies as a controller ends its lines, alone or after a cut one.
TEST(ReplyParser, WholeRepliesWithLineEndsGiveTheirPositions)
{
    const struct {
        QByteArray bytes;
        int position;
    } cases[] = {
        {"X-0001250\r", -1250},
        {"X-0001250\r\n", -1250},
        {"\r\nX00004711\n", 4711},
        {"X00 00 00 42\r\n", 42},
        {"X0001\r\nX00000300\r\n", 300},
        {"X00000100\rX00000200\r", 200},
    };
    for (const auto& c : cases) {
        ReplyParser parser;
        EXPECT_EQ(parser.take(c.bytes), std::optional<int>(c.position)) << c.bytes.toPercentEncoding().constData();
        // The line end left after the last reply contains no X, so nothing is kept.
        EXPECT_EQ(parser.pending(), "") << c.bytes.toPercentEncoding().constData();
    }
}

TEST(ReplyParser, WaitingBytesAreBounded)
{
    ReplyParser parser;
    EXPECT_FALSE(parser.take(QByteArray(1000, 'n')).has_value());
    EXPECT_TRUE(parser.pending().isEmpty()) << "nothing before an X is kept";
    // The X starts a reply and the blanks never fill its field, so all 257 bytes would wait; that
    // is one over the limit, and the parser drops them.
    EXPECT_FALSE(parser.take("X" + QByteArray(ReplyParser::kMaxPending, ' ')).has_value());
    EXPECT_LE(parser.pending().size(), ReplyParser::kMaxPending);
    // Dropping the waiting bytes leaves the parser ready for the next whole reply.
    EXPECT_EQ(parser.take("X00000009"), std::optional<int>(9));
}
