/*
 * Advances the animated display's data by a range of epochs. The range form of apply() shifts
 * matrices and histories toward the oldest end once, then transforms each epoch side by side and
 * writes its values into the places left at the newest end, and last fills in what belongs to the
 * newest epoch alone. DSAEpochStates uses it to reach a requested epoch, going on from its
 * previous state where it can and otherwise starting again from the initial data. The update
 * itself stays const because the caller passes in both the data and the scratch buffers.
 */
#include "render/DSAEpochUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "plot/AnnotationMark.h"
#include "plot/DSAAnimationFigure.h"
#include "spectral/SpectralEdge.h"

namespace {

// Drops the `count` oldest values; the caller writes the newest `count` at the end.
template <typename T> void shift_history(std::vector<T>& history, std::size_t count)
{
    // A history shorter than the range is given up whole: with 3 values and a count of 5 nothing
    // moves, and all 3 are left for overwriting. Without the clamp, begin() + count would run past
    // the end.
    count = std::min(count, history.size());
    std::move(history.begin() + static_cast<std::ptrdiff_t>(count), history.end(), history.begin());
}

// Moves every row of `m` by `shift` columns toward the oldest.
void shift_columns(DSAMatrix& m, int shift)
{
    const auto W = static_cast<std::size_t>(m.cols);
    for (int r = 0; r < m.rows; ++r) {
        double* row = &m.values[static_cast<std::size_t>(r) * W];
        // Source and destination overlap, hence memmove. `shift` must lie in 0 .. cols: with 5
        // columns and a shift of 2, columns 2 to 4 move to 0 to 2, while 3 and 4 keep their old
        // values until the caller writes them.
        std::memmove(row, row + shift, (W - static_cast<std::size_t>(shift)) * sizeof(double));
    }
}

// Epochs that leave a trace in data of this shape: its columns and histories.
int64_t kept_in(const DSAAnimationData& data)
{
    // The longest of them decides: 300 columns beside a history of 600 keep 600 epochs. The 1
    // makes even empty data keep the newest epoch, whose trace and spectrum are still shown.
    return std::max<int64_t>(
        {1, data.spectrogram.cols, static_cast<int64_t>(data.sef_hz.size()),
         static_cast<int64_t>(data.overlay_hz.size()), static_cast<int64_t>(data.sef_hz_right.size()),
         static_cast<int64_t>(data.overlay_hz_right.size()), static_cast<int64_t>(data.artefacts.size()),
         static_cast<int64_t>(data.artefacts_right.size())});
}

}  // namespace

DSAEpochUpdate::DSAEpochUpdate(const SampleSource& trace, std::vector<DSAEpochSide> sides,
                               const EpochGrid& grid, const SpectralEstimate& estimate,
                               const DSAAnimationSettings& settings, const EDFAnnotations* annotations,
                               double sampleRate, int sefPercent, std::function<bool(int64_t)> gap_of,
                               DSAEpochArtefacts artefacts)
    : trace_(trace), sides_(std::move(sides)), grid_(grid), estimate_(estimate), settings_(settings),
      annotations_(annotations), sampleRate_(sampleRate), sefPercent_(sefPercent), gap_of_(std::move(gap_of)),
      artefacts_(std::move(artefacts)), sef_needed_(settings.sef_panel || settings.sef_overlay)
{
    const int64_t n = std::max<int64_t>(grid_.num_samples, 1);
    // Rounded down, then lowered to the shortest channel: 1050 samples in epochs of 100 make 10
    // whole epochs, so epoch 9 is the last that can be read.
    whole_epochs_ = trace_.length() / n;
    for (const DSAEpochSide& side : sides_)
        for (const SampleSource* channel : side.channels)
            whole_epochs_ = std::min(whole_epochs_, channel->length() / n);
}

// Leaves the artefact settings at their default, so this form detects none and needs no clip
// levels.
DSAEpochUpdate::DSAEpochUpdate(const SampleSource& channel, const EpochGrid& grid,
                               const SpectralEstimate& estimate, const DSAAnimationSettings& settings,
                               const EDFAnnotations* annotations, double sampleRate, int sefPercent,
                               std::function<bool(int64_t)> gap_of)
    : DSAEpochUpdate(channel, {DSAEpochSide{{&channel}, {}}}, grid, estimate, settings, annotations,
                     sampleRate, sefPercent, std::move(gap_of))
{
}

void DSAEpochUpdate::apply(int64_t epoch, DSAAnimationData& data, DSAEpochBuffers& buffers) const
{
    apply(epoch, epoch, data, buffers);
}

// The first channel is transformed straight into `out`, the second into buffers.second and then
// averaged into `out`. The mean is formed pairwise, so it is a true mean for at most two channels.
uint8_t DSAEpochUpdate::side_spectrum(const DSAEpochSide& side, int64_t epoch, bool every_bin,
                                      EpochSpectrum& out, DSAEpochBuffers& buffers) const
{
    const int64_t n = grid_.num_samples;
    uint8_t flags = 0;
    for (std::size_t c = 0; c < side.channels.size(); ++c) {
        std::vector<double>& samples = buffers.samples;
        samples.resize(static_cast<std::size_t>(n));
        side.channels[c]->read(epoch * n, samples);
        EpochSpectrum& spectrum = c == 0 ? out : buffers.second;
        calc_epoch_spectrum(samples, spectrum, estimate_);
        // Each channel is checked by itself, before the second is averaged in, so the power tested
        // is that of one channel and not of the mean.
        if (artefacts_.detect) {
            // Bins 0 .. n/2 in natural order; of an even epoch the Nyquist bin sits at
            // the centred grid's index 0.
            const std::size_t bins = static_cast<std::size_t>(n / 2 + 1);
            buffers.power.resize(bins);
            const auto zero = static_cast<std::size_t>(grid_.zero_index());
            for (std::size_t k = 0; k < bins; ++k) {
                // The modulo wraps the Nyquist bin round to the front: with n = 8 and zero at 4, k
                // = 0 .. 3 read indices 4 .. 7 and k = 4 reads index 0.
                const double m = spectrum.magnitudes[(zero + k) % static_cast<std::size_t>(n)];
                buffers.power[k] = m * m;
            }
            // A channel without an entry gets default limits, so a short or empty list is not read
            // past its end.
            const ClipLevels clip = c < side.clip_levels.size() ? side.clip_levels[c] : ClipLevels{};
            flags |= epoch_artefacts(samples, buffers.power, grid_.df, clip, artefacts_.criteria,
                                     !estimate_.is_multitaper());
        }
        if (c > 0) {
            // The mean of the bin powers, then its dB as the epoch spectrum forms it:
            // of the displayed bins only unless every bin is shown.
            const std::size_t zero = static_cast<std::size_t>(grid_.zero_index());
            const std::size_t db_from = every_bin ? 0 : zero;
            const std::size_t db_to =
                every_bin
                    ? out.db.size()
                    : std::min(out.db.size(), zero + static_cast<std::size_t>(grid_.num_frequency_points));
            for (std::size_t i = 0; i < out.magnitudes.size(); ++i) {
                const double a = out.magnitudes[i], b = spectrum.magnitudes[i];
                // Magnitudes are squared to average power, then rooted back: 3 and 4 give
                // sqrt(12.5), about 3.54, not 3.5.
                out.magnitudes[i] = std::sqrt((a * a + b * b) / 2);
            }
            // Outside this range out.db does not hold the mean, so a reader of the whole spectrum
            // has to ask for every_bin.
            for (std::size_t i = db_from; i < db_to; ++i) {
                const double m = out.magnitudes[i];
                out.db[i] = 20.0 * std::log10(m == 0.0 ? 1e-100 : m);
            }
        }
    }
    return flags;
}

void DSAEpochUpdate::apply(int64_t first, int64_t last, DSAAnimationData& data,
                           DSAEpochBuffers& buffers) const
{
    const int64_t n = grid_.num_samples;
    // Only whole epochs are read: past the last one the display stays as it is.
    last = std::min(last, whole_epochs_ - 1);
    first = std::max<int64_t>(first, 0);
    // Leaves before anything is shifted, so a range wholly before epoch 0 or past the last whole
    // epoch changes nothing.
    if (first > last || sides_.empty()) return;
    const DSAAnimationSettings& s = settings_;
    const bool two = sides_.size() > 1;
    DSAMatrix& m = data.spectrogram;
    DSAMatrix& m_right = data.spectrogram_right;
    const int P = m.rows, W = m.cols;
    const bool matrix = s.spectrogram && W > 0;
    // One shift, column and cell index serve both matrices, so the right one is touched only when
    // its shape equals the left one's.
    const bool right_matrix = matrix && two && !s.asymmetry && m_right.cols == W && m_right.rows == P;
    const bool mask = artefacts_.detect && artefacts_.mask;
    // Older epochs would be shifted out again by the newer ones of the range.
    first = std::max(first, last - kept_in(data) + 1);
    // With 300 epochs kept, a range of 0 .. 999 has been cut to 700 .. 999, and count is 300.
    const auto count = static_cast<std::size_t>(last - first + 1);
    // Each value moves once by the whole range, as one shift per epoch would move it.
    const int shift = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(count), W));
    std::vector<bool>& no_data = data.spectrogram_no_data;
    if (matrix) {
        shift_columns(m, shift);
        if (right_matrix) shift_columns(m_right, shift);
        // The move below relies on W entries, so a vector of another size starts again with no
        // column marked. Both matrices share these marks.
        if (no_data.size() != static_cast<std::size_t>(W)) no_data.assign(static_cast<std::size_t>(W), false);
        std::move(no_data.begin() + shift, no_data.end(), no_data.begin());
    }
    if (s.sef_panel) {
        shift_history(data.sef_hz, count);
        shift_history(data.sef_hz_right, count);
    }
    const bool overlay = s.spectrogram && s.sef_overlay;
    if (overlay) {
        shift_history(data.overlay_hz, count);
        shift_history(data.overlay_hz_right, count);
    }
    const bool flags_shown = s.spectrogram && artefacts_.detect;
    if (flags_shown) {
        shift_history(data.artefacts, count);
        shift_history(data.artefacts_right, count);
    }

    // Lines the range up with the end of the history and skips epochs too old for it. With count 5
    // and size 3, j = 0 and 1 are skipped, j = 2 lands at index 0 and j = 4 at index 2.
    const auto place = [count]<typename T>(std::vector<T>& history, std::size_t j, T value) {
        const std::size_t size = history.size();
        if (j + size >= count) history[size - count + j] = value;
    };
    // Must come before the references below are bound, since growing the vector can move its
    // elements.
    buffers.sides.resize(sides_.size());
    const EpochSpectrum& left = buffers.sides[0];
    // With one side this names the left spectrum only to be a valid reference; its uses below all
    // require `two`.
    const EpochSpectrum& right = buffers.sides[two ? 1 : 0];
    const int64_t zero = grid_.zero_index();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (int64_t epoch = first; epoch <= last; ++epoch) {
        uint8_t flags[2] = {0, 0};
        double sef[2] = {kNaN, kNaN};  // no value: a gap
        for (std::size_t side = 0; side < sides_.size() && side < 2; ++side) {
            // Only the newest epoch's spectrum is shown whole.
            flags[side] = side_spectrum(sides_[side], epoch, epoch == last && s.frequency_domain,
                                        buffers.sides[side], buffers);
            if (sef_needed_)
                if (const auto value =
                        spectral_edge_frequency(grid_.frequencies, buffers.sides[side].magnitudes,
                                                grid_.num_frequency_points, sefPercent_))
                    sef[side] = *value;
        }
        const auto j = static_cast<std::size_t>(epoch - first);
        if (s.sef_panel) {
            place(data.sef_hz, j, sef[0]);
            if (two) place(data.sef_hz_right, j, sef[1]);
        }
        // The same rule as in `place`: count exceeds W when a history is longer than the matrix,
        // and the oldest epochs then have no column.
        if (matrix && static_cast<int64_t>(j) + shift >= static_cast<int64_t>(count)) {
            const std::size_t column = static_cast<std::size_t>(W) - count + j;
            const auto cell = [&](int r) {
                return static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + column;
            };
            // Natural-order bin P - 1 - r: the highest displayed bin in row 0.
            const auto bin = [&](int r) { return static_cast<std::size_t>(zero + (P - 1 - r)); };
            if (two && s.asymmetry) {
                // A difference needs both sides, so a flag on either one blanks the column.
                const bool masked = mask && (flags[0] || flags[1]);
                for (int r = 0; r < P; ++r)
                    m.values[cell(r)] = masked ? kNaN : left.db[bin(r)] - right.db[bin(r)];
            } else {
                const bool masked = mask && flags[0];
                // Row 0 reads bin zero + P - 1 and row P - 1 reads zero. For a mean these dB are
                // formed only up to num_frequency_points, so P must not exceed it.
                for (int r = 0; r < P; ++r) m.values[cell(r)] = masked ? kNaN : left.db[bin(r)];
                if (right_matrix) {
                    const bool right_masked = mask && flags[1];
                    for (int r = 0; r < P; ++r)
                        m_right.values[cell(r)] = right_masked ? kNaN : right.db[bin(r)];
                }
            }
            // A gap's cells keep their computed values; this mark alone tells them apart. Masked
            // epochs are the reverse: NaN cells, without a mark here.
            no_data[column] = gap_of_ && gap_of_(epoch);
        }
        if (flags_shown) {
            // The asymmetry's one strip flags an epoch flagged on either side.
            const bool one_strip = two && s.asymmetry;
            // The cast turns the int that | yields back into uint8_t; `place` needs history and
            // value to agree on one type.
            place(data.artefacts, j, static_cast<uint8_t>(one_strip ? flags[0] | flags[1] : flags[0]));
            if (two && !one_strip) place(data.artefacts_right, j, flags[1]);
        }
        // At the SEF itself: the panel's frequency axis runs upward in true Hz.
        if (overlay) {
            place(data.overlay_hz, j, sef[0]);
            if (two) place(data.overlay_hz_right, j, sef[1]);
        }
    }

    // The newest epoch's own items, from the transforms of the loop's last epoch.
    data.window_end_s = static_cast<double>((last + 1) * n) / sampleRate_;
    if (s.time_domain) {
        data.trace_uV.resize(static_cast<std::size_t>(n));
        // Read afresh: buffers.samples holds the channel transformed last, which need not be the
        // trace's.
        trace_.read(last * n, data.trace_uV);
        for (double& v : data.trace_uV) v *= 1000.0;
    }
    if (s.frequency_domain) {
        data.spectrum_f = grid_.frequencies;
        // Complete even for a mean, because the loop asked for every bin of this epoch when the
        // frequency panel is on.
        data.spectrum_db = left.db;
        if (two) data.spectrum_db_right = right.db;
        data.spectrum_coloured = true;
    }
    // The newest column ends where this epoch ends: the panel's 0.
    if (s.spectrogram && annotations_)
        data.annotation_marks =
            marks_in_window(*annotations_, static_cast<double>((last + 1) * n) / sampleRate_, s.T_slow);
}

DSAEpochStates::DSAEpochStates(const DSAEpochUpdate& update, const DSAAnimationData& initial,
                               int64_t first_epoch, int64_t kept)
    : update_(update), initial_(initial), first_epoch_(first_epoch), kept_(std::max<int64_t>(1, kept)),
      data_(std::make_unique<DSAAnimationData>(initial))
{
}

// Defined here because the header only declares DSAAnimationData, and unique_ptr needs the full
// type to delete it.
DSAEpochStates::~DSAEpochStates() = default;

int64_t DSAEpochStates::kept_epochs(const DSAAnimationData& initial) { return kept_in(initial); }

// The returned reference is to the one state held, which the next call for another epoch changes.
const DSAAnimationData& DSAEpochStates::at(int64_t epoch)
{
    if (valid_ && last_ == epoch) return *data_;
    int64_t from = std::max(first_epoch_, epoch - kept_ + 1);
    // Going on is allowed only if no epoch still visible would be skipped. With 300 kept and 999
    // shown, 1000 applies one epoch; 1500 needs 1201 onward, so it restarts from the initial data,
    // as does any step back.
    if (valid_ && last_ < epoch && last_ + 1 >= from) {
        from = last_ + 1;
    } else {
        *data_ = initial_;
    }
    // An epoch before first_epoch_ makes this range empty, which leaves the initial data as they
    // were.
    update_.apply(from, epoch, *data_, buffers_);
    last_ = epoch;
    valid_ = true;
    return *data_;
}
