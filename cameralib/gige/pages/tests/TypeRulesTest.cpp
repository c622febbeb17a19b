// The rules of the "Control & Snapshot" page that differ by camera type, one table per
// rule: colour and white balance, the global gain, mirroring and the frame window. Types
// 11 and 12 name no model; their pages stand in over a camera of types 9 and 10.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <yrgige/YRGigE_WP.h>

#include "PageFixture.h"

using namespace pagetest;

namespace {

// A page under test: of a simulated camera's own type, or of a stand-in type over it.
struct PageOf {
    const char* name;
    const char* model;
    StandInType standIn;
};

PageOf own(const char* name, const char* model)
{
    return {name, model, {}};
}

PageOf standing(const char* name, const char* model, int type)
{
    return {name, model, {type, 0, 0.0}};
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.page.name;
}

struct EnablingCase {
    PageOf page;
    bool colour;  // the colour switch and the white balance are offered
};

class ColourAndWhiteBalance : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(ColourAndWhiteBalance, AreOfferedByType)
{
    const EnablingCase& c = GetParam();
    PageFixture fixture(c.page.model);
    QDialog* page = fixture.controlPageReady(c.page.standIn);
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(control<QCheckBox>(page, 1034)->isEnabled(), c.colour);
    EXPECT_EQ(control<QPushButton>(page, 1114)->isEnabled(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ColourAndWhiteBalance,
    ::testing::Values(EnablingCase{own("Type9", "JX251DK"), true}, EnablingCase{own("Type10", "JX251DW"), false},
                      EnablingCase{standing("Type11", "JX251DK", 11), true},
                      EnablingCase{standing("Type12", "JX251DW", 12), false},
                      // Type 13 leaves both as the layout has them.
                      EnablingCase{own("Type13", "JX263DW"), true}, EnablingCase{own("Type14", "JX237DK"), true},
                      EnablingCase{own("Type15", "JX284DW"), false}, EnablingCase{own("Type16", "JX284DK"), true}),
    caseName<EnablingCase>);

struct GlobalRangeCase {
    PageOf page;
    int maximum;
};

class GlobalGain : public ::testing::TestWithParam<GlobalRangeCase> {};

TEST_P(GlobalGain, IsLimitedToTheRangeOfTheType)
{
    const GlobalRangeCase& c = GetParam();
    PageFixture fixture(c.page.model);
    QDialog* page = fixture.controlPageReady(c.page.standIn);
    ASSERT_NE(page, nullptr);
    auto* edit = control<QLineEdit>(page, 1014);
    EXPECT_EQ(control<QSlider>(page, 1016)->minimum(), 1);
    EXPECT_EQ(control<QSlider>(page, 1016)->maximum(), c.maximum);

    typeAndEnter(edit, "999");

    EXPECT_EQ(edit->text(), QString::number(c.maximum));
    YR_GainValue gains{};
    ASSERT_EQ(YR_GetGainValue(&gains, 0), YR_SUCCESS);
    EXPECT_EQ(gains.global, c.maximum);
}

INSTANTIATE_TEST_SUITE_P(Types, GlobalGain,
                         ::testing::Values(GlobalRangeCase{own("Type1", "JX716DK"), 4},
                                           GlobalRangeCase{own("Type9", "JX251DK"), 5},
                                           GlobalRangeCase{standing("Type11", "JX251DK", 11), 5},
                                           // Other types take the gain range.
                                           GlobalRangeCase{own("Type16", "JX284DK"), 224}),
                         caseName<GlobalRangeCase>);

// Types 1, 9 and 11 keep their global gain beside the colour gains: a global gain typed
// is sent with the colour gains the page shows, each in its own place.
class SeparateGlobalGain : public ::testing::TestWithParam<PageOf> {};

TEST_P(SeparateGlobalGain, IsSentWithTheColourGainsShown)
{
    PageFixture fixture(GetParam().model);
    ASSERT_TRUE(fixture.ready());
    const YR_GainValue distinct{1, 110, 110, 150, 80};
    ASSERT_EQ(YR_SetGainValue(&distinct, 0), YR_SUCCESS);
    QDialog* page = fixture.controlPageReady(GetParam().standIn);
    ASSERT_NE(page, nullptr);

    typeAndEnter(control<QLineEdit>(page, 1014), "3");

    YR_GainValue gains{};
    ASSERT_EQ(YR_GetGainValue(&gains, 0), YR_SUCCESS);
    EXPECT_EQ(std::vector<int>({gains.global, gains.g1, gains.g2, gains.r, gains.b}),
              std::vector<int>({3, 110, 110, 150, 80}))
        << "global, G1, G2, R, B";
    EXPECT_EQ(control<QLineEdit>(page, 1042)->text(), "150");
    EXPECT_EQ(control<QLineEdit>(page, 1046)->text(), "80");
}

INSTANTIATE_TEST_SUITE_P(Types, SeparateGlobalGain,
                         ::testing::Values(own("Type1", "JX716DK"), own("Type9", "JX251DK"),
                                           standing("Type11", "JX251DK", 11)),
                         [](const ::testing::TestParamInfo<PageOf>& info) { return std::string(info.param.name); });

struct MirrorCase {
    PageOf page;
    int given;  // the mode the library is handed for "H Mirror"
};

class Mirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(Mirror, ChoicesReachTheLibraryButOnType13)
{
    const MirrorCase& c = GetParam();
    PageFixture fixture(c.page.model);
    QDialog* page = fixture.controlPageReady(c.page.standIn);
    ASSERT_NE(page, nullptr);

    choose(control<QComboBox>(page, 1009), "H Mirror");

    EXPECT_EQ(mirrorModeGiven(), c.given);
}

// Stand-ins of the camera's own type or a neighbour's, to see what the page hands the library.
INSTANTIATE_TEST_SUITE_P(Types, Mirror,
                         ::testing::Values(MirrorCase{standing("Type13", "JX263DW", 13), 0},
                                           MirrorCase{standing("Type12", "JX251DW", 12), 2},
                                           MirrorCase{standing("Type14", "JX237DK", 14), 2}),
                         caseName<MirrorCase>);

struct WindowCase {
    PageOf page;
    int x, y;  // of the 752 x 480 window centred in the largest frame
};

class FrameWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(FrameWindow, StartsWhereTheTypeAlignsIt)
{
    const WindowCase& c = GetParam();
    PageFixture fixture(c.page.model);
    QDialog* page = fixture.controlPageReady(c.page.standIn);
    ASSERT_NE(page, nullptr);

    choose(control<QComboBox>(page, 1008), "752x480");

    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(YR_GetROI(&x, &y, &width, &height, 0), YR_SUCCESS);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({c.x, c.y, 752, 480}));
}

// Centred in 1280 columns the window starts at column 264; types 9 and 10 add its
// remainder of 16, 8.
INSTANTIATE_TEST_SUITE_P(Types, FrameWindow,
                         ::testing::Values(WindowCase{own("Type9", "JX251DK"), 272, 272},
                                           WindowCase{own("Type10", "JX251DW"), 272, 272},
                                           WindowCase{own("Type4", "JX248DW"), 264, 272},
                                           WindowCase{own("Type16", "JX284DK"), 264, 240}),
                         caseName<WindowCase>);

}  // namespace
