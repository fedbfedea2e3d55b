// The renderer's animated DSA display, its frame update, the animation saving and the
// sound track: settings into the plot and media layers' parameters.
#include "render/DSADisplay_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "media/Animation.h"
#include "media/SaveAnimation.h"
#include "media/SonifiedVideo.h"
#include "plot/AnnotationMark.h"
#include "plot/DSAAnimationFigure.h"
#include "recording/SideDSAFrame.h"
#include "render/AnimationPlayer.h"
#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "render/RequestMessages.h"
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
    s.asym_range_db = display.asym_range_db;
    s.artefact_strips = display.detect_artefacts;
    return s;
}

// Drops the oldest value and appends `newest`.
void push_history(std::vector<double>& history, double newest)
{
    if (history.empty()) return;
    std::move(history.begin() + 1, history.end(), history.begin());
    history.back() = newest;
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
    if (!check_colour_range(*this)) return;
    external_broadcast("Setting Up Plots", "info");

    if (!eegData) throw std::runtime_error("No recording is loaded: the animation cannot be made.");
    const int channel = processingSettings.channel_number;
    if (const auto absent = channel_absence_text(*eegData, channel)) {
        external_broadcast("Unable to generate video. " + *absent, "error");
        return;
    }

    auto run = std::make_shared<DSAAnimationRun>();
    const FrequencyDomainParameters& freq = graphicsSettings.frequencyDomainParameters;
    run->grid = EpochGrid::make(eegData->sampleRate, processingSettings.T_fast, freq.max_plot_frequency);
    run->estimate = processingSettings.spectral_estimate;
    if (const std::string why = spectral_estimate_refusal(run->estimate, run->grid.num_samples); !why.empty())
        throw std::runtime_error(why);
    run->channel = eegData->data[static_cast<std::size_t>(channel)];
    run->time_grid.resize(static_cast<std::size_t>(run->grid.num_samples));
    for (std::size_t i = 0; i < run->time_grid.size(); ++i)
        run->time_grid[i] = static_cast<double>(i) / eegData->sampleRate;

    if (shows_display()) {
        run->display = displaySettings;
        std::vector<std::vector<int>> side_channel_lists;
        if (displaySettings.mode == DisplayMode::single)
            side_channel_lists = {{channel}};
        else
            side_channel_lists = {side_channels(true, displaySettings.left),
                                  side_channels(false, displaySettings.right)};
        for (const auto& list : side_channel_lists) {
            run->sides.emplace_back();
            run->side_clip_levels.emplace_back();
            for (int c : list) {
                if (c < 0 || c >= static_cast<int>(eegData->data.size()))
                    throw std::runtime_error("The recording has no channel " + std::to_string(c) + ".");
                run->sides.back().emplace_back(eegData->data[static_cast<std::size_t>(c)]);
                run->side_clip_levels.back().push_back(clip_levels_of(*eegData, c));
            }
        }
        if (displaySettings.detect_artefacts)
            if (const std::string why = artefact_criteria_refusal(displaySettings.artefacts); !why.empty())
                throw std::runtime_error(why);
        if (displaySettings.mode == DisplayMode::asymmetry && !(displaySettings.asym_range_db > 0))
            throw std::runtime_error("The asymmetry's range must be above 0 dB.");
    }
    const DSAAnimationSettings settings = animation_settings(*this, run->grid);
    if (settings.panel_count() == 0) throw std::runtime_error("No plots configured to display.");
    run->sef_needed = settings.sef_panel || settings.sef_overlay;
    run->figure = std::make_unique<DSAAnimationFigure>(settings);
    if (settings.time_domain) run->figure->data().trace_t_s = run->time_grid;

    // Compared in double first: a start far past the end never overflows the conversion.
    const int64_t end_frame = eegData->get_end_frame_number(run->grid.num_samples);
    const double skip = std::floor(start_time_min * 60.0 / processingSettings.T_fast);
    if (!(skip < static_cast<double>(end_frame))) {
        // A failure of the request, though no fault of the program: orange, not black.
        external_broadcast("Unable to generate video. Start Time is after the end of the case.", "warn");
        return;
    }
    run->frames_to_skip = static_cast<int64_t>(skip);
    run->total_frames = end_frame - run->frames_to_skip;

    animation_run = run;
    // The run ends with this call, whatever way it ends; the figure's memory goes with it.
    struct EndRun {
        std::shared_ptr<DSAAnimationRun>& slot;
        ~EndRun() { slot.reset(); }
    } end_run{animation_run};

    // Only the epochs that the matrix's columns and the SEF histories still hold at the
    // start leave a trace; the ones before them would be shifted out again, so the
    // pre-roll begins with the first epoch that stays.
    const DSAAnimationData& data = run->figure->data();
    const int64_t kept =
        std::max<int64_t>({1, data.spectrogram.cols, static_cast<int64_t>(data.sef_hz.size()),
                           static_cast<int64_t>(data.overlay_hz.size())});
    run->global_index = std::max<int64_t>(0, run->frames_to_skip - kept);
    for (int64_t i = run->global_index; i < run->frames_to_skip; ++i) run_animation(i);

    Animation animation;
    animation.figure = run->figure.get();
    animation.frame_step = [this, tk_progress_bar](int64_t frame) {
        // Between frames: a stop leaves the writer to remove what it had begun.
        throw_if_cancelled(tk_progress_bar);
        run_animation(frame);
    };
    animation.total_frames = run->total_frames;

    if (!do_save_animation) {
        if (!animation_player) {
            external_broadcast("Unable to show the animation: no live window is available.", "error");
            return;
        }
        animation_player->play(animation, processingSettings.T_fast);
        return;
    }
    save_animation(animation, tk_progress_bar, do_add_audio_to_animation, start_time_min,
                   run->grid.num_samples);
}

void DSADisplay::run_animation([[maybe_unused]] int64_t frame_number)
{
    if (!animation_run) throw std::logic_error("run_animation outside a DSA animation run");
    DSAAnimationRun& run = *animation_run;
    const int64_t n = run.grid.num_samples;
    const int64_t epoch = run.global_index++;
    // Only whole epochs are read: past the last one the display stays as it is.
    if (epoch < 0 || (epoch + 1) * n > static_cast<int64_t>(run.channel.size())) return;
    const std::span<const double> samples =
        run.channel.subspan(static_cast<std::size_t>(epoch * n), static_cast<std::size_t>(n));
    DSAAnimationFigure& figure = *run.figure;
    const DSAAnimationSettings& s = figure.settings();
    DSAAnimationData& data = figure.data();

    if (s.time_domain) {
        data.trace_uV.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) data.trace_uV[i] = samples[i] * 1000.0;
    }

    if (!run.sides.empty()) {
        for (const auto& side : run.sides)
            for (const auto& ch : side)
                if ((epoch + 1) * n > static_cast<int64_t>(ch.size())) return;
        display_animation_frame(*this, run, epoch);
        return;
    }

    calc_epoch_spectrum(samples, run.spectrum, run.estimate);

    double sef = std::numeric_limits<double>::quiet_NaN();  // no value: a gap
    if (run.sef_needed) {
        if (const auto value =
                calc_SEF_value(run.grid.frequencies, run.spectrum.magnitudes, run.grid.num_frequency_points))
            sef = *value;
        if (s.sef_panel) push_history(data.sef_hz, sef);
    }

    if (s.frequency_domain) {
        data.spectrum_f = run.grid.frequencies;
        data.spectrum_db = run.spectrum.db;
        data.spectrum_coloured = true;
    }

    if (s.spectrogram) {
        DSAMatrix& m = data.spectrogram;
        const int P = m.rows, W = m.cols;
        if (W > 0) {
            const int64_t zero = run.grid.zero_index();
            for (int r = 0; r < P; ++r) {
                double* row = &m.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(W)];
                std::memmove(row, row + 1, static_cast<std::size_t>(W - 1) * sizeof(double));
                // Natural-order bin P - 1 - r: the highest displayed bin in row 0.
                row[W - 1] = run.spectrum.db[static_cast<std::size_t>(zero + (P - 1 - r))];
            }
            figure.spectrogram_changed();
        }
        // At the SEF itself: the panel's frequency axis runs upward in true Hz.
        if (s.sef_overlay) push_history(data.overlay_hz, sef);
        // The newest column ends where this epoch ends: the panel's 0.
        if (do_show_annotations)
            data.annotation_marks = marks_in_window(
                eegData->annotations, static_cast<double>((epoch + 1) * n) / eegData->sampleRate,
                processingSettings.T_slow);
    }
}

void DSADisplay::save_animation(Animation& animation, ProgressSink* tk_progress_bar, bool add_sound,
                                double start_time_min, int64_t num_samples)
{
    const RenderSettings& render = graphicsSettings.renderSettings;
    const AnimationTarget target{outputFileName, ffmpeg_location, render.figure_size, render.dpi, render.fps};
    SoundStep sound;
    if (add_sound)
        sound = [this, start_time_min, num_samples] { add_audio_to_animation(start_time_min, num_samples); };
    ::save_animation(animation, target, tk_progress_bar, sound,
                     [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); });
}

void DSADisplay::add_audio_to_animation(double start_time_min, int64_t num_samples)
{
    const auto report = [this](const std::string& msg, LogLevel level) { external_broadcast(msg, level); };
    if (!eegData) {
        report("Generating Sonicated Audio", "info");
        throw std::runtime_error("No recording is loaded: the sound track cannot be made.");
    }
    const int channel = processingSettings.channel_number;
    if (channel < 0 || channel >= static_cast<int>(eegData->data.size())) {
        report("Generating Sonicated Audio", "info");
        throw std::runtime_error("The recording has no channel " + std::to_string(channel) +
                                 ": the sound track cannot be made.");
    }
    SoundTrackInput input;
    input.channel = eegData->data[static_cast<std::size_t>(channel)];
    input.sampleRate = eegData->sampleRate;
    input.T_fast = processingSettings.T_fast;
    input.fps = graphicsSettings.renderSettings.fps;
    input.start_time_min = start_time_min;
    input.num_samples = num_samples;
    input.ffmpeg_location = ffmpeg_location;
    input.outputFileName = outputFileName;
    ::add_audio_to_animation(input, report);
}
