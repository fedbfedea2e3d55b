#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "plot3d/CameraScript.h"
#include "recording/SampleSource.h"
#include "recording/WindowEpochs.h"
#include "render/DSAEpochUpdate.h"
#include "spectral/EpochGrid.h"

class Axes3D;
class DSAAnimationFigure;
class DSADisplay;

// The state of one run of the animated DSA display, shared by create_dsa_animation
// and its frame update (DSADisplay::run_animation). Made afresh by every run.
struct DSAAnimationRun {
    std::unique_ptr<SampleSource> channel;  // the selected channel (the recording outlives the run)
    // The channels of the two-sided displays' sides, read by the frame update.
    std::vector<std::unique_ptr<SampleSource>> side_channels;
    EpochGrid grid;                 // num_samples, the centred frequency grid, displayed bins
    double rate_hz = 0;             // the channel's sample rate
    ChannelEpochs epochs;           // the channel cut into epochs, for its gap epochs
    std::vector<double> time_grid;  // seconds of each sample of an epoch: i / sampleRate
    int64_t global_index = 0;       // the next epoch to show
    int64_t frames_to_skip = 0;
    int64_t total_frames = 0;
    DSAEpochBuffers buffers;    // of the frame's transforms
    SpectralEstimate estimate;  // as the settings held it when the run began
    std::unique_ptr<DSAAnimationFigure> figure;
    std::unique_ptr<DSAEpochUpdate> update;  // what an epoch changes in the figure's data

    DSAAnimationRun();
    ~DSAAnimationRun();
};

// The state of one run of the 3D animation, for its frame step
// (DSADisplay::run_spec_animation): both live as long as create_spectrogram_animation.
struct SpectrogramAnimationRun {
    Axes3D& axes;
    const CameraScript& script;
};
