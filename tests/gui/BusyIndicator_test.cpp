/*
 * Checks that work run through the indicator is surrounded by busy signs, an endless progress bar
 * and a wait cursor, which are gone again afterwards even if the work throws. The tests look at
 * both signs from inside the callback, since they exist just while it runs, and again after it
 * returns. A range the work sets on the bar itself wins over the restored one. run_busy() finds
 * the indicator through the widget it is given and still shows the cursor where there is none.
 */
#include "gui/BusyIndicator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

#include "gui/TkProgress.h"

namespace {
// overrideCursor() is null when no override is active, hence the test before the shape is read.
bool wait_cursor_shown()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}
// Qt draws a bar whose minimum and maximum are both 0 as endlessly moving.
bool busy(const QProgressBar& bar) { return bar.minimum() == 0 && bar.maximum() == 0; }

// The children belong to the window, which deletes them with itself.
struct Window {
    QWidget window;
    QWidget* inner = new QWidget(&window);
    QProgressBar* bar = new QProgressBar(&window);
    BusyIndicator* indicator = new BusyIndicator(&window, bar);
    Window()
    {
        bar->setRange(0, 100);
        // A value a fresh bar would not have, so a reset is told apart from a restore.
        bar->setValue(3);
    }
};
}  // namespace

TEST(BusyIndicator, ShowsItsSignsDuringTheWorkAndPutsThemBackAlsoWhenItThrows)
{
    Window w;
    bool seen_busy = false, seen_cursor = false;
    w.indicator->run([&] {
        seen_busy = busy(*w.bar);
        seen_cursor = wait_cursor_shown();
    });
    EXPECT_TRUE(seen_busy);
    EXPECT_TRUE(seen_cursor);
    EXPECT_EQ(std::make_pair(w.bar->minimum(), w.bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(w.bar->value(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The exception must reach the caller as well as leave the signs cleared.
    EXPECT_THROW(w.indicator->run([] { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_EQ(std::make_pair(w.bar->minimum(), w.bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(w.bar->value(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An animation sets the bar through the progress sink; it keeps its frame count and
// the frames done afterwards, as it would without the busy signs.
TEST(BusyIndicator, ABarThatTheWorkSetKeepsWhatItWasSetTo)
{
    Window w;
    TkProgress sink(&w.window, w.bar);
    w.indicator->run([&] {
        sink.set_bar_max(50);
        // The frame index counts from 0, so frame 7 leaves the bar at 8.
        sink.update_bar(7, 50);
    });
    EXPECT_EQ(w.bar->maximum(), 50);
    EXPECT_EQ(w.bar->value(), 8);  // frames 0 to 7 done
}

TEST(BusyIndicator, AWidgetFindsTheIndicatorOfItsOwnWindowOnly)
{
    Window w;
    EXPECT_EQ(BusyIndicator::of(w.inner), w.indicator);
    QWidget elsewhere;
    EXPECT_EQ(BusyIndicator::of(&elsewhere), nullptr);

    bool seen_busy = false, seen_cursor = false;
    // This widget's window has no indicator: the bar of the other window stays as it is, but the
    // cursor belongs to the whole application.
    run_busy(&elsewhere, [&] {
        seen_busy = busy(*w.bar);
        seen_cursor = wait_cursor_shown();
    });
    EXPECT_FALSE(seen_busy);
    EXPECT_TRUE(seen_cursor);
    run_busy(w.inner, [&] { seen_busy = busy(*w.bar); });
    EXPECT_TRUE(seen_busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
