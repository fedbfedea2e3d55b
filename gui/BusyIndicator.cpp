/*
 * Shows busy signs around a blocking call with two scope guards: constructors switch the signs on,
 * destructors take them away, also on a throw. run_busy finds the indicator among the direct
 * children of the widget's window. Without one it still sets the wait cursor.
 */
#include "gui/BusyIndicator.h"

#include <QApplication>
#include <QProgressBar>
#include <QWidget>

namespace {
// Shows the wait cursor for its lifetime, painted before the work begins.
class WaitCursor {
public:
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // User input is held back here, so a click cannot start something else before the work
        // begins.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Puts the bar into Qt's busy mode (range 0 to 0) for its lifetime.
class BusyBar {
public:
    explicit BusyBar(QProgressBar* bar)
        : bar_(bar), minimum_(bar->minimum()), maximum_(bar->maximum()), value_(bar->value())
    {
        bar_->setRange(0, 0);
    }
    ~BusyBar()
    {
        if (bar_->minimum() != 0 || bar_->maximum() != 0) return;
        bar_->setRange(minimum_, maximum_);
        bar_->setValue(value_);
    }
    BusyBar(const BusyBar&) = delete;
    BusyBar& operator=(const BusyBar&) = delete;

private:
    QProgressBar* bar_;
    int minimum_, maximum_, value_;
};
}  // namespace

BusyIndicator::BusyIndicator(QWidget* window, QProgressBar* bar) : QObject(window), bar_(bar) {}

void BusyIndicator::run(const std::function<void()>& work)
{
    // The bar must come first: the cursor's constructor processes the events that paint both
    // signs.
    const BusyBar busy(bar_);
    const WaitCursor cursor;
    work();
}

BusyIndicator* BusyIndicator::of(const QWidget* inside)
{
    return inside->window()->findChild<BusyIndicator*>(QString(), Qt::FindDirectChildrenOnly);
}

void run_busy(const QWidget* inside, const std::function<void()>& work)
{
    if (BusyIndicator* indicator = BusyIndicator::of(inside)) {
        indicator->run(work);
        return;
    }
    const WaitCursor cursor;
    work();
}
