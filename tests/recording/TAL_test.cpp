// The annotation lists of one record's annotation signal, sound and damaged.
#include <gtest/gtest.h>

#include <string>

#include "recording/TAL.h"

namespace {
// Takes a std::string because the lists contain zero bytes: the length has to travel with the
// data, and a C string would end at the first terminator.
TALSlice parse(const std::string& bytes)
{
    return parse_tal_slice(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
}  // namespace

TEST(TAL, TimeKeepingAndAnnotationsWithAndWithoutDurations)
{
    // The explicit lengths keep the zero that ends each list, which a plain literal would lose:
    // "+12.5", two marks and the zero make 8. The literal is split after \x15 because the 4 that
    // follows would be read as part of the hex escape.
    const std::string slice = std::string("+12.5\x14\x14\0", 8) +
                              std::string("+13.25\x15"
                                          "4.2\x14T1\x14\0",
                                          15) +
                              std::string("+14\x14One\x14Two\x14\0", 13) + std::string(20, '\0');
    const TALSlice s = parse(slice);
    ASSERT_TRUE(s.record_onset_ticks.has_value());
    // Ticks are 100 ns, so 12.5 s is 12.5 x 10,000,000. As an integer the onset can be compared
    // exactly.
    EXPECT_EQ(*s.record_onset_ticks, 125'000'000);
    EXPECT_EQ(s.damaged, 0);
    ASSERT_EQ(s.annotations.size(), 3u);
    EXPECT_DOUBLE_EQ(s.annotations[0].onset_s, 13.25);
    EXPECT_DOUBLE_EQ(*s.annotations[0].duration_s, 4.2);
    EXPECT_EQ(s.annotations[0].text, "T1");
    // Two texts in one list share its onset.
    EXPECT_EQ(s.annotations[1].text, "One");
    EXPECT_EQ(s.annotations[2].text, "Two");
    // A missing duration stays empty and is not turned into 0.
    EXPECT_FALSE(s.annotations[2].duration_s.has_value());
}

TEST(TAL, DamagedListsAreSkippedAndTheRestRead)
{
    const std::string keep = std::string("+1\x14Kept\x14\0", 9);
    const struct {
        const char* name;
        std::string tal;
    } cases[] = {
        {"onset that does not parse", std::string("+1x\x14"
                                                  "A\x14\0",
                                                  7)},
        {"onset without a sign", std::string("1\x14"
                                             "A\x14\0",
                                             5)},
        {"duration without an onset", std::string("\x15"
                                                  "5\x14"
                                                  "A\x14\0",
                                                  6)},
        {"duration that does not parse", std::string("+1\x15-5\x14"
                                                     "A\x14\0",
                                                     9)},
        {"no text mark", std::string("+1A\0", 4)},
        {"text not closed by a mark", std::string("+1\x14"
                                                  "A\0",
                                                  5)},
    };
    for (const auto& c : cases) {
        // Each damaged list stands between two sound ones. The parser has to count it once, find
        // the next list after its terminating zero and still read that one.
        const TALSlice s = parse(std::string("+0\x14\x14\0", 5) + c.tal + keep);
        EXPECT_EQ(s.damaged, 1) << c.name;
        ASSERT_EQ(s.annotations.size(), 1u) << c.name;
        EXPECT_EQ(s.annotations[0].text, "Kept") << c.name;
    }
    // A list that runs to the end of the signal has no terminator.
    const TALSlice cut = parse(keep + "+2\x14"
                                      "cut");
    // The list before the cut one is kept; only the unfinished one counts as damaged.
    EXPECT_EQ(cut.damaged, 1);
    EXPECT_EQ(cut.annotations.size(), 1u);
    EXPECT_FALSE(cut.record_onset_ticks.has_value());  // its first list is no time-keeping one
}

TEST(TAL, TextThatIsNoUTF8IsReadAsLatin1)
{
    // Its bytes without the literal's terminating zero (24; the string once read 29).
    static constexpr char kBytes[] = "+0\x14\x14\0+1\x14"
                                     "caf\xe9\x14\0+2\x14"
                                     "caf\xc3\xa9\x14\0";
    const TALSlice s = parse(std::string(kBytes, sizeof kBytes - 1));
    ASSERT_EQ(s.annotations.size(), 2u);
    // The single byte E9 is U+00E9 in Latin-1, which UTF-8 writes as C3 A9. Both annotations
    // therefore end up with the same text, and only the flag tells which was converted.
    EXPECT_EQ(s.annotations[0].text, "caf\xc3\xa9");
    EXPECT_TRUE(s.annotations[0].latin1);
    EXPECT_EQ(s.annotations[1].text, "caf\xc3\xa9");
    EXPECT_FALSE(s.annotations[1].latin1);
    // Overlong forms and lone surrogates are no UTF-8 either.
    EXPECT_EQ(utf8_or_latin1("\xc0\xaf"), "\xc3\x80\xc2\xaf");
    EXPECT_EQ(utf8_or_latin1("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");
}
