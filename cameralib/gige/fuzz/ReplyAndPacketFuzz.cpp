// libFuzzer target over what the library reads from the wire: frame classification, reply
// registers and texts, status codes, and the reassembly of image packets into a frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PacketAssembler.h"
#include "WireFrames.h"

using namespace yrgige;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is a run of frames, each preceded by its length (one byte, doubled).
    std::vector<uint8_t> target(64 * 5, 0);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(255 - i);
    PacketAssembler assembler;
    assembler.configure(5, 64, 20, target.data());
    assembler.setTable(size % 2 == 0 ? table : nullptr);
    PacketAssembler::Counters counters;
    size_t offset = 0;
    while (offset < size) {
        const size_t length = std::min<size_t>(size_t(data[offset]) * 2, size - offset - 1);
        const uint8_t* frame = data + offset + 1;
        offset += 1 + length;
        switch (frameKind(frame, length)) {
        case FrameKind::RegisterReply: {
            uint32_t value = 0;
            for (int i = 0; i < 9; ++i)
                replyRegister(frame, length, i, value);
            replyText(frame, length, 49);
            break;
        }
        case FrameKind::Status: {
            uint16_t code = 0;
            statusCode(frame, length, code);
            break;
        }
        case FrameKind::ImagePacket:
            assembler.accept(frame, length, counters);
            if (assembler.frameComplete())
                assembler.nextFrame();
            break;
        default:
            break;
        }
    }
    return 0;
}
