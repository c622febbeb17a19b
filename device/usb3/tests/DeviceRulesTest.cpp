#include <gtest/gtest.h>

#include <QList>
#include <climits>
#include <cstring>

#include "CameraModels.h"
#include "FrameClock.h"
#include "LibraryValues.h"
#include "SnapTarget.h"

using namespace CameraDevice;

TEST(Usb3CameraModels, OnlyTheTwoModelsAreListedByExactText)
{
    EXPECT_EQ(listedTypeWord("Dravo-A"), "Vantri-A");
    EXPECT_EQ(listedTypeWord("Dravo-B"), "Vantri-B");
    for (const char* other : {"Dravo-C", "dravo-a", "Dravo-A ", "", "Dravo"})
        EXPECT_TRUE(listedTypeWord(other).isEmpty()) << other;
}

TEST(Usb3CameraModels, RecordTextsStopAtTheirFieldEvenWithoutATerminator)
{
    char field[8];
    std::memcpy(field, "ABCDEFGH", 8);
    EXPECT_EQ(recordText(field, sizeof field), "ABCDEFGH");
    std::memcpy(field, "Dravo\0xy", 8);
    EXPECT_EQ(recordText(field, sizeof field), "Dravo");
}

TEST(Usb3SnapTarget, TypeAndBaseFromTheFileName)
{
    struct Case {
        const char* path;
        const char* base;
        int type;
    };
    const Case cases[] = {
        {"/snaps/a.png", "/snaps/a", 8},
        {"/snaps/a.jpg", "/snaps/a", 1},
        {"/snaps/a.bmp", "/snaps/a", 2},
        {"/snaps/a.raw", "/snaps/a", 4},
        {"/snaps/a.tif", "/snaps/a", 2},
        {"/snaps/a.PNG", "/snaps/a", 2},
        // The complete suffix "b.jpg" is no type: a BMP file beside it.
        {"/snaps/a.b.jpg", "/snaps/a", 2},
        {"/snaps/a", "/snaps/a", 2},
        // A folder with the suffix in its name is never cut.
        {"/snaps/x.png.d/a.png", "/snaps/x.png.d/a", 8},
        {"/snaps.d/Snap-1.bmp", "/snaps.d/Snap-1", 2},
    };
    for (const Case& c : cases) {
        const SnapTarget target = snapTarget(c.path);
        EXPECT_EQ(target.base, c.base) << c.path;
        EXPECT_EQ(target.typeFlag, c.type) << c.path;
    }
}

TEST(Usb3FrameClock, RateOverTheLastFifteenArrivals)
{
    QList<qint64> times;
    EXPECT_EQ(framesPerSecond(times), 1.0);
    addArrivalTime(times, 0);
    EXPECT_EQ(framesPerSecond(times), 1.0);
    // 20 frames: the first five at 0, 10, ... 40 ms drop out; the rest come every 40 ms.
    for (int i = 1; i < 5; ++i)
        addArrivalTime(times, i * 10);
    for (int i = 0; i < 15; ++i)
        addArrivalTime(times, 1000 + i * 40);
    EXPECT_EQ(times.size(), kMaxArrivalTimes);
    EXPECT_DOUBLE_EQ(framesPerSecond(times), 25.0);
}

TEST(Usb3FrameClock, ArrivalsInOneMillisecondGiveNoRate)
{
    const QList<qint64> times{500, 500, 500};
    EXPECT_EQ(framesPerSecond(times), 0.0);
}

// Exposure limits beyond 2^31 units of 100 ns (214.7 s) saturate on a slider instead of
// wrapping into a negative range.
TEST(Usb3LibraryValues, LongExposuresSaturateOnSliders)
{
    EXPECT_EQ(LibraryValues::sliderPosition(std::int64_t{3'000'000'000}), INT_MAX);
    EXPECT_EQ(LibraryValues::sliderPosition(std::int64_t{-3'000'000'000}), INT_MIN);
    EXPECT_EQ(LibraryValues::sliderPosition(std::int64_t{105000}), 105000);
    EXPECT_EQ(LibraryValues::sliderPosition(1.0e12), INT_MAX);
    EXPECT_EQ(LibraryValues::exposureUnits(10.5), 105000U);
    EXPECT_EQ(LibraryValues::asByte(300), 44);
}
