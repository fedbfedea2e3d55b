#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "recording/EDFAnnotation.h"
#include "recording/FileJoin.h"
#include "recording/LoadReport.h"
#include "recording/SampleScope.h"
#include "spectral/ArtefactDetector.h"
#include "spectral/DSAMatrix.h"
#include "spectral/SpectralEstimate.h"

class EDFReader;

// The EEG of one case: one sample array per channel (millivolts), joined across all
// EDF files of the case in sorted path order, and one sample rate for the whole.
class EEGArray {
public:
    // One text of paths separated by ";", or a sequence of paths.
    using FileList = std::variant<std::string, std::vector<std::string>>;

    // An empty recording (no channels, sampleRate -1).
    EEGArray() = default;
    // Builds a recording: load_array_of_data, then totalNumSamples. Throws
    // std::runtime_error when the load fails or no file could be read; what the load
    // noticed is in load_report.
    explicit EEGArray(const FileList& file_array, FileJoin join = FileJoin::end_to_end,
                      SampleScope scope = SampleScope::every_channel);
    // The same, and `report` receives what the load noticed also when it throws (the
    // files refused before the failure), so that the caller can tell the user why.
    EEGArray(const FileList& file_array, LoadReport& report, FileJoin join = FileJoin::end_to_end,
             SampleScope scope = SampleScope::every_channel);

    double sampleRate = -1.0;     // Hz, rate of the first signal of the last file read
    int64_t totalNumSamples = 0;  // length of channel 0
    // Samples of each channel (the zeros of gaps included), whether they are held or not.
    std::vector<int64_t> channel_lengths;
    // Label of each channel, from the first file that gave a signal at its position.
    // For display only: the loader takes signals by position, never by label.
    std::vector<std::string> channel_labels;
    // Sample rate of each channel's signal in the last file that gave it (Hz): every
    // output reads a channel at its own rate (channel_rate_hz).
    std::vector<double> channel_rates_hz;
    // Where each channel's samples clip (its digital limits in mV), from the first file
    // that gave a signal at its position: for the clipping criterion only.
    std::vector<ClipLevels> channel_clip_levels;
    // The EDF+ annotations of every file read, in file order, each file's onsets
    // shifted by the durations of the files before it.
    EDFAnnotations annotations;
    // Stretches of the joined time axis that hold no recorded data but zeros put in
    // for a gap (EDF+ record onsets, files placed by clock), in samples from the first
    // sample; sorted, not overlapping; empty for a recording without gaps.
    struct GapSpan {
        int64_t start_sample = 0;
        int64_t length_samples = 0;
    };
    std::vector<GapSpan> gap_spans;  // in channel 0's samples, at sampleRate
    // When the first sample was recorded: the first file's header start date and time
    // (with the EDF+ sub-second start when it has one); empty when the header's date
    // or time is not valid.
    // The header's clock time carries no zone: it is held as if it were UTC, so that
    // formatting it in UTC shows the time the header gives (see StartClock.h).
    std::optional<std::chrono::system_clock::time_point> start_clock;
    // What the last load noticed: files refused with their reasons, and the joins that
    // change the meaning of the data. Nothing is printed while loading.
    LoadReport load_report;

    // The rate at which channel k was recorded (Hz): channel_rates_hz[k], sampleRate
    // when the recording does not say.
    double channel_rate_hz(int channel) const;
    // How many channels the recording has, and how many samples channel k has, whether
    // or not their samples are held.
    size_t channel_count() const;
    int64_t channel_length(size_t k) const;

    // Fills the channels and sampleRate from the EDF files, and load_report; `join` says how
    // consecutive files meet (end to end warns when their start times disagree). Throws
    // std::runtime_error for an empty list and for a path at which nothing exists
    // (load_report then holds the files refused before it), and lets std::bad_alloc
    // through; a file that cannot be read is entered in load_report and skipped. A path
    // named twice, or two paths of one file, are read once. A failed load leaves the
    // recording as it was.
    // `scope` says which samples are kept; everything else is read in every case.
    void load_array_of_data(const FileList& file_array, FileJoin join = FileJoin::end_to_end,
                            SampleScope scope = SampleScope::every_channel);

    // A recording built by hand: these channels (mV, by signal position) held, and
    // channel_lengths theirs.
    void set_channels(std::vector<std::vector<double>> channels);
    // Channel k's samples when the recording holds them (loaded with every channel, set,
    // or kept), else an empty span.
    std::span<const double> held_channel(size_t k) const;
    // Reads channel k from the files and holds it, so that later readings copy it. Not
    // while another thread reads the recording. Throws as channel_samples does.
    void keep_channel(size_t k);

    // Samples first .. first + count - 1 of channel k (mV), the zeros of gaps
    // included: copied when the recording holds the channel, else read again from the
    // files that make it up, the same values to the bit. Throws std::out_of_range for
    // a range beyond the channel, and EDFReadError when a file no longer reads as it
    // did when it was loaded.
    std::vector<double> channel_samples(size_t k, int64_t first, int64_t count) const;

    // Reads channel k in order from sample `first`: each read_next fills its span with
    // the samples that follow, the values of channel_samples; a file is opened once and
    // stays open while it is read, so a pass over the channel reads each record once.
    // The recording must outlive it. Throws as channel_samples does.
    class ChannelReader {
    public:
        ChannelReader(const EEGArray& recording, size_t k, int64_t first = 0);
        ~ChannelReader();
        ChannelReader(const ChannelReader&) = delete;
        ChannelReader& operator=(const ChannelReader&) = delete;
        void read_next(std::span<double> out);

    private:
        const EEGArray& recording_;
        size_t k_;
        int64_t at_ = 0;    // the next sample of the channel
        size_t piece_ = 0;  // the file that holds it, or the first after it
        std::unique_ptr<EDFReader> reader_;
        std::vector<double> buffer_;  // samples read ahead, from buffer_first_ on
        int64_t buffer_first_ = 0;
    };

    // Index of the last whole epoch of num_samples samples in channel 0; -1 when
    // channel 0 holds fewer than num_samples samples.
    int64_t get_end_frame_number(int64_t num_samples) const;

    // The DSA matrix of the slow window that ends at start_time_seconds. Throws
    // std::runtime_error (start before 0 or not a number, a channel the recording
    // lacks, fewer than 1 sample per epoch, a slow window shorter than one epoch, an
    // epoch longer than the channel, a matrix far larger than the channel can fill, an
    // estimate the epoch cannot take), each before anything is sized by the window.
    // `estimate` picks how each column's power is estimated (periodogram by default).
    DSAMatrix get_dsa_frame(double T_fast, double T_slow, double max_plot_frequency,
                            double start_time_seconds, int channel_number = 0,
                            const SpectralEstimate& estimate = {}) const;

    // Where one file's samples lie on the joined channels, to read them again.
    struct FilePiece {
        std::string path;
        std::vector<int64_t> first_sample;  // each signal's first sample on its channel
        std::vector<int64_t> num_samples;   // each signal's samples in the file
        std::vector<double> factors;        // microvolts per physical unit of each signal
        // The file as it was read: a later reading refuses a file that has changed since.
        uintmax_t bytes = 0;
        std::filesystem::file_time_type modified{};
    };

private:
    // Channel by signal position, mV; a channel is held when its vector has its length.
    std::vector<std::vector<double>> held_;
    bool holds(size_t k) const;
    std::vector<FilePiece> pieces_;  // of the files read, in joined order
    // Readers of the pieces kept open between readings of windows, so that a file's
    // time keeping is read once, not at every window; shared by copies.
    struct OpenPieces;
    std::shared_ptr<OpenPieces> open_pieces_;
    void build(const FileList& file_array, FileJoin join, SampleScope scope);
};
