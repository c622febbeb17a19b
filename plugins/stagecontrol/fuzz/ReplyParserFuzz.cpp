// libFuzzer harness for the stage controller's position replies: the input is cut into
// pieces as reads would deliver them (each piece's length from its first byte) and fed to
// the parser, which must never keep more than its bound nor report a value a reply
// cannot hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Stagora::ReplyParser parser;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = 1 + data[at] % 24;
        ++at;
        const std::size_t taken = length < size - at ? length : size - at;
        const QByteArray piece(reinterpret_cast<const char*>(data + at), static_cast<int>(taken));
        at += taken;
        if (const auto position = parser.take(piece)) {
            if (*position < -9999999 || *position > 99999999)
                std::abort();
        }
        if (parser.pending().size() > Stagora::ReplyParser::kMaxPending)
            std::abort();
    }
    return 0;
}
