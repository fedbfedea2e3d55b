/*
 * Checks how messages and progress reach the window's widgets. A status message goes to a label
 * and a console stream with a colour set by its level, except for the level that throws instead of
 * printing. The progress object drives a bar: the maximum is set first, then each finished frame
 * moves the value and lets pending events run, which is how a cancel request can arrive during
 * long work.
 */
#include "gui/TkProgress.h"
#include "gui/TkStatus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <sstream>

#include "report/StatusBroadcaster.h"

namespace {
// The order of the members matters: `status` is built last from the window, label and stream above
// it. The window is the label's parent and deletes it.
struct StatusFixture {
    QWidget window;
    QLabel* label = new QLabel(&window);
    std::ostringstream console;
    TkStatus status{&window, label, console};

    QColor label_colour() const { return label->palette().color(QPalette::WindowText); }
};
}  // namespace

TEST(TkStatus, EachPrintingLevelColoursTheLabelAndTheConsoleLine)
{
    struct Case {
        const char* level;
        const char* label_colour;
        const char* console;
    };
    const Case cases[] = {
        {"info", "black", "\x1b[36mDone 1\x1b[0m\n"},
        {"success", "green", "\x1b[32mDone 1\x1b[0m\n"},
        {"warn", "orange", "\x1b[33mDone 1\x1b[0m\n"},
        {"error", "red", "\x1b[31mDone 1\x1b[0m\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // A fresh label for each level, so no colour is left over from the level before.
        StatusFixture f;
        f.status.broadcast("Done 1", c.level);
        EXPECT_EQ(f.label->text(), "Done 1");
        EXPECT_EQ(f.label_colour(), QColor(c.label_colour));
        EXPECT_EQ(f.console.str(), c.console);
    }
}

TEST(TkStatus, LevelDefaultsToInfoAndTheLabelKeepsTheLastMessage)
{
    StatusFixture f;
    f.status.broadcast("first", "error");
    f.status.broadcast("second");
    EXPECT_EQ(f.label->text(), "second");
    EXPECT_EQ(f.label_colour(), QColor("black"));
    EXPECT_EQ(f.console.str(), "\x1b[31mfirst\x1b[0m\n\x1b[36msecond\x1b[0m\n");
}

TEST(TkStatus, ExceptTurnsTheLabelRedThenThrowsWithoutAConsoleLine)
{
    StatusFixture f;
    try {
        // The label is updated before the throw, so the window shows the reason even when the
        // caller handles the exception.
        f.status.broadcast("Bad start time", "except");
        FAIL() << "no exception";
    } catch (const StatusException& e) {
        EXPECT_STREQ(e.what(), "Bad start time");
    }
    EXPECT_EQ(f.label->text(), "Bad start time");
    EXPECT_EQ(f.label_colour(), QColor("red"));
    EXPECT_EQ(f.console.str(), "");
}

TEST(TkStatus, UnknownLevelChangesNothing)
{
    StatusFixture f;
    f.status.broadcast("kept", "success");
    const std::string before = f.console.str();
    EXPECT_NO_THROW(f.status.broadcast("ignored", "debug"));
    // Levels are matched by exact case: "INFO" is as unknown as "debug".
    EXPECT_NO_THROW(f.status.broadcast("ignored", "INFO"));
    EXPECT_EQ(f.label->text(), "kept");
    EXPECT_EQ(f.label_colour(), QColor("green"));
    EXPECT_EQ(f.console.str(), before);
}

namespace {
// Counts the posted events it receives.
class EventCounter : public QObject {
public:
    int received = 0;
    bool event(QEvent* e) override
    {
        // Only the type posted by the test is counted, as Qt may send the object events of its
        // own.
        if (e->type() == QEvent::User) ++received;
        return QObject::event(e);
    }
};
}  // namespace

// The bar counts the frames done: frame i done is i + 1 of the maximum, whatever the
// total, so the last frame fills it (it stopped at 118 of 119); the next animation
// starts from 0 (it started where the last had ended).
TEST(TkProgress, UpdateBarCountsTheFramesDoneAndTheNextAnimationStartsFromZero)
{
    QWidget window;
    auto* bar = new QProgressBar(&window);
    TkProgress progress(&window, bar);
    progress.set_bar_max(10);
    // The second argument does not rescale the bar: with a maximum of 10, frame 5 gives 6 and not
    // a share of 100.
    progress.update_bar(5, 100);
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(bar->maximum(), 10);
    progress.set_bar_max(119);
    EXPECT_EQ(bar->value(), 0);
    // Frames count from 0, so the last one, 118, brings the value to 119.
    for (int64_t i = 0; i < 119; ++i) progress.update_bar(i, 119);
    EXPECT_EQ(bar->value(), 119);
    EXPECT_EQ(bar->maximum(), 119);
    progress.set_bar_max(361);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 361);
    progress.set_bar_max(5);  // a shorter one after a longer: from 0 too
    EXPECT_EQ(bar->value(), 0);
}

// Cancel is a request that long work asks for between steps; it holds until cleared.
TEST(TkProgress, CancelIsAnsweredUntilCleared)
{
    QWidget window;
    auto* bar = new QProgressBar(&window);
    TkProgress progress(&window, bar);
    EXPECT_FALSE(progress.cancel_requested());
    progress.request_cancel();
    EXPECT_TRUE(progress.cancel_requested());
    // The check that long work makes between steps turns the pending request into an exception.
    EXPECT_THROW(throw_if_cancelled(&progress), OperationCancelled);
    progress.clear_cancel();
    EXPECT_FALSE(progress.cancel_requested());
}

TEST(TkProgress, UpdateBarProcessesPendingWork)
{
    QWidget window;
    auto* bar = new QProgressBar(&window);
    TkProgress progress(&window, bar);
    EventCounter counter;
    // Posting only queues the event, and the queue takes ownership of it. The count stays 0 until
    // something processes events, so the 1 below is the work of `update_bar`.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ASSERT_EQ(counter.received, 0);
    progress.set_bar_max(3);
    progress.update_bar(1, 3);
    EXPECT_EQ(counter.received, 1);
}

TEST(TkProgress, EmptyAnimationKeepsADeterminateBar)
{
    QWidget window;
    auto* bar = new QProgressBar(&window);
    TkProgress progress(&window, bar);
    // Zero frames is the edge case: passed straight on, it would give the bar an empty range.
    progress.set_bar_max(0);
    // Qt shows a busy indicator for a 0..0 range; the bar stays determinate.
    EXPECT_GT(bar->maximum(), bar->minimum());
}
