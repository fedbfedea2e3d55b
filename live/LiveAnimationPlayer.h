#pragma once
#include <memory>

#include "media/AnimationPlayer.h"

struct RenderSettings;
class LiveAnimationWindow;

// The live window's AnimationPlayer: each play() opens a LiveAnimationWindow over the
// animation, at the figure size and dpi that `render` holds at that moment, and runs
// a local event loop until the window is closed. Reports no status.
class LiveAnimationPlayer : public AnimationPlayer {
public:
    explicit LiveAnimationPlayer(const RenderSettings& render);  // not owned; outlives the player
    ~LiveAnimationPlayer() override;

    // Returns when the window is closed; rethrows the exception of a frame step or a
    // draw, after closing the window. An animation without a figure or frames shows
    // nothing and returns at once.
    void play(Animation& animation, double frame_interval_s) override;

    // The window of the play() under way, or none.
    LiveAnimationWindow* window() const { return window_.get(); }

private:
    const RenderSettings& render_;
    std::unique_ptr<LiveAnimationWindow> window_;
};
