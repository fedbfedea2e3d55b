// The frame update of the bilateral, mirrored and asymmetry animations, and of the
// single channel's with artefact marks.
#include <cmath>
#include <cstring>
#include <limits>

#include "plot/DSAAnimationFigure.h"
#include "recording/WindowEpochs.h"
#include "render/AnimationRuns.h"
#include "render/DSADisplay.h"

namespace {
// One epoch's result for one side, with the side's channels already combined. Zero flags mean no
// artefact was found, and a NaN sef means no value could be given.
struct SideEpoch {
    std::vector<double> magnitudes;  // centred order
    std::vector<double> db;          // centred order
    uint8_t flags = 0;
    double sef = std::numeric_limits<double>::quiet_NaN();
};

// Drops the oldest value and puts the newest last, keeping the length: {1, 2, 3} with 4 becomes
// {2, 3, 4}. An empty history stays empty, so its owner must size it beforehand.
template <typename T> void push(std::vector<T>& history, T newest)
{
    if (history.empty()) return;
    std::move(history.begin() + 1, history.end(), history.begin());
    history.back() = newest;
}

// Shifts the matrix one column toward the oldest and writes the newest from `db`
// (centred order), or NaN when masked.
void push_column(DSAMatrix& m, const EpochGrid& grid, const std::vector<double>& db, bool masked)
{
    const int P = m.rows, W = m.cols;
    // Without this, a width of 0 would make W - 1 wrap to a huge byte count in the memmove.
    if (W <= 0) return;
    const int64_t zero = grid.zero_index();
    for (int r = 0; r < P; ++r) {
        double* row = &m.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(W)];
        // Source and destination overlap by all but one value, which memmove allows and memcpy
        // does not.
        std::memmove(row, row + 1, static_cast<std::size_t>(W - 1) * sizeof(double));
        // Row 0 is the highest frequency. With P = 3 and zero = 4 the rows read db[6], db[5] and
        // db[4], so db must reach at least index zero + P - 1.
        row[W - 1] = masked ? std::numeric_limits<double>::quiet_NaN()
                            : db[static_cast<std::size_t>(zero + (P - 1 - r))];
    }
}
}  // namespace

// Computes one epoch for each side, then shifts it into the histories kept in the figure's data.
// Those histories move one step per call, so epochs must come in order and once each; a repeated
// epoch would be entered twice.
void display_animation_frame(const DSADisplay& renderer, DSAAnimationRun& run, int64_t epoch)
{
    const int64_t n = run.grid.num_samples;
    const int64_t zero = run.grid.zero_index();
    const int P = run.grid.num_frequency_points;
    const bool detect = run.display.detect_artefacts;
    std::vector<SideEpoch> sides(run.sides.size());
    // Bins 0 to n / 2 inclusive, so 5 values for n = 8.
    std::vector<double> power(static_cast<std::size_t>(n / 2 + 1));
    std::vector<double> samples(static_cast<std::size_t>(n));
    for (std::size_t s = 0; s < run.sides.size(); ++s) {
        SideEpoch& side = sides[s];
        const auto& channels = run.sides[s];
        for (std::size_t c = 0; c < channels.size(); ++c) {
            // Epochs lie end to end: epoch 3 with n = 500 starts at sample 1500. samples and
            // run.spectrum are reused, so each channel overwrites the one before.
            channels[c]->read(epoch * n, samples);
            calc_epoch_spectrum(samples, run.spectrum, run.estimate);
            if (detect) {
                for (std::size_t k = 0; k < power.size(); ++k) {
                    const double m = run.spectrum.magnitudes[static_cast<std::size_t>(zero) + k];
                    power[k] = m * m;
                }
                // Judged channel by channel before averaging, and OR-ed, so an artefact in one
                // channel marks the whole side. side_clip_levels must be laid out like sides, as
                // the same s and c index both.
                side.flags |= epoch_artefacts(samples, power, run.grid.df, run.side_clip_levels[s][c],
                                              run.display.artefacts, !run.estimate.is_multitaper());
            }
            // Copied, because the next channel's spectrum overwrites run.spectrum.
            if (c == 0) {
                side.magnitudes = run.spectrum.magnitudes;
                side.db = run.spectrum.db;
            } else {
                // The mean of the bin powers, then its dB as the epoch spectrum forms it.
                for (std::size_t i = 0; i < side.magnitudes.size(); ++i) {
                    const double a = side.magnitudes[i], b = run.spectrum.magnitudes[i];
                    // Averages powers, not magnitudes: 3 and 4 give sqrt(12.5), about 3.54 or
                    // 10.97 dB. Halving at each step weighs the channels equally when a side has
                    // two.
                    const double m = std::sqrt((a * a + b * b) / 2);
                    side.magnitudes[i] = m;
                    // The floor turns a zero magnitude into -2000 dB instead of minus infinity,
                    // which keeps later differences finite.
                    side.db[i] = 20.0 * std::log10(m == 0.0 ? 1e-100 : m);
                }
            }
        }
        // Placed after the channel loop because it works on the side's combined magnitudes.
        if (run.sef_needed)
            if (const auto value = renderer.calc_SEF_value(run.grid.frequencies, side.magnitudes, P))
                side.sef = *value;
    }

    DSAAnimationFigure& figure = *run.figure;
    const DSAAnimationSettings& s = figure.settings();
    DSAAnimationData& data = figure.data();
    const bool mask = detect && run.display.mask_artefacts;
    const SideEpoch& left = sides[0];
    // Null when there is one side; the tests of right below rely on that.
    const SideEpoch* right = sides.size() > 1 ? &sides[1] : nullptr;

    if (s.sef_panel) {
        push(data.sef_hz, left.sef);
        if (right) push(data.sef_hz_right, right->sef);
    }
    // The spectrum shows the newest epoch alone, so it is replaced and not pushed.
    if (s.frequency_domain) {
        data.spectrum_f = run.grid.frequencies;
        data.spectrum_db = left.db;
        data.spectrum_coloured = true;
        if (right) data.spectrum_db_right = right->db;
    }
    // Leaves the gap columns, the overlay and the annotation marks untouched too, as they are
    // updated below.
    if (!s.spectrogram) return;
    // Left minus right in dB, so 10 against 4 gives 6 and positive means the left is stronger. The
    // difference needs both sides, so a flag on either one masks the column and marks it.
    if (s.asymmetry && right) {
        std::vector<double> difference(left.db.size());
        for (std::size_t i = 0; i < difference.size(); ++i) difference[i] = left.db[i] - right->db[i];
        push_column(data.spectrogram, run.grid, difference, mask && (left.flags || right->flags));
        if (detect) push(data.artefacts, static_cast<uint8_t>(left.flags | right->flags));
    } else {
        push_column(data.spectrogram, run.grid, left.db, mask && left.flags);
        if (detect) push(data.artefacts, left.flags);
        if (right) {
            push_column(data.spectrogram_right, run.grid, right->db, mask && right->flags);
            if (detect) push(data.artefacts_right, right->flags);
        }
    }
    // A gap's zeros are no data, on both sides alike.
    std::vector<bool>& no_data = data.spectrogram_no_data;
    const auto W = static_cast<std::size_t>(data.spectrogram.cols);
    if (W > 0) {
        // A list of the wrong width starts again with no gaps. Dropping one entry and adding one
        // then keeps it in step with the column just pushed into the matrix.
        if (no_data.size() != W) no_data.assign(W, false);
        no_data.erase(no_data.begin());
        no_data.push_back(gap_epochs(*renderer.eegData, run.epochs, epoch, 1).front());
    }
    // A history separate from the panel's sef_hz. It takes the same value, which stays NaN unless
    // run.sef_needed was set.
    if (s.sef_overlay) {
        push(data.overlay_hz, left.sef);
        if (right) push(data.overlay_hz_right, right->sef);
    }
    // The window ends where this epoch ends, hence epoch + 1: epoch 3 with 500 samples at 250 Hz
    // ends at 8 s.
    if (renderer.do_show_annotations)
        data.annotation_marks =
            marks_in_window(renderer.eegData->annotations, static_cast<double>((epoch + 1) * n) / run.rate_hz,
                            renderer.processingSettings.T_slow);
}
