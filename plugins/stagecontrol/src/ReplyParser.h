#pragma once

#include <QByteArray>
#include <optional>

namespace Stagora {

// The stage controller's position replies: 'X' and eight characters, each '-' or a
// digit (X-0001250 is -1250); other characters after the 'X' are skipped, whatever
// precedes it is noise. Bytes arrive in any pieces. A field that is no number (X12-45678)
// is dropped; a reply cut short by a new 'X' or by a line end (CR or LF) is dropped; a
// field followed at once by a further '-' or digit in the same bytes holds a number longer
// than the field and is dropped; of several replies in the bytes taken at once the newest
// counts. At most kMaxPending bytes wait for completion.
class ReplyParser {
public:
    static constexpr int kMaxPending = 256;

    // The position of the newest whole reply completed by these bytes, if any.
    std::optional<int> take(const QByteArray& bytes);
    // The bytes kept for the next call (from an 'X' whose reply is not complete yet).
    const QByteArray& pending() const { return buffer; }
    // How many replies were dropped so far for a number longer than the field.
    int overlongReplies() const { return overlong; }

private:
    QByteArray buffer;
    int overlong = 0;
};

}  // namespace Stagora
