// The console bar: description and count on one line, closed exactly once.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "report/ConsoleProgressBar.h"

namespace {

// Returns the text after the last carriage return, which is what stays visible on a terminal line
// redrawn in place. Without a carriage return the whole output counts. Trailing newlines and
// padding blanks are cut so that they cannot affect a comparison.
std::string last_drawn(const std::string& out)
{
    const auto cr = out.rfind('\r');
    std::string line = cr == std::string::npos ? out : out.substr(cr + 1);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

TEST(ConsoleProgressBar, EndsAtTotalOnOneFinishedLine)
{
    std::ostringstream out;
    {
        ConsoleProgressBar bar("Saving video", 3, out);
        for (int i = 0; i < 3; ++i) bar.update(1);
        bar.close();
        bar.close();  // closing again draws nothing more
    }
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    const std::string line = last_drawn(text);
    // Searching backwards from position 0 can only match at index 0, so this tests how the line
    // starts.
    EXPECT_EQ(line.rfind("Saving video: 100%|", 0), 0u) << line;
    EXPECT_NE(line.find("| 3/3 ["), std::string::npos) << line;
}

TEST(ConsoleProgressBar, ClosedByItsDestructorWhenWorkFails)
{
    std::ostringstream out;
    try {
        ConsoleProgressBar bar("Saving video", 10, out);
        bar.update(1);
        bar.update(1);
        throw std::runtime_error("encoder failed");
    } catch (const std::runtime_error&) {
    }
    const std::string text = out.str();
    // Nothing calls close() here: unwinding destroys the bar before the handler is entered, so
    // finishing the line is left to its destructor.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(last_drawn(text).find("2/10"), std::string::npos) << text;
}

TEST(ConsoleProgressBar, LineShowsProportionAndRate)
{
    // Half of the work fills 10 of the 20 cells, and 5 frames in 2.0 s make 2.5 frames/s.
    EXPECT_EQ(ConsoleProgressBar::render_line("Saving video", 5, 10, 2.0),
              "Saving video:  50%|##########          | 5/10 [00:02, 2.5 frames/s]");
    // With no time elapsed there is no rate to divide out, so that part is left off.
    EXPECT_EQ(ConsoleProgressBar::render_line("Saving video", 0, 4, 0.0),
              "Saving video:   0%|                    | 0/4 [00:00]");
    // 3725 s is 1 h 2 min 5 s, which brings in the hours field; 1 / 3725 rounds to 0.0.
    EXPECT_EQ(ConsoleProgressBar::render_line("x", 1, 1, 3725.0),
              "x: 100%|####################| 1/1 [1:02:05, 0.0 frames/s]");
}

}  // namespace
