// Every request frame the library builds, against bytes written out here, and the readers
// of the frames cameras send.

#include <gtest/gtest.h>

#include <vector>

#include "WireFrames.h"

using namespace yrgige;

namespace {

// The first octet 0x02 marks a locally administered unicast address, and no byte matches the one
// at the same place in the destination, so swapped addresses would show.
const MacAddress kSource = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Destination 00:12:34:56:78:9A, the source above, and the length field.
Frame expected(uint16_t length, std::vector<uint8_t> tail)
{
    // The length goes high byte first, so 12 becomes 00 0C. It is taken as given and not computed
    // from `tail`, so a case states the field and the bytes separately and the two may differ.
    Frame frame = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55,
                   uint8_t(length >> 8), uint8_t(length)};
    frame.insert(frame.end(), tail.begin(), tail.end());
    return frame;
}

// `built` is filled while the table is set up, so the builders have all run before the first
// comparison; `what` names the case when its bytes differ.
struct LayoutCase {
    const char* what;
    Frame built;
    Frame bytes;
};

}  // namespace

TEST(WireFrames, EveryRequestLayoutIsByteExact)
{
    // Some rows need working out. 1000000 / 14 truncates to 71428, which is 00 01 17 04. In the
    // 16-bit register form, value 0xABCD is split into AB at 0x30FF and CD at 0x3000: the low
    // address byte wraps without a carry. An address write turns 0x0100 into 0x8100, and a read
    // turns 0x1234 into 0x0234. Batches take four tag bytes plus four per register, so four
    // registers give length 20 and two give 12.
    const LayoutCase cases[] = {
        {"register read of the model string", registerReadFrame(kSource, 0x4000, 8),
         expected(8, {'Z', 'X', 0x40, 0x00, 0, 0, 0, 8})},
        {"register write of the payload size", registerWriteFrame(kSource, 0x5A12, {0x00001C00}),
         expected(8, {'Z', 'V', 0x5A, 0x12, 0x00, 0x00, 0x1C, 0x00})},
        {"register write of two values", registerWriteFrame(kSource, 0x5A66, {0x00000400, 0x12345678}),
         expected(12, {'Z', 'V', 0x5A, 0x66, 0x00, 0x00, 0x04, 0x00, 0x12, 0x34, 0x56, 0x78})},
        {"8-bit register write", sensor8Frame(kSource, 0xBA, false, 0x09, 0x1170),
         expected(8, {'Z', 'Z', 'Z', '\\', 0xBA, 0x09, 0x11, 0x70})},
        {"8-bit register read sets the read bit and sends no value", sensor8Frame(kSource, 0xB8, true, 0x00, 0x1234),
         expected(8, {'Z', 'Z', 'Z', '\\', 0xB9, 0x00, 0x00, 0x00})},
        {"16-bit register form keeps the high byte in the second record",
         sensor16RegisterFrame(kSource, 0x30, 0x30FF, 0xABCD),
         expected(12, {'Z', 'Z', 'Z', '\\', 0x30, 0x30, 0xFF, 0xAB, 0x30, 0x30, 0x00, 0xCD})},
        {"16-bit register read of type 14", sensor16RegisterFrame(kSource, 0x21, 0x0000, 0),
         expected(12, {'Z', 'Z', 'Z', '\\', 0x21, 0x00, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00})},
        {"single 16-bit register write", sensorSingle16Frame(kSource, false, 0x0100, 1),
         expected(8, {'Z', 'Z', 'Z', '\\', 0x20, 0x01, 0x00, 0x01})},
        {"single 16-bit register read", sensorSingle16Frame(kSource, true, 0x0100, 0),
         expected(8, {'Z', 'Z', 'Z', '\\', 0x21, 0x01, 0x00, 0x00})},
        {"16-bit address write sets bit 15", sensorAddress16Frame(kSource, false, 0x0100, 0x1234),
         expected(8, {'Z', 'Z', 'Z', '\\', 0x81, 0x00, 0x12, 0x34})},
        {"16-bit address read clears bit 12", sensorAddress16Frame(kSource, true, 0x1234, 0),
         expected(8, {'Z', 'Z', 'Z', '\\', 0x02, 0x34, 0x00, 0x00})},
        {"batch write of four registers",
         sensorBatchFrame(kSource, false, {0x35, 0x2B, 0x2E, 0x2D}, {0x0008, 0x0010, 0x0010, 0x0160}),
         expected(20, {'Z', 'Z', 'Z', '\\', 0xBA, 0x35, 0x00, 0x08, 0xBA, 0x2B, 0x00, 0x10, 0xBA, 0x2E, 0x00, 0x10,
                       0xBA, 0x2D, 0x01, 0x60})},
        {"batch read carries zero values", sensorBatchFrame(kSource, true, {0x20, 0x03}, {}),
         expected(12, {'Z', 'Z', 'Z', '\\', 0xBB, 0x20, 0x00, 0x00, 0xBB, 0x03, 0x00, 0x00})},
        {"start command", commandFrame(kSource, "ZZZ["), expected(4, {'Z', 'Z', 'Z', '['})},
        {"software trigger", commandFrame(kSource, commandTag(0x03).data()), expected(4, {'Z', 'Z', 'Z', 0x03})},
        {"trigger period of 14 frames per second", commandFrame(kSource, commandTag(0x01).data(), 1000000 / 14),
         expected(8, {'Z', 'Z', 'Z', 0x01, 0x00, 0x01, 0x17, 0x04})},
        {"image count", commandFrame(kSource, commandTag(0x02).data(), 3),
         expected(8, {'Z', 'Z', 'Z', 0x02, 0, 0, 0, 3})},
        {"exposure value", commandFrame(kSource, commandTag(0x05).data(), 0x00012345),
         expected(8, {'Z', 'Z', 'Z', 0x05, 0x00, 0x01, 0x23, 0x45})},
        {"snapshot trigger of type 14", commandFrame(kSource, commandTag(0x11).data(), std::array<uint8_t, 4>{0x80, 0, 0, 0}),
         expected(8, {'Z', 'Z', 'Z', 0x11, 0x80, 0, 0, 0})},
        {"GPIO mode", commandFrame(kSource, commandTag(0x15).data(), 1), expected(8, {'Z', 'Z', 'Z', 0x15, 0, 0, 0, 1})},
        {"GPIO value", commandFrame(kSource, commandTag(0x16).data(), std::array<uint8_t, 4>{0, 0, 0, 1}),
         expected(8, {'Z', 'Z', 'Z', 0x16, 0, 0, 0, 1})},
        {"debounce time", commandFrame(kSource, "ZZZ]", 20), expected(8, {'Z', 'Z', 'Z', ']', 0, 0, 0, 20})},
        {"snapshot and I/O mode", commandFrame(kSource, "ZZZ^", std::array<uint8_t, 4>{0x80, 0, 0, 0x10}),
         expected(8, {'Z', 'Z', 'Z', '^', 0x80, 0, 0, 0x10})},
    };
    // EXPECT rather than ASSERT lets the remaining layouts be compared after one differs.
    for (const LayoutCase& c : cases)
        EXPECT_EQ(c.built, c.bytes) << c.what;
}

// A kind depends on both tag and length: the 'j' tag counts as an image packet at 18 bytes but not
// at 17, and 'ZX', which opens a read request, is no camera frame.
TEST(WireFrames, CameraFramesAreRecognisedByTheirTag)
{
    // `length` covers the whole frame including the 14 header bytes, so it must be at least 14
    // plus the tag's size or the copy below would run past the end.
    const struct {
        std::vector<uint8_t> tag;
        size_t length;
        FrameKind kind;
    } cases[] = {
        {{'Z', 'Y', 0, 0}, 26, FrameKind::RegisterReply},   {{'Z', 'Z', 'Z', 'Z'}, 22, FrameKind::SensorReply},
        {{'Z', 'R', 0, 2}, 18, FrameKind::Status},          {{'j', 1, 0, 1}, 18, FrameKind::ImagePacket},
        {{'j', 1, 0}, 17, FrameKind::Other},                {{'Z', 'X', 0, 0}, 22, FrameKind::Other},
        {{'Z'}, 15, FrameKind::Other},                      {{}, 14, FrameKind::Other},
    };
    for (const auto& c : cases) {
        // The addresses and the length field stay zero, so the kind has to come from the tag and
        // the size passed in.
        Frame frame(c.length, 0);
        std::copy(c.tag.begin(), c.tag.end(), frame.begin() + 14);
        EXPECT_EQ(frameKind(frame.data(), frame.size()), c.kind) << "length " << c.length;
    }
}

TEST(WireFrames, RepliesAreReadWithinTheirLength)
{
    // The length field says 12, room for two registers, but the frame holds 22 bytes: 14 of
    // header, four of tag and address, and one value at offset 18. The reader must therefore go by
    // the size it is passed.
    Frame reply = expected(12, {'Z', 'Y', 0x5A, 0x0E, 0x00, 0x02, 0x01, 0x0C});
    uint32_t value = 0;
    ASSERT_TRUE(replyRegister(reply.data(), reply.size(), 0, value));
    EXPECT_EQ(value, 0x0002010Cu);
    // Register 1 would occupy bytes 22 to 25, just past the end.
    EXPECT_FALSE(replyRegister(reply.data(), reply.size(), 1, value)) << "a second register is not in the frame";
    // One byte less cuts into the only value, so even register 0 is refused.
    EXPECT_FALSE(replyRegister(reply.data(), reply.size() - 1, 0, value));

    // The text starts at offset 18 and its six characters fill the frame to byte 23, with no
    // terminator.
    Frame text = expected(10, {'Z', 'Y', 0x40, 0x00, 'J', 'X', '4', '7', '2', 'D'});
    EXPECT_EQ(replyText(text.data(), text.size(), 49), "JX472D") << "text without NUL ends with the frame";
    // Here the limit of three characters ends the text before the frame does.
    EXPECT_EQ(replyText(text.data(), text.size(), 3), "JX4");
    // At 18 bytes the frame stops where the text would begin, which gives an empty string.
    EXPECT_EQ(replyText(text.data(), 18, 49), "");

    uint16_t code = 0;
    // The code is the two bytes after 'ZR', high byte first, at offsets 16 and 17; a size of 17
    // leaves half of it and is refused.
    Frame status = expected(4, {'Z', 'R', 0x00, 0x02});
    ASSERT_TRUE(statusCode(status.data(), status.size(), code));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(statusCode(status.data(), 17, code));
}
