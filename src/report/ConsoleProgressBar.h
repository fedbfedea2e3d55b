#pragma once
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

// A text progress bar on one console line, redrawn in place with a carriage return:
//   Saving video:  40%|####      | 4/10 [00:02, 2.0 frames/s]
// close() draws the final count and ends the line; the destructor closes a bar that
// is still open, so a failed operation leaves a finished line behind, not a dangling
// one. Draws at most every 100 ms while running, always on close.
class ConsoleProgressBar {
public:
    // `unit` names what is counted in the rate ("4.0 cases/s").
    ConsoleProgressBar(std::string description, int64_t total, std::ostream& out,
                       std::string unit = "frames");
    ~ConsoleProgressBar();
    ConsoleProgressBar(const ConsoleProgressBar&) = delete;
    ConsoleProgressBar& operator=(const ConsoleProgressBar&) = delete;

    void update(int64_t by = 1);
    void close();
    int64_t count() const { return count_; }
    bool closed() const { return closed_; }

    // The line for a count, without the carriage return (what each redraw shows).
    static std::string render_line(const std::string& description, int64_t count, int64_t total,
                                   double elapsed_s, const std::string& unit = "frames");

private:
    void draw();

    std::string description_;
    std::string unit_;
    int64_t total_;
    int64_t count_ = 0;
    int64_t drawn_ = -1;  // count shown by the last draw
    std::ostream& out_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool closed_ = false;
};
