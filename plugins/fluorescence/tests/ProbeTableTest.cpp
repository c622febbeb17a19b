/*
 * Checks the probe table and the tint that belongs to each dye-table row. Row 0 gives the custom
 * colour passed in, and the 156 probes follow from row 1, so DAPI is row 63 but element 62. Rows
 * -1 and 157 lie just outside and give an invalid colour.
 */
#include <gtest/gtest.h>

#include "FluorescenceImage.h"
#include "ProbeTable.h"

using Fluorescence::tintOfRow;

TEST(ProbeTable, RowsTintWithTheirEmissionColour)
{
    const QColor custom(12, 34, 56);
    const struct {
        int row;
        QRgb tint;
    } cases[] = {{0, qRgb(12, 34, 56)},   {1, qRgb(255, 0, 0)},  {2, qRgb(0, 255, 0)},
                 {3, qRgb(0, 0, 255)},    {63, qRgb(0, 77, 255)}, {84, qRgb(255, 255, 255)},
                 {156, qRgb(22, 255, 0)}, {14, 0xC02020},         {138, 0xFFF700}};
    // Some tints are written without alpha bits; passing them through QColor makes them opaque,
    // like the colour they are compared with.
    for (const auto& c : cases)
        EXPECT_EQ(tintOfRow(c.row, custom).rgb(), QColor(c.tint).rgb()) << "row " << c.row;
    EXPECT_FALSE(tintOfRow(-1, custom).isValid());
    EXPECT_FALSE(tintOfRow(157, custom).isValid());
}

TEST(ProbeTable, HoldsTheProbesInTableOrder)
{
    const auto& probes = Fluorescence::probeTable();
    EXPECT_EQ(probes.size(), 156u);
    EXPECT_STREQ(probes[62].name, "DAPI");
    EXPECT_EQ(probes[62].excitation, 0x6D106Du);
    EXPECT_STREQ(probes[137].name, "DsRed2 (\"RFP\")");
    EXPECT_STREQ(probes[155].name, "HyPer");
    EXPECT_EQ(probes[155].excitation, 0xFFFFFFu);
}

TEST(ProbeTable, WhiteLeavesAGreyChannelGrey)
{
    Fluorescence::FluorescenceImage channel;
    channel.setImage(cv::Mat(2, 2, CV_8UC1, cv::Scalar(93)));
    // Row 84 is white, so 93 * 255 / 255 stays 93 in all three components. The invalid custom
    // colour does not matter, as only row 0 uses it.
    ASSERT_TRUE(channel.setColor(tintOfRow(84, QColor())));
    EXPECT_EQ(channel.pixel(0, 0), (Fluorescence::PixelValues{93, 93, 93}));
}
