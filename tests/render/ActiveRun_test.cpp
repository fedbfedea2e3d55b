#include "render/ActiveRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// A run lasts exactly as long as its scope, also when the call that holds it throws,
// and a second run while one lasts is refused rather than replacing it.
TEST(ActiveRun, LastsAsLongAsItsScopeAndRefusesASecondRun)
{
    ActiveRun<int> slot;
    EXPECT_THROW(slot.get("step"), RunMisuse);
    try {
        const auto scope = slot.begin(std::make_unique<int>(7));
        EXPECT_EQ(slot.get("step"), 7);
        EXPECT_THROW((void)slot.begin(std::make_unique<int>(8)), RunMisuse);
        EXPECT_EQ(slot.get("step"), 7) << "the first run is kept";
        throw std::runtime_error("the save failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(slot.active());
    try {
        slot.get("run_animation");
        FAIL() << "no run";
    } catch (const RunMisuse& e) {
        EXPECT_STREQ(e.what(), "run_animation outside an animation run");
    }
}
