/*
 * Checks the current calibration, which is shared by the whole process, and the symbols of the
 * length units. The first test therefore expects none at its start and leaves none behind.
 */
#include <gtest/gtest.h>

#include "Db/Calibration.h"

TEST(Calibration, CurrentIsACopyUntilCleared)
{
    EXPECT_EQ(YrDbCurrentCalibration(), nullptr);
    {
        const Db::Calibration set(0.5, Db::Calibration::Micrometer);
        YrDbSetCurrentCalibration(&set);
    }
    // The calibration passed in has gone out of scope here, so the value read back must come from
    // a copy.
    ASSERT_NE(YrDbCurrentCalibration(), nullptr);
    EXPECT_DOUBLE_EQ(YrDbCurrentCalibration()->unitPixelRatio(), 0.5);
    EXPECT_EQ(Db::Calibration::unitType2String(YrDbCurrentCalibration()->unitType()), QStringLiteral("\u00b5m"));

    // A ratio of 0.0 replaces the 0.5 set above with no calibration at all.
    const Db::Calibration zero(0.0, Db::Calibration::Millimeter);
    YrDbSetCurrentCalibration(&zero);
    EXPECT_EQ(YrDbCurrentCalibration(), nullptr) << "a calibration without length";
    YrDbSetCurrentCalibration(nullptr);
    EXPECT_EQ(YrDbCurrentCalibration(), nullptr);
}

TEST(Calibration, UnitSymbols)
{
    const struct {
        Db::Calibration::UnitType unit;
        const char* symbol;
    } cases[] = {{Db::Calibration::Pixel, "px"},      {Db::Calibration::Nanometer, "nm"},
                 {Db::Calibration::Millimeter, "mm"}, {Db::Calibration::Centimeter, "cm"},
                 {Db::Calibration::Meter, "m"}};
    for (const auto& c : cases)
        EXPECT_EQ(Db::Calibration::unitType2String(c.unit), QString::fromUtf8(c.symbol));
}
