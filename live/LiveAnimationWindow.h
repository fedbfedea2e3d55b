#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "live/LiveAnimationClock.h"

struct Animation;
class ExternalDestroyWatch;

// A top-level window that plays an animation in real time: frame k's step is applied
// and its figure shown k frame intervals after frame 0 (LiveAnimationClock), each step
// once, in order; after the last frame it holds that frame. The frames are the
// figure rendered at its own pixel size and dpi, as a saved frame would be, then
// scaled to fit the window, which opens no larger than the screen allows.
class LiveAnimationWindow : public QWidget {
public:
    // `animation` must outlive the window. Nothing is drawn until start().
    LiveAnimationWindow(Animation& animation, QSize figure_pixels, double dpi, double frame_interval_s,
                        QWidget* parent = nullptr);
    ~LiveAnimationWindow() override;

    // Starts the clock, applies frame 0's step and shows the window.
    void start();

    // Called once, when the window is closed (by the user, Escape or close()) or destroyed
    // by another X client.
    std::function<void()> on_closed;

    int64_t frames_shown() const { return next_frame_; }
    bool finished() const;
    // The exception of a frame step or a draw that stopped the playing (the window
    // then hides and counts as closed).
    std::exception_ptr failure() const { return failure_; }
    // The latest frame at the figure's own size.
    const QImage& frame_image() const { return frame_; }
    // Where the frame is drawn in the window: scaled to fit, centred, aspect kept.
    QRect frame_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Escape closes the window
    void closeEvent(QCloseEvent* event) override;

private:
    void show_next_frame();
    void schedule_next_frame();
    void stop_playing();
    QSize initial_size() const;

    Animation& animation_;
    QSize figure_pixels_;
    double dpi_;
    LiveAnimationClock clock_;
    QTimer timer_;
    QElapsedTimer since_first_frame_;
    int64_t next_frame_ = 0;
    QImage frame_;
    QImage scaled_;  // frame_ at frame_rect()'s size in device pixels, made when first painted
    std::unique_ptr<ExternalDestroyWatch> destroy_watch_;
    std::exception_ptr failure_;
    bool closed_ = false;
};
