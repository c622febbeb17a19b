/*
 * Pins the text form of the subtype GUIDs and the padded row length on which the frame buffers'
 * sizes depend.
 */
#include <gtest/gtest.h>

#include <platform/capture/MediaFormat.h>

using namespace platform::capture;

TEST(MediaFormat, SubtypesFollowTheirGuids)
{
    EXPECT_EQ(guidText(kSubtypeRgb24), "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
    EXPECT_EQ(guidText(kSubtypeRgb565), "{E436EB7B-524F-11CE-9F53-0020AF0BA770}");
    // FOURCC subtypes: the characters as a little-endian number, then the fixed tail.
    EXPECT_EQ(guidText(kSubtypeYuy2), "{32595559-0000-0010-8000-00AA00389B71}");
    // M, J, P and G are 4D, 4A, 50 and 47; read as a little-endian number they give 47504A4D.
    EXPECT_EQ(guidText(kSubtypeMjpg), "{47504A4D-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(guidText(fourccSubtype(fourcc('Y', '8', ' ', ' '))), "{20203859-0000-0010-8000-00AA00389B71}");
    EXPECT_NE(kSubtypeRgb24, kSubtypeRgb32);
}

TEST(MediaFormat, DibRowsArePaddedToFourBytes)
{
    EXPECT_EQ(dibStride(640), 1920);
    // 642 * 3 = 1926 is rounded up to 1928, while 640 * 3 = 1920 is already a multiple of four.
    EXPECT_EQ(dibStride(642), 1928);
    EXPECT_EQ(dibStride(1), 4);
}
