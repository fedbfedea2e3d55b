#pragma once
#include <functional>
#include <iosfwd>
#include <vector>

#include <QObject>

class QPushButton;
class QWidget;
class TkProgress;
class TkStatus;

// The window's operations (a load, a still, a table, an animation, a 3D output, a
// settings update), one at a time, and what the window tells of each:
// - while one runs, the buttons that start operations and the file pickers (the
//   "starters") are disabled and the Cancel button is enabled; input that arrived
//   while the work held the GUI thread is taken while they are still disabled, so a
//   click is never replayed as a second run;
// - Cancel asks the work to stop (TkProgress::cancel_requested); work that stops
//   throws OperationCancelled, told on the status line in orange;
// - a failure that reaches it is shown on the status line in red (a field that is no
//   number or out of bounds as FieldError::status_text tells it, else the error's
//   first line), and written whole to the console's error stream;
// - a close request during an operation cancels it; the window closes once the
//   operation has returned, its temporaries removed.
// Clicks and the close request no longer wait until the operation has returned (and
// then run): a waiting click replayed a whole second video.
class WindowOperations : public QObject {
    Q_OBJECT

public:
    // A child of `window`, found by of() from any widget inside it. `cancel` is
    // enabled only while an operation runs; its click asks the operation to stop.
    WindowOperations(QWidget* window, TkProgress& progress, TkStatus& status, QPushButton* cancel,
                     std::ostream& err);

    // A widget that starts operations or picks files: disabled while one runs.
    void add_starter(QWidget* starter);

    // Runs `work` as an operation, with the busy signs (run_busy). A call while one
    // runs does nothing. Nothing it throws goes further.
    void run(const std::function<void()>& work);
    bool running() const { return running_; }

    // Called after each output's work that returns (run_operation), inside the operation.
    void set_after_output(std::function<void()> after) { after_output_ = std::move(after); }
    void after_output() const
    {
        if (after_output_) after_output_();
    }

    // What the Cancel button does.
    void request_cancel();

    // A close request: false while an operation runs, which is then cancelled, and
    // `close` is called once it has returned; true (close now) otherwise.
    bool accept_close(std::function<void()> close);

    // The operations of the window that holds `inside`, or none.
    static WindowOperations* of(const QWidget* inside);

    // What the status line says of a stop.
    static constexpr const char* kCancelledText =
        "Cancelled. Nothing was written: an earlier file of that name is kept.";

private:
    void report_failure(const std::string& status_line, const std::string& whole);

    QWidget* window_;
    TkProgress& progress_;
    TkStatus& status_;
    QPushButton* cancel_;
    std::ostream& err_;
    std::vector<QWidget*> starters_;
    bool running_ = false;
    std::function<void()> close_after_;
    std::function<void()> after_output_;
};

// Runs `work` as an operation of the window that holds `inside`; outside such a window
// (a tab built on its own) with the busy signs only, its errors reaching the caller.
void run_operation(const QWidget* inside, const std::function<void()>& work);
