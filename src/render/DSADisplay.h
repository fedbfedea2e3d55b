#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plot3d/CameraScript.h"
#include "recording/EEGArray.h"
#include "render/ActiveRun.h"
#include "report/StatusLevel.h"
#include "settings/DisplaySettings.h"
#include "settings/GraphicsSettings.h"
#include "settings/ProcessingSettings.h"
#include "spectral/DbCells.h"
#include "spectral/Terrain.h"

class StatusBroadcaster;
class ProgressSink;
struct Animation;
struct SoundFiles;
class AnimationPlayer;
struct DSAAnimationRun;
struct SpectrogramAnimationRun;
class Axes3D;

// The selected channel is not in the recording; what() says why in the channel menu's terms.
class ChannelAbsent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The renderer: holds the loaded recording, the settings, the output file name and
// the broadcaster, and produces every output. Used on one thread only.
class DSADisplay {
public:
    // An empty inputFileName creates the renderer without a recording; otherwise the
    // recording is built at once, without a status message (errors reach the caller).
    explicit DSADisplay(const EEGArray::FileList& inputFileName = std::string());
    ~DSADisplay();

    bool do_save_animation = false;
    bool do_add_audio_to_animation = false;
    bool do_spectrogram_plot = true;
    bool do_spectral_edge_frequency = false;
    bool do_plot_spectral_edge_on_spectrogram = false;
    // Marks the recording's annotations on the DSA (line, duration band, label).
    bool do_show_annotations = false;
    // Time axes in the time of day from the recording's start_clock ("Clock Time").
    bool do_clock_time = false;
    // One line of context (channel, files, window, estimate) above the still and the
    // animation ("Show Title").
    bool do_show_title = false;
    int sefPercent = 80;
    std::unique_ptr<EEGArray> eegData;  // the loaded recording, or none
    EEGArray::FileList loaded_files;    // what eegData was loaded from, for a reload
    std::string outputFileName;
    // The range that "Auto dB Range" chose for the last output; none when it was off.
    std::optional<PercentileDbRange> auto_db_choice;
    // The asymmetry's range that "Auto dB Range" chose for the last output; none when
    // the last output chose none.
    std::optional<SymmetricDbRange> auto_asymmetry_choice;
    StatusBroadcaster* broadcaster = nullptr;  // not owned; none prints plain lines
    GraphicsSettings graphicsSettings;
    ProcessingSettings processingSettings;
    // Which DSA the still, the animation, the DSA CSV and the trend table show, and the
    // artefact detection; the single channel without artefacts by default.
    DisplaySettings displaySettings;
    // The ffmpeg found at start-up; empty when none was found. Every step that runs
    // ffmpeg (MP4 writer, muxer) uses this location.
    const std::string& ffmpeg_location() const { return ffmpeg_location_; }
    void set_ffmpeg_location(std::string location) { ffmpeg_location_ = std::move(location); }
    // Shows animations that are not saved; none: such a request is reported as an error.
    AnimationPlayer* animation_player() const { return animation_player_; }
    void set_animation_player(AnimationPlayer* player) { animation_player_ = player; }  // not owned

    // The loaded recording; without one throws std::runtime_error "No recording is
    // loaded." or, naming the output, "No recording is loaded: {output} cannot be made."
    const EEGArray& loaded_recording(std::string_view output = {}) const;
    // The loaded recording once it is known to have processingSettings.channel_number;
    // throws as loaded_recording() does, or ChannelAbsent with channel_absence_text's cause.
    const EEGArray& selected_recording(std::string_view output = {}) const;

    // Releases the recording, then builds a new one: "File Loaded" (info) followed by
    // the load's warnings (warn), or "Error Opening file(s). No such files or invalid
    // data format." (error) and none. Before either, each refused file is named on the
    // console ("Unable to load file: {file}") with its reason on the next line; so is,
    // before the error, each file that cannot be opened at all ("Reason: No such file or
    // directory"). The files are joined as processingSettings.file_join says; `scope`
    // says which samples the recording keeps (none: an output reads its window's from
    // the files).
    void load_eeg_data(const EEGArray::FileList& inputFileName, SampleScope scope = SampleScope::none);

    // Forwards to the broadcaster; without one, prints msg as a plain line.
    void external_broadcast(const std::string& msg, LogLevel log_level = StatusLevel::info);

    // A plain console line through the broadcaster (standard output without one).
    void console_line(const std::string& line);

    // Lower-cased text after the last "." of outputFileName (the whole name without one).
    std::string get_ouput_file_ending() const;

    // Still DSA image of the slow window ending at `time` minutes, by the file's ending.
    void create_dsa_image(double time);

    // What the still image and the DSA CSV report when the DSA matrix cannot be made:
    // "Unable to generate DSA Frame. Consider Checking the Start Time." and the first
    // line of the cause (a start before the recording, a missing channel as
    // channel_absence_text tells it, an unusable epoch, no memory) (error), then the
    // whole cause as a console line after it.
    void report_dsa_frame_failure(const std::exception& cause);

    // The still and the DSA CSV of the displays other than the single channel (the
    // still also of the single channel with artefacts); create_dsa_image and
    // create_dsa_csv_file hand over to them. Report as those do.
    void create_display_image(double time);
    void create_display_csv_file(double start_time_min);
    // Whether the outputs take the display path rather than the single channel's.
    bool shows_display() const;

    // CSV tables of the DSA matrix and of the channel's samples. A recording without
    // the selected channel is told with its cause on the status line (channel_absence_text).
    void create_dsa_csv_file(double start_time_min);
    void create_time_csv_file(double start_time_min);

    // SEF of one epoch in Hz, or none (zero or non-number total). f and linear_data in
    // centred order; linear_data before the zero replacement.
    std::optional<double> calc_SEF_value(const std::vector<double>& f, const std::vector<double>& linear_data,
                                         int num_frequency_points) const;

    // The animated DSA display from start_time_min (minutes) to the last whole epoch,
    // one epoch per frame: saved to outputFileName (MP4 or GIF, with the sound track
    // when do_add_audio_to_animation is set) when do_save_animation is set, otherwise
    // played by animation_player. A negative start time is refused ("Requested start
    // time predates the start of the file.", error), a start after the last whole epoch
    // told as "Unable to generate video. Start Time is after the end of the case."
    // (warn), a channel the recording lacks as "Unable to generate video. " and
    // channel_absence_text (error). With `tk_progress_bar`, it is asked before each
    // frame whether to stop (OperationCancelled; the writer removes what it had begun). Throws
    // std::runtime_error carrying "No plots configured to display." when no panel is on, and when no
    // recording is loaded.
    void create_dsa_animation(double start_time_min = 0, ProgressSink* tk_progress_bar = nullptr);
    // The frame update of the running animation: shows the next epoch, then advances
    // by one. frame_number is ignored: every call shows the next epoch. Outside a run
    // of create_dsa_animation it throws RunMisuse.
    void run_animation(int64_t frame_number);
    // The epoch that the running DSA animation shows next; none outside a run.
    std::optional<int64_t> animation_next_epoch() const;
    // 3D spectrogram of the slow window ending at time_min minutes. Views are
    // (elevation, azimuth) in degrees. height_floor: the floor (height 0) lies at
    // min_db_power + height_floor dB; filter_size: median smoothing of filter_size rows
    // by 5 x filter_size columns (0 or less: none); do_triangle_mesh: the triangulated
    // surface, else the grid surface. A start before the recording or no recording
    // throws (nothing drawn, no status). `progress`, when given, is asked between the
    // smoothing's rows whether to stop (OperationCancelled, nothing written).
    void create_spectrogram_image(double time_min, View angle = {30, 45}, double height_floor = -10,
                                  int filter_size = 0, bool do_triangle_mesh = true,
                                  const ProgressSink* progress = nullptr);
    // Frame interval of the 3D animation for on-screen playback; a saved file plays at
    // fps, so saving does not use it.
    static constexpr double spectrogram_frame_interval_s = 0.030;
    // Draws the terrain once, then saves the frames of `script` through save_animation
    // (no sound). The script must hold a first scene with a start view and rotate
    // scenes with end > begin; otherwise it throws before anything is drawn.
    void create_spectrogram_animation(double time_min, const CameraScript& script, double height_floor = -10,
                                      ProgressSink* tk_progress_bar = nullptr, int filter_size = 0,
                                      bool do_triangle_mesh = true);
    // The terrain of the slow window ending at time_min: rows from 0 Hz up, smoothed,
    // heights above the floor, none negative, with its time and frequency axes. The
    // smoothing asks `progress` between rows whether to stop (OperationCancelled).
    Terrain prepare_terrain(double time_min, double height_floor, int filter_size,
                            const ProgressSink* progress = nullptr) const;
    // The same for an output about to be drawn or written: first settles the colour
    // range on the dB the terrain shows (settle_db_range), which "Auto dB Range" sets.
    Terrain prepare_output_terrain(double time_min, double height_floor, int filter_size,
                                   const ProgressSink* progress = nullptr);
    // Sets the axes' camera a fraction i / window of the way from start_angle to end_angle.
    void rotate_to_angle(Axes3D& axes, double i, double window, const View& start_angle,
                         const View& end_angle);
    // The animation's frame step: the first scene holding frame i decides; a rotate
    // scene turns the camera, anything else (or no scene) leaves it. Outside a run of
    // create_spectrogram_animation it throws RunMisuse.
    void run_spec_animation(int64_t i);
    // The camera of the running 3D animation; none outside a run.
    std::optional<View> spectrogram_view() const;

    // The terrain as a binary STL mesh: "Output file type is not STL. Error." (error)
    // for another ending, before anything else. closed_solid adds side walls and a
    // flat base one unit below the floor (watertight, for 3D printing); the default
    // is the open upper surface.
    void create_stl_file(double time_min, double height_floor = -10, int filter_size = 0,
                         bool closed_solid = false, const ProgressSink* progress = nullptr);

    // Writes a built animation as GIF or MP4 by the output ending, with progress to
    // tk_progress_bar or, without one, a console bar. With add_sound (MP4 only) the
    // frames go to "temp_orvanta_video.mp4" in a private folder beside the output and
    // add_audio_to_animation follows.
    void save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                        double start_time_min, int64_t num_samples);

    // Lays the sonified channel under the silent video into outputFileName.
    void add_audio_to_animation(double start_time_min, int64_t num_samples, const SoundFiles& files,
                                const ProgressSink* progress);

private:
    std::string ffmpeg_location_;
    AnimationPlayer* animation_player_ = nullptr;
    ActiveRun<DSAAnimationRun> dsa_run_;
    ActiveRun<SpectrogramAnimationRun> spectrogram_run_;
};
