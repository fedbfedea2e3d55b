#include "render/DSAEpochUpdate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "plot/AnnotationMark.h"
#include "plot/DSAAnimationFigure.h"
#include "spectral/SpectralEdge.h"

namespace {

// Drops the oldest value and appends `newest`.
void push_history(std::vector<double>& history, double newest)
{
    if (history.empty()) return;
    std::move(history.begin() + 1, history.end(), history.begin());
    history.back() = newest;
}

}  // namespace

DSAEpochUpdate::DSAEpochUpdate(std::span<const double> channel, const EpochGrid& grid,
                               const SpectralEstimate& estimate, const DSAAnimationSettings& settings,
                               const EDFAnnotations* annotations, double sampleRate, int sefPercent)
    : channel_(channel), grid_(grid), estimate_(estimate), settings_(settings), annotations_(annotations),
      sampleRate_(sampleRate), sefPercent_(sefPercent),
      sef_needed_(settings.sef_panel || settings.sef_overlay)
{
}

void DSAEpochUpdate::apply(int64_t epoch, DSAAnimationData& data, EpochSpectrum& spectrum) const
{
    const int64_t n = grid_.num_samples;
    // Only whole epochs are read: past the last one the display stays as it is.
    if (epoch < 0 || (epoch + 1) * n > static_cast<int64_t>(channel_.size())) return;
    const std::span<const double> samples =
        channel_.subspan(static_cast<std::size_t>(epoch * n), static_cast<std::size_t>(n));
    const DSAAnimationSettings& s = settings_;

    if (s.time_domain) {
        data.trace_uV.resize(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) data.trace_uV[i] = samples[i] * 1000.0;
    }

    calc_epoch_spectrum(samples, spectrum, estimate_);

    double sef = std::numeric_limits<double>::quiet_NaN();  // no value: a gap
    if (sef_needed_) {
        if (const auto value = spectral_edge_frequency(grid_.frequencies, spectrum.magnitudes,
                                                       grid_.num_frequency_points, sefPercent_))
            sef = *value;
        if (s.sef_panel) push_history(data.sef_hz, sef);
    }

    if (s.frequency_domain) {
        data.spectrum_f = grid_.frequencies;
        data.spectrum_db = spectrum.db;
        data.spectrum_coloured = true;
    }

    if (s.spectrogram) {
        DSAMatrix& m = data.spectrogram;
        const int P = m.rows, W = m.cols;
        if (W > 0) {
            const int64_t zero = grid_.zero_index();
            for (int r = 0; r < P; ++r) {
                double* row = &m.values[static_cast<std::size_t>(r) * static_cast<std::size_t>(W)];
                std::memmove(row, row + 1, static_cast<std::size_t>(W - 1) * sizeof(double));
                // Natural-order bin P - 1 - r: the highest displayed bin in row 0.
                row[W - 1] = spectrum.db[static_cast<std::size_t>(zero + (P - 1 - r))];
            }
        }
        // At the SEF itself: the panel's frequency axis runs upward in true Hz.
        if (s.sef_overlay) push_history(data.overlay_hz, sef);
        // The newest column ends where this epoch ends: the panel's 0.
        if (annotations_)
            data.annotation_marks =
                marks_in_window(*annotations_, static_cast<double>((epoch + 1) * n) / sampleRate_, s.T_slow);
    }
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
    for (int64_t e = from; e <= epoch; ++e) update_.apply(e, *data_, spectrum_);
    last_ = epoch;
    valid_ = true;
    return *data_;
}
