// The renderer's animated DSA display, its frame update, the animation saving and the
// sound track: settings into the plot and media layers' parameters.
#include "render/AnimationRuns.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "figure/FigureImage.h"
#include "media/Animation.h"
#include "media/AnimationPlayer.h"
#include "media/SaveAnimation.h"
#include "media/SonifiedVideo.h"
#include "plot/AnnotationMark.h"
#include "plot/DSAAnimationFigure.h"
#include "plot/DSAPaintedAheadFigure.h"
#include "recording/SideDSAFrame.h"
#include "recording/WindowEpochs.h"
#include "render/ClockAxes.h"
#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "render/DSAEpochUpdate.h"
#include "render/DbRangeChoice.h"
#include "render/DisplayWindow.h"
#include "render/RequestMessages.h"
#include "render/TitleText.h"
#include "report/ProgressSink.h"

DSAAnimationRun::DSAAnimationRun() = default;
DSAAnimationRun::~DSAAnimationRun() = default;

namespace {

DSAAnimationSettings animation_settings(const DSADisplay& r, const EpochGrid& grid)
{
    const GraphicsSettings& g = r.graphicsSettings;
    const FrequencyDomainParameters& freq = g.frequencyDomainParameters;
    DSAAnimationSettings s;
    s.time_domain = g.timeDomainParameters.do_time_domain_plot;
    s.frequency_domain = freq.do_frequency_domain_plot;
    s.spectrogram = r.do_spectrogram_plot;
    s.sef_panel = r.do_spectral_edge_frequency;
    s.sef_overlay = r.do_spectrogram_plot && r.do_plot_spectral_edge_on_spectrogram;
    s.spectrum_as_scatter = freq.do_frequency_domain_as_colored_scatter;
    s.T_fast = r.processingSettings.T_fast;
    s.T_slow = r.processingSettings.T_slow;
    s.time_amplitude = g.timeDomainParameters.time_amplitude;
    s.min_db_power = freq.min_db_power;
    s.max_db_power = freq.max_db_power;
    s.outside_db_to_plot = freq.outside_db_to_plot;
    s.max_plot_frequency = freq.max_plot_frequency;
    s.font_size = g.renderSettings.font_size;
    s.tick_size = g.renderSettings.tick_size;
    s.num_frequency_points = grid.num_frequency_points;
    s.f_top = grid.f_top();
    s.num_image_frames = static_cast<int>(s.T_slow / s.T_fast);
    s.initial_spectrum_points = static_cast<int>(s.max_plot_frequency * s.T_fast);
    const DisplaySettings& display = r.displaySettings;
    s.dsa_sides = display.mode == DisplayMode::bilateral || display.mode == DisplayMode::mirrored ? 2 : 1;
    s.mirrored = display.mode == DisplayMode::mirrored;
    s.asymmetry = display.mode == DisplayMode::asymmetry;
    s.asym_range_db = asymmetry_half_range(r);
    s.artefact_strips = display.detect_artefacts;
    s.clock = clock_axis_at(r, 0);
    return s;
}

// The cells that the colour scale is chosen from, of every epoch that some saved frame
// shows: from the oldest column of the first frame to the newest of the last.
std::vector<double> animation_cells(const EEGArray& eeg, const DSADisplay& r, int64_t frames_to_skip,
                                    int64_t total_frames)
{
    const ProcessingSettings& ps = r.processingSettings;
    const ChannelEpochs epochs = channel_epochs(eeg, ps.channel_number, ps.T_fast);
    const int64_t W = static_cast<int64_t>(ps.T_slow / ps.T_fast);
    const int64_t first = std::max<int64_t>(0, frames_to_skip - W + 1);
    const int64_t last = frames_to_skip + total_frames - 1;
    const int64_t count = last - first + 1;
    // Half an epoch more in both: the window's epoch count and end are truncated.
    const double span_s = (static_cast<double>(count) + 0.5) * ps.T_fast;
    const double end_s =
        (static_cast<double>(last) + 1.5) * static_cast<double>(epochs.num_samples) / epochs.rate_hz;
    if (r.shows_display()) return display_window(r, end_s, r.displaySettings, span_s).scale_cells;
    const DSAMatrix shown =
        eeg.get_dsa_frame(ps.T_fast, span_s, r.graphicsSettings.frequencyDomainParameters.max_plot_frequency,
                          end_s, ps.channel_number, ps.spectral_estimate);
    std::vector<double> cells;
    collect_data_cells(shown, data_epochs(eeg, epochs, first, count), cells);
    return cells;
}

}  // namespace

void DSADisplay::create_dsa_animation(double start_time_min, ProgressSink* tk_progress_bar)
{
    if (do_save_animation && outputFileName.empty()) {
        external_broadcast("Requested to save, but no output filename set.", "error");
        return;
    }
    // A start before the recording would leave the later updates without whole epochs.
    if (!(start_time_min >= 0)) {
        external_broadcast("Requested start time predates the start of the file.", "error");
        return;
    }
    FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    // An automatic range replaces the typed one, so only a fixed range is checked here.
    if (!freq.auto_db_range && !check_colour_range(*this)) return;
    if (!check_clock_time(*this)) return;
    external_broadcast("Setting Up Plots", "info");

    std::unique_ptr<SampleSource> channel;
    try {
        channel = std::make_unique<RecordedChannel>(
            selected_recording("the animation"), static_cast<std::size_t>(processingSettings.channel_number));
    } catch (const ChannelAbsent& absent) {
        external_broadcast("Unable to generate video. " + std::string(absent.what()), "error");
        return;
    }
    auto run = std::make_unique<DSAAnimationRun>();
    run->rate_hz = eegData->channel_rate_hz(processingSettings.channel_number);
    run->epochs = channel_epochs(*eegData, processingSettings.channel_number, processingSettings.T_fast);
    run->grid = EpochGrid::make(run->rate_hz, processingSettings.T_fast, freq.max_plot_frequency);
    run->estimate = processingSettings.spectral_estimate;
    if (const std::string why = spectral_estimate_refusal(run->estimate, run->grid.num_samples); !why.empty())
        throw std::runtime_error(why);
    run->channel = std::move(channel);
    run->time_grid.resize(static_cast<std::size_t>(run->grid.num_samples));
    for (std::size_t i = 0; i < run->time_grid.size(); ++i)
        run->time_grid[i] = static_cast<double>(i) / run->rate_hz;

    // Compared in double first: a start far past the end never overflows the conversion.
    // A channel at another rate than channel 0 ends where its own samples end.
    const int64_t end_frame = run->rate_hz == eegData->sampleRate
                                  ? eegData->get_end_frame_number(run->grid.num_samples)
                                  : run->channel->length() / run->grid.num_samples - 1;
    const double skip = std::floor(start_time_min * 60.0 / processingSettings.T_fast);
    const bool past_the_end = !(skip < static_cast<double>(end_frame));
    if (!past_the_end) {
        run->frames_to_skip = static_cast<int64_t>(skip);
        run->total_frames = end_frame - run->frames_to_skip;
        settle_display_range(*this, animation_cells(*eegData, *this, run->frames_to_skip, run->total_frames));
        if (!check_colour_range(*this)) return;
    }

    // The single channel is one side of its own channel; the two-sided displays have
    // a left and a right side, each one channel or the mean of its pair.
    std::vector<DSAEpochSide> sides;
    if (displaySettings.mode == DisplayMode::single) {
        sides.push_back(
            {{run->channel.get()}, {clip_levels_of(*eegData, processingSettings.channel_number)}});
    } else {
        for (const bool left : {true, false}) {
            DSAEpochSide& side = sides.emplace_back();
            for (int c : side_channels(left, left ? displaySettings.left : displaySettings.right)) {
                if (c < 0 || c >= static_cast<int>(eegData->channel_count()))
                    throw std::runtime_error("The recording has no channel " + std::to_string(c) + ".");
                run->side_channels.push_back(
                    std::make_unique<RecordedChannel>(*eegData, static_cast<std::size_t>(c)));
                side.channels.push_back(run->side_channels.back().get());
                side.clip_levels.push_back(clip_levels_of(*eegData, c));
            }
        }
    }
    DSAEpochArtefacts artefacts;
    artefacts.detect = displaySettings.detect_artefacts;
    artefacts.mask = displaySettings.detect_artefacts && displaySettings.mask_artefacts;
    artefacts.criteria = displaySettings.artefacts;
    if (artefacts.detect)
        if (const std::string why = artefact_criteria_refusal(artefacts.criteria); !why.empty())
            throw std::runtime_error(why);
    if (displaySettings.mode == DisplayMode::asymmetry && !(displaySettings.asym_range_db > 0))
        throw std::runtime_error("The asymmetry's range must be above 0 dB.");
    const DSAAnimationSettings settings = animation_settings(*this, run->grid);
    if (settings.panel_count() == 0) throw std::runtime_error("No plots configured to display.");
    run->figure = std::make_unique<DSAAnimationFigure>(settings);
    if (settings.time_domain) run->figure->data().trace_t_s = run->time_grid;
    run->update = std::make_unique<DSAEpochUpdate>(
        *run->channel, std::move(sides), run->grid, run->estimate, run->figure->settings(),
        do_show_annotations ? &eegData->annotations : nullptr, run->rate_hz, sefPercent,
        [&eeg = *eegData, &epochs = run->epochs](int64_t epoch) -> bool {
            return gap_epochs(eeg, epochs, epoch, 1).front();
        },
        artefacts);
    if (do_show_title && run->total_frames > 0) {
        // The span the animation shows: the first frame's window to the last frame's end.
        const double epoch_s = static_cast<double>(run->grid.num_samples) / run->rate_hz;
        const double first_s =
            static_cast<double>(run->frames_to_skip + 1 - settings.num_image_frames) * epoch_s;
        const double last_s = static_cast<double>(run->frames_to_skip + run->total_frames) * epoch_s;
        run->figure->set_title(QString::fromStdString(picture_title(*this, first_s, last_s)));
    }

    if (past_the_end) {
        // A failure of the request, though no fault of the program: orange, not black.
        external_broadcast("Unable to generate video. Start Time is after the end of the case.", "warn");
        return;
    }

    // The run ends with this call, whatever way it ends; the figure's memory goes with it.
    DSAAnimationRun& running = *run;
    const auto scope = dsa_run_.begin(std::move(run));

    // Only the epochs that the matrix's columns and the SEF histories still hold at the
    // start leave a trace; the ones before them would be shifted out again, so the
    // pre-roll begins with the first epoch that stays.
    const DSAAnimationData initial = running.figure->data();
    const int64_t kept = DSAEpochStates::kept_epochs(initial);
    const int64_t first_epoch = std::max<int64_t>(0, running.frames_to_skip - kept);
    running.global_index = first_epoch;
    for (int64_t i = running.global_index; i < running.frames_to_skip; ++i) run_animation(i);

    Animation animation;
    animation.figure = running.figure.get();
    animation.frame_step = [this, tk_progress_bar](int64_t frame) {
        // Between frames: a stop leaves the writer to remove what it had begun.
        throw_if_cancelled(tk_progress_bar);
        run_animation(frame);
    };
    animation.total_frames = running.total_frames;

    if (!do_save_animation) {
        if (!animation_player_) {
            external_broadcast("Unable to show the animation: no live window is available.", "error");
            return;
        }
        animation_player_->play(animation, processingSettings.T_fast);
        return;
    }
    // Every frame's data follows from the recording and the frame's number, so the
    // frames are painted ahead on workers, each building its frames' data itself.
    const RenderSettings& render = graphicsSettings.renderSettings;
    const DSAEpochUpdate& update = *running.update;
    const int64_t skipped = running.frames_to_skip;
    DSAPaintedAheadFigure ahead(
        *running.figure,
        [&update, &initial, first_epoch, kept, skipped]() -> DSAPaintedAheadFigure::FrameData {
            auto states = std::make_shared<DSAEpochStates>(update, initial, first_epoch, kept);
            return [states, skipped](int64_t frame) -> const DSAAnimationData& {
                return states->at(skipped + frame);
            };
        },
        [&running] { return running.global_index - 1 - running.frames_to_skip; }, running.total_frames,
        figure_pixels(render.figure_size, render.dpi), render.dpi);
    animation.figure = &ahead;
    save_animation(animation, tk_progress_bar, do_add_audio_to_animation, start_time_min,
                   running.grid.num_samples);
}

void DSADisplay::run_animation([[maybe_unused]] int64_t frame_number)
{
    DSAAnimationRun& run = dsa_run_.get("run_animation");
    run.update->apply(run.global_index++, run.figure->data(), run.buffers);
}

std::optional<int64_t> DSADisplay::animation_next_epoch() const
{
    if (!dsa_run_.active()) return std::nullopt;
    return dsa_run_.get("animation_next_epoch").global_index;
}

void DSADisplay::save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                                double start_time_min, int64_t num_samples)
{
    const RenderSettings& render = graphicsSettings.renderSettings;
    const AnimationTarget target{outputFileName, ffmpeg_location_, render.figure_size, render.dpi,
                                 render.fps};
    SoundStep sound;
    if (add_sound)
        sound = [this, start_time_min, num_samples, tk_progress_bar](const SoundFiles& files) {
            add_audio_to_animation(start_time_min, num_samples, files, tk_progress_bar);
        };
    ::save_animation(animation, target, tk_progress_bar, sound,
                     [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); });
}

void DSADisplay::add_audio_to_animation(double start_time_min, int64_t num_samples, const SoundFiles& files,
                                        const ProgressSink* progress)
{
    const auto report = [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); };
    SoundTrackInput input;
    std::unique_ptr<SampleSource> channel;
    try {
        channel =
            std::make_unique<RecordedChannel>(selected_recording("the sound track"),
                                              static_cast<std::size_t>(processingSettings.channel_number));
    } catch (const std::runtime_error&) {
        report("Generating Sonicated Audio", "info");  // as the sound track's own failures follow it
        throw;
    }
    input.channel_length = channel->length();
    input.read_channel = [&source = *channel](int64_t first, std::span<double> out) {
        source.read(first, out);
    };
    input.sampleRate = eegData->channel_rate_hz(processingSettings.channel_number);
    input.T_fast = processingSettings.T_fast;
    input.fps = graphicsSettings.renderSettings.fps;
    input.start_time_min = start_time_min;
    input.num_samples = num_samples;
    input.ffmpeg_location = ffmpeg_location_;
    input.outputFileName = outputFileName;
    input.silent_video = files.silent_video;
    input.sound_track = files.sound_track;
    input.progress = progress;
    ::add_audio_to_animation(input, report);
}
