#pragma once
#include <cstdint>
#include <functional>

class Figure;

// A built animation: a figure, a frame step that redraws it for a frame number, and
// the number of frames (at least 1), numbered 0 .. total_frames - 1.
struct Animation {
    Figure* figure = nullptr;  // not owned
    std::function<void(int64_t frame)> frame_step;
    int64_t total_frames = 0;
};
