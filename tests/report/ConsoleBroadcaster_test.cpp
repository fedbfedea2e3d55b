/*
 * Checks how a console broadcaster turns a message and its level text into output on string
 * streams. The level picks the colour and the stream, or for "except" a thrown StatusException in
 * place of a line. An error or an exception also sets a flag that later messages do not clear, so
 * tests that compare the flag need a new console for each case.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "report/ConsoleBroadcaster.h"
#include "report/StatusLevel.h"

TEST(ConsoleBroadcaster, ColoursByLevelAndRemembersErrors)
{
    struct Case {
        const char* level;
        const char* line;
    };
    // A text that is not a level, such as "loud", prints nothing and does not count as an error.
    const Case cases[] = {
        {"info", "\x1b[36mm\x1b[0m\n"},
        {"success", "\x1b[32mm\x1b[0m\n"},
        {"warn", "\x1b[33mm\x1b[0m\n"},
        {"error", "\x1b[31mm\x1b[0m\n"},
        {"loud", ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        // Built with one stream, the console writes errors there too.
        ConsoleBroadcaster console(out, true);
        console.broadcast("m", c.level);
        EXPECT_EQ(out.str(), c.line) << c.level;
        EXPECT_EQ(console.saw_error(), std::string(c.level) == "error") << c.level;
    }
}

TEST(ConsoleBroadcaster, PlainWhenNotATerminalAndExceptThrowsWithoutPrinting)
{
    std::ostringstream out;
    ConsoleBroadcaster console(out, false);
    // Without a level the message is still printed, and with colour off it carries no escape
    // codes.
    console.broadcast("File Loaded");
    EXPECT_EQ(out.str(), "File Loaded\n");
    EXPECT_THROW(console.broadcast("ERROR: bmp is not a valid output file format for animations", "except"),
                 StatusException);
    EXPECT_EQ(out.str(), "File Loaded\n");
    EXPECT_TRUE(console.saw_error());
}

// Levels written in the program are checked while compiling (LogLevel); this is the
// rule that check applies.
TEST(StatusLevel, OnlyTheFiveTextsAreLevels)
{
    static_assert(parse_status_level("warn") == StatusLevel::warn);
    // Matching is exact, including case; an unknown text gives an empty result, which tests as
    // false.
    static_assert(!parse_status_level("eror"));
    static_assert(!parse_status_level("Info"));
    static_assert(LogLevel("except").level() == StatusLevel::except);
    for (const char* text : {"info", "success", "warn", "error", "except"})
        EXPECT_EQ(status_level_text(*parse_status_level(text)), text);
}

TEST(ConsoleBroadcaster, ErrorsAndPlainLinesGoToTheErrorStreamEachColouredOnItsOwn)
{
    std::ostringstream out, err;
    ConsoleBroadcaster console(out, false, err, true);
    console.broadcast("File Loaded");
    console.broadcast("Careful", "warn");
    console.broadcast("Unable to generate DSA Frame. Consider Checking the Start Time.", "error");
    // A plain line has no level, so it stays uncoloured even though colour is on for the error
    // stream.
    console.print_line("Channel 7 is not in the recording, which has 4 channels.");
    console.broadcast("Image Generated", "success");
    EXPECT_THROW(console.broadcast("stop", "except"), StatusException);
    // The warning stays on the normal stream, and "stop" reaches neither.
    EXPECT_EQ(out.str(), "File Loaded\nCareful\nImage Generated\n");
    EXPECT_EQ(err.str(), "\x1b[31mUnable to generate DSA Frame. Consider Checking the Start Time.\x1b[0m\n"
                         "Channel 7 is not in the recording, which has 4 channels.\n");
    EXPECT_TRUE(console.saw_error());
}
