/*
 * Pins the CSV text made from EDF annotations: single fields through csv_field, then whole tables
 * through annotation_csv_text, whose lines are joined by newlines with none after the last.
 */
#include <gtest/gtest.h>

#include "files/AnnotationCSV.h"

TEST(AnnotationCSV, QuotesTextsAsCSVRequires)
{
    // Commas, quotes, line breaks and outer spaces bring quoting, inner quotes are doubled, and
    // UTF-8 bytes pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"T0", "T0"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" padded ", "\" padded \""},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(AnnotationCSV, OneLinePerAnnotationWithAnEmptyDurationWhenNone)
{
    const EDFAnnotations annotations = {
        {0.0, 4.2, "T0"}, {125.5, std::nullopt, "Stim, left"}, {1e-5, 0.0, ""}};
    EXPECT_EQ(annotation_csv_text(annotations),
              "Onset (s),Duration (s),Text\n0.0,4.2,T0\n125.5,,\"Stim, left\"\n1e-05,0.0,");
    EXPECT_EQ(annotation_csv_text({}), "Onset (s),Duration (s),Text");
}
