#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "files/NumberText.h"

namespace {
double read_back(const std::string& text)
{
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(res.ptr, text.data() + text.size()) << text;
    return v;
}

struct Case {
    double value;
    const char* text;
};

// Expected texts are the shortest round-trip form laid out as Python's repr of floats.
const Case kCases[] = {
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {40.0, "40.0"},
    {-2000.0, "-2000.0"},
    {3.0, "3.0"},
    {100.0, "100.0"},
    {0.8, "0.8"},
    {-12.5, "-12.5"},
    {7.25, "7.25"},
    {123.456, "123.456"},
    {0.041666666666666664, "0.041666666666666664"},
    {19.958333333333332, "19.958333333333332"},
    {0.1 + 0.2, "0.30000000000000004"},
    {0.4 * 3, "1.2000000000000002"},
    {1.0 / 3, "0.3333333333333333"},
    {-1.0 / 3, "-0.3333333333333333"},
    // The lower edge of plain notation: exponent -4 is plain, -5 is scientific.
    {0.0001, "0.0001"},
    {0.00012345, "0.00012345"},
    {9.99e-05, "9.99e-05"},
    {1e-05, "1e-05"},
    {-1e-05, "-1e-05"},
    {8.685889215495155e-07, "8.685889215495155e-07"},
    {1.5e-10, "1.5e-10"},
    {1e-97, "1e-97"},
    // The upper edge: exponent 15 is plain, 16 is scientific.
    {1e15, "1000000000000000.0"},
    {999999999999999.9, "999999999999999.9"},
    {9999999999999998.0, "9999999999999998.0"},
    {9007199254740992.0, "9007199254740992.0"},
    {1e16, "1e+16"},
    {1.5e16, "1.5e+16"},
    {123456789012345680.0, "1.2345678901234568e+17"},
    {1e21, "1e+21"},
    {1e22, "1e+22"},
    {1e100, "1e+100"},
    // Extremes: three-digit exponents, subnormals.
    {5e-324, "5e-324"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    {std::numeric_limits<double>::lowest(), "-1.7976931348623157e+308"},
    // Not numbers, written as Python writes them.
    {std::numeric_limits<double>::quiet_NaN(), "nan"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
};
}  // namespace

TEST(NumberText, MatchesTheShortestRoundTripLayout)
{
    for (const auto& c : kCases) EXPECT_EQ(number_text(c.value), c.text) << "value " << c.text;
}

TEST(NumberText, ReadsBackToTheSameDouble)
{
    // Every finite case, and a sweep across the exponent range with awkward mantissas.
    for (const auto& c : kCases) {
        if (!std::isfinite(c.value)) continue;
        EXPECT_EQ(read_back(number_text(c.value)), c.value) << c.text;
    }
    for (double v = 1.2345678901234567e-300; v < 1e300; v *= 7.3) {
        EXPECT_EQ(read_back(number_text(v)), v) << number_text(v);
        EXPECT_EQ(read_back(number_text(-v)), -v) << number_text(-v);
    }
}

TEST(NumberText, AppendsToExistingText)
{
    std::string out = "x,";
    append_number_text(out, 2.5);
    append_number_text(out, -0.0);
    EXPECT_EQ(out, "x,2.5-0.0");
}
