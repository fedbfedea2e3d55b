#pragma once
#include "media/Animation.h"

// Shows an animation live, in a window, instead of writing it. The render layer needs
// one for the DSA animation with do_save_animation off; the window layer provides it.
class AnimationPlayer {
public:
    virtual ~AnimationPlayer() = default;
    // Applies the frame step to frames 0 .. total_frames - 1, showing each for
    // frame_interval_s seconds, and holds the last one; returns when the window is closed.
    virtual void play(Animation& animation, double frame_interval_s) = 0;
};
