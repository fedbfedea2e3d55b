#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot3d/Axes3D.h"
#include "plot3d/NiceTicks.h"

TEST(NiceTicks, StepsOfOneTwoTwoAndAHalfFiveScaledToTheData)
{
    EXPECT_EQ(nice_ticks(0, 20), (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(nice_ticks(0, 40), (std::vector<double>{0, 10, 20, 30, 40}));
    EXPECT_EQ(nice_ticks(0, 62.3), (std::vector<double>{0, 20, 40, 60}));
    EXPECT_EQ(nice_ticks(0, 31.6), (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(nice_ticks(-0.5, 0.5), (std::vector<double>{-0.5, -0.25, 0, 0.25, 0.5}));
    EXPECT_TRUE(nice_ticks(1, 1).empty());
    EXPECT_EQ(tick_text(2.5, 2.5), "2.5");
    EXPECT_EQ(tick_text(20, 5), "20");
    EXPECT_EQ(tick_text(-0.25, 0.25), "\xE2\x88\x92"
                                      "0.25");
}

// The power axis: heights above a floor at -50 dB are ticked in the dB they stand for.
TEST(NiceTicks, OffsetTicksReadTheValuesTheDataStandFor)
{
    const AxisTickSet ticks = offset_ticks(0, 62.3, -50);  // -50 .. 12.3 dB
    EXPECT_EQ(ticks.values, (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
    const std::string minus = "\xE2\x88\x92";
    EXPECT_EQ(ticks.texts, (std::vector<std::string>{minus + "50", minus + "40", minus + "30", minus + "20",
                                                     minus + "10", "0", "10"}));
    EXPECT_EQ(ticks.step, 10);
    // A floor off the nice values: the ticks move to where whole tens of dB lie.
    const AxisTickSet shifted = offset_ticks(0, 55, -47);  // -47 .. 8 dB
    EXPECT_EQ(shifted.values, (std::vector<double>{7, 17, 27, 37, 47}));
    EXPECT_EQ(shifted.texts.back(), "0");
}
