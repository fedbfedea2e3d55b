/*
 * Plays an animation in a window and blocks the caller in a nested event loop until that window
 * closes, then passes on a failure the window recorded.
 */
#include "live/LiveAnimationPlayer.h"

#include <QEventLoop>

#include <exception>

#include "figure/FigureImage.h"
#include "live/LiveAnimationWindow.h"
#include "media/Animation.h"
#include "settings/GraphicsSettings.h"

LiveAnimationPlayer::LiveAnimationPlayer(const RenderSettings& render) : render_(render) {}

LiveAnimationPlayer::~LiveAnimationPlayer() = default;

void LiveAnimationPlayer::play(Animation& animation, double frame_interval_s)
{
    if (!animation.figure || !animation.frame_step || animation.total_frames <= 0) return;
    const QSize pixels = figure_pixels(render_.figure_size, render_.dpi);
    window_ = std::make_unique<LiveAnimationWindow>(animation, pixels, render_.dpi, frame_interval_s);
    QEventLoop loop;
    bool closed = false;
    window_->on_closed = [&] {
        closed = true;
        loop.quit();
    };
    window_->start();
    // If the window closes inside start(), quit() comes before the loop runs and has no effect, so
    // exec() would wait for good.
    if (!closed) loop.exec();
    const std::exception_ptr failure = window_->failure();
    window_.reset();
    if (failure) std::rethrow_exception(failure);
}
