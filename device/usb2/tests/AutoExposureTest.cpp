/*
 * Checks the decision decideAutoExposure takes from a luminance, a target, the longest exposure
 * and the current rows. The distance from the target sets the size of the step, its sign the
 * direction, and the gain moves once the rows reach either end of their range.
 */
#include <gtest/gtest.h>

#include "AutoExposure.h"

using CameraDevice::decideAutoExposure;

namespace {

struct StepCase {
    int luminance;
    int target;
    int expectedStep;
};

// With a longest exposure of 1020 rows a 255th is 4 rows.
TEST(AutoExposure, StepGrowsWithDistanceFromTarget)
{
    // Pairs such as 109 and 110 sit either side of a band's edge: a distance of 9 gives no step,
    // 10 gives half a 255th, 2 rows.
    const StepCase cases[] = {
        {105, 100, 0}, {109, 100, 0}, {110, 100, 2}, {149, 100, 2}, {150, 100, 4}, {199, 100, 4},
        {200, 100, 12}, {250, 100, 16}, {60, 200, 12}, {40, 200, 16}, {0, 200, 20}, {254, 0, 20},
    };
    for (const StepCase& c : cases) {
        const auto decision = decideAutoExposure(c.luminance, c.target, 1020, 500);
        EXPECT_EQ(decision.step, c.expectedStep) << "luminance " << c.luminance << " target " << c.target;
        EXPECT_FALSE(decision.runOver);
    }
}

TEST(AutoExposure, TooBrightShortensAndTooDarkLengthens)
{
    EXPECT_EQ(decideAutoExposure(200, 100, 1020, 500).newRows, 488);
    EXPECT_EQ(decideAutoExposure(0, 100, 1020, 500).newRows, 512);
    EXPECT_EQ(decideAutoExposure(105, 100, 1020, 500).newRows, 500);
}

TEST(AutoExposure, DistanceOf255IsRunOverWithoutStep)
{
    const auto decision = decideAutoExposure(255, 0, 1020, 500);
    EXPECT_TRUE(decision.runOver);
    EXPECT_EQ(decision.step, 0);
    EXPECT_EQ(decision.newRows, 500);
    EXPECT_EQ(decision.gainChange, 0);
}

TEST(AutoExposure, LongestExposureStillTooDarkRaisesGain)
{
    // Only one row is left below the longest exposure, so the rows stop at 4000 and the gain
    // rises.
    const auto decision = decideAutoExposure(20, 100, 4000, 3999);
    EXPECT_EQ(decision.newRows, 4000);
    EXPECT_EQ(decision.gainChange, 2);
}

TEST(AutoExposure, ShortestExposureStillTooBrightLowersGain)
{
    const auto decision = decideAutoExposure(250, 100, 4000, 3);
    EXPECT_EQ(decision.newRows, 1);
    EXPECT_EQ(decision.gainChange, -2);
}

TEST(AutoExposure, GainRisesAtLongestExposureEvenOnTarget)
{
    // Distance 0 gives no step, yet rows already at the longest raise the gain.
    const auto decision = decideAutoExposure(100, 100, 1050, 1050);
    EXPECT_EQ(decision.step, 0);
    EXPECT_EQ(decision.gainChange, 2);
}

}  // namespace
