#pragma once
#include <cstdint>

#include "report/ProgressSink.h"

class QProgressBar;
class QWidget;

// The window's progress sink. update_bar lets the window repaint and re-layout while
// a long operation holds the GUI thread, without delivering clicks, keys or the close
// request, which wait until the operation returns.
class TkProgress : public ProgressSink {
public:
    TkProgress(QWidget* master, QProgressBar* tk_progress_bar);
    void set_bar_max(int64_t new_max) override;
    // Sets the value to i (the total is not consulted), then processes pending work.
    void update_bar(int64_t i, int64_t n) override;

private:
    QWidget* master_;
    QProgressBar* bar_;
};
