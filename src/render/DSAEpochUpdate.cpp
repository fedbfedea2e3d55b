#include "render/DSAEpochUpdate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "plot/AnnotationMark.h"
#include "plot/DSAAnimationFigure.h"
#include "spectral/SpectralEdge.h"

namespace {

// Drops the `count` oldest values; the caller writes the newest `count` at the end.
void shift_history(std::vector<double>& history, std::size_t count)
{
    count = std::min(count, history.size());
    std::move(history.begin() + static_cast<std::ptrdiff_t>(count), history.end(), history.begin());
}

}  // namespace

DSAEpochUpdate::DSAEpochUpdate(const SampleSource& channel, const EpochGrid& grid,
                               const SpectralEstimate& estimate, const DSAAnimationSettings& settings,
                               const EDFAnnotations* annotations, double sampleRate, int sefPercent,
                               std::function<bool(int64_t)> gap_of)
    : channel_(channel), grid_(grid), estimate_(estimate), settings_(settings), annotations_(annotations),
      sampleRate_(sampleRate), sefPercent_(sefPercent), gap_of_(std::move(gap_of)),
      sef_needed_(settings.sef_panel || settings.sef_overlay)
{
}

void DSAEpochUpdate::apply(int64_t epoch, DSAAnimationData& data, EpochSpectrum& spectrum) const
{
    apply(epoch, epoch, data, spectrum);
}

void DSAEpochUpdate::apply(int64_t first, int64_t last, DSAAnimationData& data, EpochSpectrum& spectrum) const
{
    const int64_t n = grid_.num_samples;
    // Only whole epochs are read: past the last one the display stays as it is.
    last = std::min(last, channel_.length() / n - 1);
    first = std::max<int64_t>(first, 0);
    if (first > last) return;
    const DSAAnimationSettings& s = settings_;
    DSAMatrix& m = data.spectrogram;
    const int P = m.rows, W = m.cols;
    const bool matrix = s.spectrogram && W > 0;
    // Older epochs would be shifted out again by the newer ones of the range.
    const int64_t kept = std::max<int64_t>(
        {1, W, static_cast<int64_t>(data.sef_hz.size()), static_cast<int64_t>(data.overlay_hz.size())});
    first = std::max(first, last - kept + 1);
    const auto count = static_cast<std::size_t>(last - first + 1);
    // Each value moves once by the whole range, as one shift per epoch would move it.
    const int shift = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(count), W));
    std::vector<bool>& no_data = data.spectrogram_no_data;
    if (matrix) {
        for (int r = 0; r < P; ++r) {
            double* row = &m.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(W)];
            std::memmove(row, row + shift, static_cast<std::size_t>(W - shift) * sizeof(double));
        }
        if (no_data.size() != static_cast<std::size_t>(W)) no_data.assign(static_cast<std::size_t>(W), false);
        std::move(no_data.begin() + shift, no_data.end(), no_data.begin());
    }
    if (s.sef_panel) shift_history(data.sef_hz, count);
    if (s.spectrogram && s.sef_overlay) shift_history(data.overlay_hz, count);

    const auto place = [count](std::vector<double>& history, std::size_t j, double value) {
        const std::size_t size = history.size();
        if (j + size >= count) history[size - count + j] = value;
    };
    const int64_t zero = grid_.zero_index();
    // The loop ends with the newest epoch's samples here, for its time trace.
    std::vector<double> samples(static_cast<std::size_t>(n));
    for (int64_t epoch = first; epoch <= last; ++epoch) {
        channel_.read(epoch * n, samples);
        calc_epoch_spectrum(samples, spectrum, estimate_);
        const auto j = static_cast<std::size_t>(epoch - first);
        double sef = std::numeric_limits<double>::quiet_NaN();  // no value: a gap
        if (sef_needed_) {
            if (const auto value = spectral_edge_frequency(grid_.frequencies, spectrum.magnitudes,
                                                           grid_.num_frequency_points, sefPercent_))
                sef = *value;
            if (s.sef_panel) place(data.sef_hz, j, sef);
        }
        if (matrix && static_cast<int64_t>(j) + shift >= static_cast<int64_t>(count)) {
            const std::size_t column = static_cast<std::size_t>(W) - count + j;
            // Natural-order bin P - 1 - r: the highest displayed bin in row 0.
            for (int r = 0; r < P; ++r)
                m.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + column] =
                    spectrum.db[static_cast<std::size_t>(zero + (P - 1 - r))];
            no_data[column] = gap_of_ && gap_of_(epoch);
        }
        // At the SEF itself: the panel's frequency axis runs upward in true Hz.
        if (s.spectrogram && s.sef_overlay) place(data.overlay_hz, j, sef);
    }

    // The newest epoch's own items, from the transform of the loop's last epoch.
    data.window_end_s = static_cast<double>((last + 1) * n) / sampleRate_;
    if (s.time_domain) {
        data.trace_uV.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) data.trace_uV[i] = samples[i] * 1000.0;
    }
    if (s.frequency_domain) {
        data.spectrum_f = grid_.frequencies;
        data.spectrum_db = spectrum.db;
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

DSAEpochStates::~DSAEpochStates() = default;

int64_t DSAEpochStates::kept_epochs(const DSAAnimationData& initial)
{
    return std::max<int64_t>({1, initial.spectrogram.cols, static_cast<int64_t>(initial.sef_hz.size()),
                              static_cast<int64_t>(initial.overlay_hz.size())});
}

const DSAAnimationData& DSAEpochStates::at(int64_t epoch)
{
    if (valid_ && last_ == epoch) return *data_;
    int64_t from = std::max(first_epoch_, epoch - kept_ + 1);
    if (valid_ && last_ < epoch && last_ + 1 >= from) {
        from = last_ + 1;
    } else {
        *data_ = initial_;
    }
    update_.apply(from, epoch, *data_, spectrum_);
    last_ = epoch;
    valid_ = true;
    return *data_;
}
