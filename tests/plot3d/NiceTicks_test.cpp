#include <gtest/gtest.h>

#include <vector>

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
