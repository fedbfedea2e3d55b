#include "gui/TkProgress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {
int to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); }

// How often cancel_requested lets the window take its events.
constexpr qint64 kEventIntervalMs = 50;
}  // namespace

TkProgress::TkProgress(QWidget* master, QProgressBar* tk_progress_bar)
    : master_(master), bar_(tk_progress_bar)
{
}

void TkProgress::set_bar_max(int64_t new_max)
{
    // A maximum of 0 would turn the bar into Qt's busy indicator; it stays a bar.
    bar_->setRange(0, std::max(1, to_int(new_max)));
    bar_->setValue(0);
}

void TkProgress::update_bar(int64_t i, int64_t /*n*/)
{
    // Frame i done: i + 1 frames of the maximum. Beyond the end the bar shows full.
    bar_->setValue(std::min(to_int(i + 1), bar_->maximum()));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    since_events_.start();
}

bool TkProgress::cancel_requested() const
{
    const bool gui_thread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (gui_thread && (!since_events_.isValid() || since_events_.elapsed() >= kEventIntervalMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        since_events_.start();
    }
    return cancel_.load();
}
