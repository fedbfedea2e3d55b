#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "report/StatusLevel.h"
#include "settings/GraphicsSettings.h"
#include "settings/ProcessingSettings.h"

class StatusBroadcaster;
class ProgressSink;
struct Animation;
class AnimationPlayer;

// The renderer: holds the loaded recording, the settings, the output file name and
// the broadcaster, and produces every output. Used on one thread only.
class DSADisplay {
public:
    // An empty inputFileName creates the renderer without a recording; otherwise the
    // recording is built at once, without a status message (errors reach the caller).
    explicit DSADisplay(const EEGArray::FileList& inputFileName = std::string());

    bool do_save_animation = false;
    bool do_add_audio_to_animation = false;
    bool do_spectrogram_plot = true;
    bool do_spectral_edge_frequency = false;
    bool do_plot_spectral_edge_on_spectrogram = false;
    // Marks the recording's annotations on the DSA (line, duration band, label).
    bool do_show_annotations = false;
    int sefPercent = 80;
    std::unique_ptr<EEGArray> eegData;  // the loaded recording, or none
    std::string outputFileName;
    StatusBroadcaster* broadcaster = nullptr;  // not owned; none prints plain lines
    GraphicsSettings graphicsSettings;
    ProcessingSettings processingSettings;
    // The ffmpeg found at start-up; empty when none was found. Every step that runs
    // ffmpeg (MP4 writer, muxer) uses this location.
    std::string ffmpeg_location;
    // Shows animations that are not saved; none: such a request is reported as an error.
    AnimationPlayer* animation_player = nullptr;  // not owned

    // Releases the recording, then builds a new one: "File Loaded" (info) followed by
    // the load's warnings (warn), or "Error Opening file(s). No such files or invalid
    // data format." (error) and none. Before either, each refused file is named on the
    // console ("Unable to load file: {file}") with its reason on the next line.
    void load_eeg_data(const EEGArray::FileList& inputFileName);

    // Forwards to the broadcaster; without one, prints msg as a plain line.
    void external_broadcast(const std::string& msg, LogLevel log_level = StatusLevel::info);

    // A plain console line through the broadcaster (standard output without one).
    void console_line(const std::string& line);

    // Lower-cased text after the last "." of outputFileName (the whole name without one).
    std::string get_ouput_file_ending() const;

    // Still DSA image of the slow window ending at `time` minutes, by the file's ending.
    void create_dsa_image(double time);

    // What the still image and the DSA CSV report when the DSA matrix cannot be made:
    // "Unable to generate DSA Frame. Consider Checking the Start Time." (error), then
    // the cause (a start before the recording, a missing channel, an unusable epoch,
    // no memory) as a console line after it.
    void report_dsa_frame_failure(const std::exception& cause);

    // CSV tables of the DSA matrix and of the channel's samples.
    void create_dsa_csv_file(double start_time_min);
    void create_time_csv_file(double start_time_min);

    // SEF of one epoch in Hz, or none (zero or non-number total). f and linear_data in
    // centred order; linear_data before the zero replacement.
    std::optional<double> calc_SEF_value(const std::vector<double>& f, const std::vector<double>& linear_data,
                                         int num_frequency_points) const;

    // Writes a built animation as GIF or MP4 by the output ending, with progress to
    // tk_progress_bar or, without one, a console bar. With add_sound (MP4 only) the
    // frames go to "temp_orvanta_video.mp4" and add_audio_to_animation follows.
    void save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                        double start_time_min, int64_t num_samples);

    // Lays the sonified channel under "temp_orvanta_video.mp4" into outputFileName.
    void add_audio_to_animation(double start_time_min, int64_t num_samples);
};
