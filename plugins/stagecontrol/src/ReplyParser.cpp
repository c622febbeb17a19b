#include "ReplyParser.h"

namespace Stagora {

namespace {

constexpr char kReplyStart = 'X';
constexpr int kFieldLength = 8;

bool isFieldCharacter(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

// A line end ends whatever reply came before it: one cut there is never completed by later
// bytes.
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

std::optional<int> ReplyParser::take(const QByteArray& bytes)
{
    buffer.append(bytes);
    std::optional<int> newest;
    int start = buffer.indexOf(kReplyStart);
    while (start >= 0) {
        QByteArray field;
        int cut = -1;  // where the next reply or a line end cut this one short
        int at = start + 1;
        for (; at < buffer.size() && field.size() < kFieldLength; ++at) {
            const char c = buffer.at(at);
            if (c == kReplyStart || isLineEnd(c)) {
                cut = at;
                break;
            }
            if (isFieldCharacter(c))
                field.append(c);
        }
        if (cut >= 0) {
            start = buffer.indexOf(kReplyStart, cut);
            continue;
        }
        if (field.size() < kFieldLength) {
            buffer.remove(0, start);
            if (buffer.size() > kMaxPending)
                buffer.clear();
            return newest;
        }
        if (at < buffer.size() && isFieldCharacter(buffer.at(at))) {
            // A number longer than the field: its first eight characters are no position.
            while (at < buffer.size() && isFieldCharacter(buffer.at(at)))
                ++at;
            ++overlong;
        } else {
            bool number = false;
            const int value = field.toInt(&number, 10);
            if (number)
                newest = value;
        }
        buffer.remove(0, at);
        start = buffer.indexOf(kReplyStart);
    }
    buffer.clear();
    return newest;
}

}  // namespace Stagora
