// libFuzzer harness for the stage controller's position replies: the input is cut into
// pieces as reads would deliver them (each piece's length from its first byte) and fed to
// the parser, which must never keep more than its bound nor report a position that no
// whole reply in the bytes fed so far carries (a number longer than the field, seen in one
// read, carries none).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ReplyParser.h"

namespace {

constexpr std::size_t kFieldLength = 8;

struct WholeReply {
    std::size_t end;  // just past its last field character
    long position;
};

bool isField(const std::string& field)
{
    if (field.size() != kFieldLength || !(field[0] == '-' || std::isdigit(static_cast<unsigned char>(field[0]))))
        return false;
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            return false;
    }
    return true;
}

bool isFieldCharacter(char c)
{
    return c == '-' || std::isdigit(static_cast<unsigned char>(c));
}

// The whole replies in the bytes: an 'X', then eight characters, each '-' or a digit,
// before another 'X' or a line end; other characters between them are skipped. Only a
// field that is a decimal number, a '-' at most in front, carries a position, and none
// that a further '-' or digit follows in the same read (readEnds: where each read ended).
std::vector<WholeReply> wholeReplies(const std::string& bytes, const std::set<std::size_t>& readEnds)
{
    std::vector<WholeReply> replies;
    for (std::size_t start = 0; start < bytes.size(); ++start) {
        if (bytes[start] != 'X')
            continue;
        std::string field;
        std::size_t at = start + 1;
        for (; at < bytes.size() && field.size() < kFieldLength; ++at) {
            const char c = bytes[at];
            if (c == 'X' || c == '\r' || c == '\n')
                break;
            if (isFieldCharacter(c))
                field += c;
        }
        const bool longerInOneRead = at < bytes.size() && isFieldCharacter(bytes[at]) && readEnds.count(at) == 0;
        if (isField(field) && !longerInOneRead)
            replies.push_back({at, std::strtol(field.c_str(), nullptr, 10)});
    }
    return replies;
}

bool carriedByAWholeReply(const std::vector<WholeReply>& replies, std::size_t fed, int position)
{
    for (const WholeReply& reply : replies) {
        if (reply.end <= fed && reply.position == position)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces;
    std::string stream;
    std::set<std::size_t> readEnds;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = 1 + data[at] % 24;
        ++at;
        const std::size_t taken = length < size - at ? length : size - at;
        pieces.emplace_back(reinterpret_cast<const char*>(data + at), taken);
        stream += pieces.back();
        readEnds.insert(stream.size());
        at += taken;
    }
    const std::vector<WholeReply> replies = wholeReplies(stream, readEnds);

    Stagora::ReplyParser parser;
    std::size_t fed = 0;
    for (const std::string& piece : pieces) {
        fed += piece.size();
        if (const auto position = parser.take(QByteArray(piece.data(), static_cast<int>(piece.size())))) {
            if (!carriedByAWholeReply(replies, fed, *position))
                std::abort();
        }
        if (parser.pending().size() > Stagora::ReplyParser::kMaxPending)
            std::abort();
    }
    return 0;
}
