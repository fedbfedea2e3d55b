/*
 * Draws a progress bar in place on one console line. The constructor draws the empty bar, update()
 * adds to the count and redraws when enough time has passed, and close() ends the line. The count
 * last drawn is kept so that close() can skip a repeated draw.
 */
#include "report/ConsoleProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {
constexpr int kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Fractions of a second are cut off: 65.9 gives "01:05" and 3725 gives "1:02:05".
std::string clock_text(double seconds)
{
    const auto s = static_cast<long long>(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
    return text;
}
}  // namespace

ConsoleProgressBar::ConsoleProgressBar(std::string description, int64_t total, std::ostream& out,
                                       std::string unit)
    : description_(std::move(description)), unit_(std::move(unit)), total_(std::max<int64_t>(total, 0)),
      out_(out), start_(std::chrono::steady_clock::now()), last_draw_(start_)
{
    draw();
}

ConsoleProgressBar::~ConsoleProgressBar() { close(); }

void ConsoleProgressBar::update(int64_t by)
{
    if (closed_) return;
    count_ += by;
    const auto now = std::chrono::steady_clock::now();
    // Reaching the total draws at once, whatever the interval, so the full bar shows without
    // waiting for close().
    if (now - last_draw_ >= kRedrawInterval || count_ >= total_) draw();
}

void ConsoleProgressBar::close()
{
    // Makes a second call harmless, which the destructor relies on after an explicit close().
    if (closed_) return;
    if (drawn_ != count_) draw();
    out_ << '\n';
    out_.flush();
    closed_ = true;
}

std::string ConsoleProgressBar::render_line(const std::string& description, int64_t count, int64_t total,
                                            double elapsed_s, const std::string& unit)
{
    // A total of 0 counts as complete, which avoids dividing by zero. A count above the total
    // fills the bar and no more, though the figures still show the real count.
    const double fraction = total > 0 ? std::clamp(double(count) / double(total), 0.0, 1.0) : 1.0;
    // Rounds down: 4 of 10 fills 8 of the 20 places.
    const int filled = static_cast<int>(fraction * kBarWidth);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    std::string line = description + ": " + percent + "|" + std::string(filled, '#') +
                       std::string(kBarWidth - filled, ' ') + "| " + std::to_string(count) + "/" +
                       std::to_string(total) + " [" + clock_text(elapsed_s);
    // Without elapsed time or a count there is no rate to show, and the division is skipped.
    if (elapsed_s > 0 && count > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, ", %.1f ", double(count) / elapsed_s);
        line += rate + unit + "/s";
    }
    return line + "]";
}

void ConsoleProgressBar::draw()
{
    const auto now = std::chrono::steady_clock::now();
    last_draw_ = now;
    drawn_ = count_;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Trailing blanks wipe a longer line drawn before.
    out_ << '\r' << render_line(description_, count_, total_, elapsed, unit_) << "   ";
    out_.flush();
}
