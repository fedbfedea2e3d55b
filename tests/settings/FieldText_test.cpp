/*
 * Checks how typed text becomes a number through three readers: real, whole, and real cut to an
 * integer. Each takes the field's label with the text and either returns the value or throws a
 * FieldError, which carries both together with a reason fit for display.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "settings/FieldText.h"

TEST(FieldText, RealFieldsReadWhatATypedNumberFieldTakes)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2.5", 2.5},   {"  -40 ", -40},
        {"+40", 40},    {"\t1e-3\n", 1e-3},
        {"-.5E2", -50}, {"5.", 5},
        {".5", 0.5},    {"-0", -0.0},
        {"1e-400", 0},  {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    // The comparison is exact, so parsing may not lose a bit even at the largest double. Underflow
    // is accepted: 1e-400 reads as 0.
    for (const auto& c : cases) EXPECT_EQ(read_real_field("Fast Time (s)", c.text), c.value) << c.text;
}

TEST(FieldText, RealFieldsRefuseEmptyJunkAndNonFiniteTexts)
{
    // Overflow, unlike underflow, is refused (1e999), as are hexadecimal, a decimal comma and
    // anything left over after the number.
    for (const char* text : {"", "   ", "soon", "2,5", "1e", "5 5", "0x10", "+", "+-5", "- 5", "inf", "-inf",
                             "nan", "1e999", "2.5s"}) {
        try {
            read_real_field("Min dB", text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.label(), "Min dB");
            // The error keeps the text as typed, so the blank entry comes back with its three
            // spaces.
            EXPECT_EQ(e.text(), text);
            EXPECT_EQ(std::string(e.what()), "Min dB: " + e.reason());
            EXPECT_NE(e.reason().find("\"" + std::string(text) + "\""), std::string::npos) << e.reason();
        }
    }
}

TEST(FieldText, IntegerFieldsTakeWholeNumbersOnly)
{
    EXPECT_EQ(read_integer_field("Axis Font Size", " 18 "), 18);
    EXPECT_EQ(read_integer_field("Axis Font Size", "+7"), 7);
    EXPECT_EQ(read_integer_field("Axis Font Size", "-3"), -3);
    EXPECT_EQ(read_integer_field("Axis Font Size", "2147483647"), INT_MAX);
    // The form decides, not the value: 7.0 and 1e2 are whole but still refused. 2147483648 is one
    // above INT_MAX and must throw, not wrap.
    for (const char* text : {"", "7.0", "7.5", "1e2", "eighteen", "2147483648", "18pt"})
        EXPECT_THROW(read_integer_field("Axis Font Size", text), FieldError) << text;
}

TEST(FieldText, TruncatedFieldsCutTowardZero)
{
    EXPECT_EQ(read_truncated_field("Min dB", "-40.9"), -40);
    EXPECT_EQ(read_truncated_field("Max dB", "5.99"), 5);
    // Rounding down would give -1 here, and -41 for -40.9.
    EXPECT_EQ(read_truncated_field("Max dB", "-0.5"), 0);
    EXPECT_EQ(read_truncated_field("Max dB", "1e3"), 1000);
    // 3e9 is a valid real number but does not fit an int.
    EXPECT_THROW(read_truncated_field("Max dB", "3e9"), FieldError);
    EXPECT_THROW(read_truncated_field("Max dB", ""), FieldError);
}
