#pragma once
#include <functional>

#include <QObject>

class QProgressBar;
class QWidget;

// The window's signs of long work on the GUI thread (a load, a still image, a table):
// the progress bar in busy mode and a wait cursor. The work holds the GUI thread, so
// the signs are painted before it starts; the window repaints during it only where the
// work calls a progress sink.
class BusyIndicator : public QObject {
    Q_OBJECT

public:
    // A child of `window`, found by of() from any widget inside it.
    BusyIndicator(QWidget* window, QProgressBar* bar);

    // Runs `work` with the signs shown and takes them away afterwards, also when it
    // throws. A bar that the work has set (an animation's frame count) keeps what it
    // was set to; a bar still busy gets back its range and value.
    void run(const std::function<void()>& work);

    // The indicator of the window that holds `inside`, or none.
    static BusyIndicator* of(const QWidget* inside);

private:
    QProgressBar* bar_;
};

// Runs `work` with the busy signs of the window that holds `inside`; a widget outside
// such a window gets only the wait cursor.
void run_busy(const QWidget* inside, const std::function<void()>& work);
