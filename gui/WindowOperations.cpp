/*
 * Runs one piece of work at a time and keeps the window's controls in step with it. run() disables
 * the starters, enables Cancel, calls the work, turns what it throws into status and error lines,
 * then restores the controls and performs a close that was put off. request_cancel() and
 * accept_close() can arrive in the middle of the work, when it lets Qt process events, and they
 * act through running_ and close_after_.
 */
#include "gui/WindowOperations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <ostream>
#include <string>

#include "gui/BusyIndicator.h"
#include "gui/TkProgress.h"
#include "gui/TkStatus.h"
#include "report/ProgressSink.h"
#include "report/StatusBroadcaster.h"
#include "settings/FieldText.h"

namespace {
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }
}  // namespace

WindowOperations::WindowOperations(QWidget* window, TkProgress& progress, TkStatus& status,
                                   QPushButton* cancel, std::ostream& err)
    : QObject(window), window_(window), progress_(progress), status_(status), cancel_(cancel), err_(err)
{
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { request_cancel(); });
}

void WindowOperations::add_starter(QWidget* starter) { starters_.push_back(starter); }

void WindowOperations::request_cancel()
{
    if (running_) progress_.request_cancel();
}

bool WindowOperations::accept_close(std::function<void()> close)
{
    if (!running_) return true;
    close_after_ = std::move(close);
    request_cancel();
    return false;
}

void WindowOperations::report_failure(const std::string& status_line, const std::string& whole)
{
    err_ << "Exception in handler: " << whole << std::endl;
    // A second exception here would leave run() from inside its catch handler and skip the code
    // that enables the starters again.
    try {
        status_.broadcast(status_line, "error");
    } catch (...) {
    }
}

void WindowOperations::run(const std::function<void()>& work)
{
    if (running_) return;
    running_ = true;
    progress_.clear_cancel();
    // A QPointer turns null if its starter is deleted while events are processed, which the loop
    // after the work checks for.
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* starter : starters_) {
        // A starter that was already disabled stays out of the list, so the end of the run does
        // not enable it by mistake.
        if (!starter->isEnabled()) continue;
        starter->setEnabled(false);
        disabled.emplace_back(starter);
    }
    cancel_->setEnabled(true);

    try {
        run_busy(window_, work);
    } catch (const OperationCancelled&) {
        try {
            status_.broadcast(kCancelledText, "warn");
        } catch (...) {
        }
    } catch (const FieldError& e) {
        report_failure(e.status_text(), e.what());
    } catch (const StatusException& e) {
        // Already on the status line in red ("except"); the console gets it whole.
        err_ << "Exception in handler: " << e.what() << std::endl;
    } catch (const std::exception& e) {
        report_failure(first_line(e.what()), e.what());
    } catch (...) {
        report_failure("The operation failed for an unknown reason.", "unknown error");
    }

    // Clicks and keys that arrived while the work held the thread meet the disabled
    // buttons now, rather than starting another run once they are enabled again.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (const QPointer<QWidget>& starter : disabled)
        if (starter) starter->setEnabled(true);
    cancel_->setEnabled(false);
    progress_.clear_cancel();
    // Cleared after the event pass above, so a close request taken there is still put off and a
    // nested run() returns at once.
    running_ = false;

    if (close_after_) {
        // close() may lead back into accept_close() or run(), so the member is emptied and
        // running_ is false before the call.
        const std::function<void()> close = std::move(close_after_);
        close_after_ = nullptr;
        close();
    }
}

WindowOperations* WindowOperations::of(const QWidget* inside)
{
    return inside->window()->findChild<WindowOperations*>(QString(), Qt::FindDirectChildrenOnly);
}

void run_operation(const QWidget* inside, const std::function<void()>& work)
{
    if (WindowOperations* operations = WindowOperations::of(inside)) {
        // An exception from work skips after_output(); one thrown by after_output() is reported by
        // run() like a failure of the work.
        operations->run([&] {
            work();
            operations->after_output();
        });
        return;
    }
    run_busy(inside, work);
}
