#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "recording/EDFAnnotation.h"
#include "recording/SampleSource.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/SpectralEstimate.h"

struct DSAAnimationData;
struct DSAAnimationSettings;

// The animated DSA display's frame update, apart from the renderer: what one epoch
// changes in the display's data. Reads only its inputs, so any thread may apply it to
// its own data.
class DSAEpochUpdate {
public:
    // `channel` (mV), `grid`, `settings` and `annotations` must outlive the update;
    // `sefPercent`: the SEF's share of the displayed power;
    // `annotations` null: none shown. `gap_of`: whether an epoch's column shows no data
    // (a gap in the recording); called from any thread.
    DSAEpochUpdate(const SampleSource& channel, const EpochGrid& grid, const SpectralEstimate& estimate,
                   const DSAAnimationSettings& settings, const EDFAnnotations* annotations, double sampleRate,
                   int sefPercent, std::function<bool(int64_t epoch)> gap_of);

    // Shows epoch `epoch` as the newest in `data`: the time trace, the spectrum, the
    // SEF histories and the DSA column shifted in. An epoch that is not whole leaves
    // `data` as it is. `spectrum`: the caller's transform buffers.
    void apply(int64_t epoch, DSAAnimationData& data, EpochSpectrum& spectrum) const;
    // The same as applying the epochs first .. last one after the other, with each
    // value moved once.
    void apply(int64_t first, int64_t last, DSAAnimationData& data, EpochSpectrum& spectrum) const;

private:
    const SampleSource& channel_;
    const EpochGrid& grid_;
    SpectralEstimate estimate_;
    const DSAAnimationSettings& settings_;
    const EDFAnnotations* annotations_;
    double sampleRate_;
    int sefPercent_;
    std::function<bool(int64_t)> gap_of_;
    bool sef_needed_;
};

// The display's data for any epoch of one run, as the run's own updates leave it: the
// run's initial data with the epochs from `first_epoch` on applied up to that epoch.
// Only the last `kept` epochs leave a trace, so an epoch is reached from the one asked
// before when that is less than `kept` behind, else by applying at most `kept` epochs
// to the initial data. One per thread.
class DSAEpochStates {
public:
    DSAEpochStates(const DSAEpochUpdate& update, const DSAAnimationData& initial, int64_t first_epoch,
                   int64_t kept);
    ~DSAEpochStates();

    const DSAAnimationData& at(int64_t epoch);

    // How many epochs leave a trace in data shaped as `initial`: its columns and
    // histories, at least 1.
    static int64_t kept_epochs(const DSAAnimationData& initial);

private:
    const DSAEpochUpdate& update_;
    const DSAAnimationData& initial_;
    int64_t first_epoch_;
    int64_t kept_;
    std::unique_ptr<DSAAnimationData> data_;
    EpochSpectrum spectrum_;
    int64_t last_ = 0;  // the epoch data_ shows, when valid_
    bool valid_ = false;
};
