#include "gui/TkProgress.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {
int to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); }
}  // namespace

TkProgress::TkProgress(QWidget* master, QProgressBar* tk_progress_bar)
    : master_(master), bar_(tk_progress_bar)
{
}

void TkProgress::set_bar_max(int64_t new_max)
{
    // A maximum of 0 would turn the bar into Qt's busy indicator; it stays a bar.
    bar_->setMaximum(std::max(1, to_int(new_max)));
}

void TkProgress::update_bar(int64_t i, int64_t /*n*/)
{
    // QProgressBar ignores values beyond its range; beyond the end the bar shows full.
    bar_->setValue(std::min(to_int(i), bar_->maximum()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
