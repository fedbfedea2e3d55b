#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "recording/EDFAnnotation.h"
#include "recording/SampleSource.h"
#include "spectral/ArtefactDetector.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"
#include "spectral/SpectralEstimate.h"

struct DSAAnimationData;
struct DSAAnimationSettings;

// One side of the display: the channels whose mean bin power it shows (one or two;
// they must outlive the update) and each channel's digital limits, for the clipping
// criterion.
struct DSAEpochSide {
    std::vector<const SampleSource*> channels;
    std::vector<ClipLevels> clip_levels;  // one per channel, or none without artefacts
};

// Whether the epochs are checked for artefacts, and whether flagged ones show no data.
struct DSAEpochArtefacts {
    bool detect = false;
    bool mask = false;
    ArtefactCriteria criteria;
};

// The transform buffers of one thread's updates.
struct DSAEpochBuffers {
    std::vector<EpochSpectrum> sides;  // each side's spectrum of the epoch last applied
    EpochSpectrum second;              // the second channel of a side, before the mean
    std::vector<double> samples;       // one channel's epoch
    std::vector<double> power;         // bins 0 .. n/2 of a channel, for its flags
};

// The animated DSA display's frame update, apart from the renderer: what one epoch
// changes in the display's data, for one side (the single channel) or two (left and
// right: two DSA panels, or the asymmetry's one of left minus right dB). Reads only
// its inputs, so any thread may apply it to its own data.
class DSAEpochUpdate {
public:
    // `trace` (the time trace's channel), the sides' channels, `grid`, `settings`
    // and `annotations` must outlive the update; `sefPercent`: the SEF's share of the
    // displayed power; `annotations` null: none shown. `gap_of`: whether an epoch's
    // column shows no data (a gap in the recording); called from any thread.
    DSAEpochUpdate(const SampleSource& trace, std::vector<DSAEpochSide> sides, const EpochGrid& grid,
                   const SpectralEstimate& estimate, const DSAAnimationSettings& settings,
                   const EDFAnnotations* annotations, double sampleRate, int sefPercent,
                   std::function<bool(int64_t epoch)> gap_of, DSAEpochArtefacts artefacts = {});
    // The single channel: one side of `channel` alone, which is also the trace.
    DSAEpochUpdate(const SampleSource& channel, const EpochGrid& grid, const SpectralEstimate& estimate,
                   const DSAAnimationSettings& settings, const EDFAnnotations* annotations, double sampleRate,
                   int sefPercent, std::function<bool(int64_t epoch)> gap_of);

    // Shows epoch `epoch` as the newest in `data`: the time trace, the spectra, the
    // SEF histories, the artefact flags and the DSA columns shifted in. An epoch that
    // is not whole in every channel read leaves `data` as it is.
    void apply(int64_t epoch, DSAAnimationData& data, DSAEpochBuffers& buffers) const;
    // The same as applying the epochs first .. last one after the other, with each
    // value moved once.
    void apply(int64_t first, int64_t last, DSAAnimationData& data, DSAEpochBuffers& buffers) const;

private:
    // The side's spectrum of `epoch` into `out`, its flags returned (0 unless detected).
    // Of a mean, only the displayed bins' dB are formed unless `every_bin`.
    uint8_t side_spectrum(const DSAEpochSide& side, int64_t epoch, bool every_bin, EpochSpectrum& out,
                          DSAEpochBuffers& buffers) const;

    const SampleSource& trace_;
    std::vector<DSAEpochSide> sides_;
    const EpochGrid& grid_;
    SpectralEstimate estimate_;
    const DSAAnimationSettings& settings_;
    const EDFAnnotations* annotations_;
    double sampleRate_;
    int sefPercent_;
    std::function<bool(int64_t)> gap_of_;
    DSAEpochArtefacts artefacts_;
    bool sef_needed_;
    int64_t whole_epochs_;  // of the shortest channel read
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
    DSAEpochBuffers buffers_;
    int64_t last_ = 0;  // the epoch data_ shows, when valid_
    bool valid_ = false;
};
