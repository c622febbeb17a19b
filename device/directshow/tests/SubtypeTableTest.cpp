/*
 * Checks the lookups and small calculations behind the stream cameras: video subtypes by index,
 * name and GUID, the names shown for devices, and the frame rate. The first two tests walk rows of
 * expected values. The last feeds made-up arrival times into one list and checks the rate along
 * the way, so the order of its steps matters.
 */
#include <gtest/gtest.h>

#include "DeviceNames.h"
#include "FrameRate.h"
#include "SubtypeTable.h"

using namespace CameraDevice;
using namespace platform::capture;

TEST(SubtypeTable, IndexesNameTheTablesSubtypes)
{
    const struct {
        int index;
        const char* name;
        // From index 4 on, the first GUID field spells the name, lowest byte first: 32595559 reads
        // 59 55 59 32, which is YUY2.
        const char* guid;
    } rows[] = {
        {0, "RGB24", "{E436EB7D-524F-11CE-9F53-0020AF0BA770}"}, {1, "RGB32", "{E436EB7E-524F-11CE-9F53-0020AF0BA770}"},
        {2, "RGB555", "{E436EB7C-524F-11CE-9F53-0020AF0BA770}"}, {3, "RGB565", "{E436EB7B-524F-11CE-9F53-0020AF0BA770}"},
        {4, "YUY2", "{32595559-0000-0010-8000-00AA00389B71}"},  {5, "YVYU", "{55595659-0000-0010-8000-00AA00389B71}"},
        {6, "YUYV", "{56595559-0000-0010-8000-00AA00389B71}"},  {7, "IYUV", "{56555949-0000-0010-8000-00AA00389B71}"},
        {8, "UYVY", "{59565955-0000-0010-8000-00AA00389B71}"},  {9, "YV12", "{32315659-0000-0010-8000-00AA00389B71}"},
        {10, "YVU9", "{39555659-0000-0010-8000-00AA00389B71}"}, {11, "Y411", "{31313459-0000-0010-8000-00AA00389B71}"},
        {12, "Y41P", "{50313459-0000-0010-8000-00AA00389B71}"}, {13, "Y211", "{31313259-0000-0010-8000-00AA00389B71}"},
        {14, "AYUV", "{56555941-0000-0010-8000-00AA00389B71}"}, {15, "Y800", "{30303859-0000-0010-8000-00AA00389B71}"},
        {16, "Y8", "{20203859-0000-0010-8000-00AA00389B71}"},   {17, "GREY", "{59455247-0000-0010-8000-00AA00389B71}"},
        {18, "MJPG", "{47504A4D-0000-0010-8000-00AA00389B71}"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(guidText(subtypeAt(row.index)), row.guid) << row.index;
        EXPECT_STREQ(subtypeName(subtypeAt(row.index)), row.name);
        EXPECT_EQ(subtypeIndex(subtypeAt(row.index)), row.index);
    }
    const Guid vendor{0x4F56494B, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(subtypeIndex(vendor), -1);
    EXPECT_STREQ(subtypeName(vendor), "OTHER");
}

TEST(DeviceNames, OneModelAndOneMakersPrefixAreRenamed)
{
    // The model's own name needs the exact spelling of the first row; in lower case only the
    // prefix changes. A second KC inside a renamed name changes too, while one that merely ends a
    // name stays.
    const struct {
        const char* friendly;
        const char* shown;
    } rows[] = {
        {"KC Mirol Camera", "Mirol-A"},
        {"kc mirol camera", "yr mirol camera"},
        {"KC Microscope kc Cam", "yr Microscope yr Cam"},
        {"Kc-200", "yr-200"},
        {"USB Camera KC", "USB Camera KC"},
        {"Ovik Capture Camera", "Ovik Capture Camera"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shownFriendlyName(QString::fromUtf8(row.friendly)), QString::fromUtf8(row.shown)) << row.friendly;
}

// The rate spans at most 15 arrival times: the 16th frame drops the first time.
TEST(FrameRate, SpansTheLastFifteenArrivals)
{
    QList<qint64> times;
    EXPECT_EQ(frameRate(times), 1.0);
    addArrivalTime(times, 100);
    EXPECT_EQ(frameRate(times), 1.0) << "one time, no interval";
    addArrivalTime(times, 100);
    EXPECT_EQ(frameRate(times), 1000.0) << "equal times: one millisecond apart";
    times.clear();
    for (int frame = 0; frame < 15; ++frame)
        addArrivalTime(times, frame * 40);
    // Fifteen times from 0 to 560 ms enclose 14 intervals of 40 ms: 14000 / 560 = 25.
    EXPECT_DOUBLE_EQ(frameRate(times), 14 * 1000.0 / 560.0);
    // This arrival at 1000 ms pushes out time 0, so the 14 intervals now span 40 to 1000 ms: 14000
    // / 960, about 14.6.
    addArrivalTime(times, 15 * 40 + 400);
    ASSERT_EQ(times.size(), 15);
    EXPECT_EQ(times.first(), 40);
    EXPECT_DOUBLE_EQ(frameRate(times), 14 * 1000.0 / (1000.0 - 40.0));
}
