/*
 * Checks how the start time passes between text and number. Formatting fills the entry when a
 * value is set, and parsing reads it back on request, so the entry's text is the value itself and
 * bad text surfaces as an exception at the read.
 */
#include "gui/StartTimeField.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include <stdexcept>

TEST(StartTimeField, ReadsNumbersInTheUsualForms)
{
    const std::pair<const char*, double> cases[] = {
        {"20.0", 20.0}, {" 12.5 ", 12.5}, {"+3", 3.0}, {"-1.5", -1.5},
        {"1e1", 10.0},  {".25", 0.25},    {"7", 7.0},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(parse_float_text(text), value) << text;
}

TEST(StartTimeField, RefusesTextThatIsNoNumberNamingIt)
{
    // "12,5" and "20 min" begin with a valid number, so the whole text has to be consumed and not
    // just its start.
    for (const char* text : {"", "  ", "abc", "12,5", "1.5x", "+-1", "20 min"}) {
        try {
            parse_float_text(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "expected floating-point number but got \"" + std::string(text) + "\"");
        }
    }
}

TEST(StartTimeField, ShowsFloatsWithAFractionPart)
{
    EXPECT_EQ(format_float_text(1200 / 60.0), "20.0");
    EXPECT_EQ(format_float_text(2.5), "2.5");
    EXPECT_EQ(format_float_text(-3), "-3.0");
    EXPECT_EQ(format_float_text(0.1), "0.1");
    EXPECT_EQ(format_float_text(1e-5), "1e-05");
}

TEST(StartTimeField, GetReadsTheEntryAsItIsNow)
{
    QWidget parent;
    StartTimeField field(&parent);
    field.set(20.0);
    EXPECT_EQ(field.entry()->text(), "20.0");
    EXPECT_DOUBLE_EQ(field.get(), 20.0);
    // Changes the widget without `set`, so a remembered value would still give 20.0 here.
    field.entry()->setText("35.5");
    EXPECT_DOUBLE_EQ(field.get(), 35.5);
    field.entry()->setText("soon");
    EXPECT_THROW(field.get(), std::runtime_error);
}
