#pragma once
#include <atomic>
#include <cstdint>

#include <QElapsedTimer>

#include "report/ProgressSink.h"

class QProgressBar;
class QWidget;

// The window's progress sink. A long operation holds the GUI thread; update_bar and
// cancel_requested let the window repaint and take the user's input meanwhile, so
// that the Cancel button and the close request reach it (the buttons that start
// operations are disabled while one runs: see WindowOperations). The bar counts the
// frames done: it starts from 0 at set_bar_max and reaches its maximum with the last
// frame.
class TkProgress : public ProgressSink {
public:
    TkProgress(QWidget* master, QProgressBar* tk_progress_bar);
    // Sets the maximum and puts the bar back to 0.
    void set_bar_max(int64_t new_max) override;
    // Shows i + 1 frames done (the total is not consulted), then processes pending
    // events, user input included.
    void update_bar(int64_t i, int64_t n) override;
    // Whether the user asked to stop. On the GUI thread it first processes pending
    // events (at most every 50 ms, so that a step-by-step caller stays fast), so a
    // click on Cancel during work that does not update the bar is seen too.
    bool cancel_requested() const override;

    // What the Cancel button and the close request do; clear_cancel at an operation's start.
    void request_cancel() { cancel_.store(true); }
    void clear_cancel() { cancel_.store(false); }

private:
    QWidget* master_;
    QProgressBar* bar_;
    std::atomic<bool> cancel_{false};
    mutable QElapsedTimer since_events_;
};
