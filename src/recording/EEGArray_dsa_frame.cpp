#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "recording/EEGArray.h"
#include "spectral/EpochGrid.h"
#include "spectral/EpochSpectrum.h"

namespace {

// The silent lead-in before the recording: a tiny constant rather than zeros, so that
// its columns read about -144 dB at 0 Hz (640-sample epochs) instead of -2000 dB.
constexpr double kLeadInValue = 1e-10;

// The columns are independent, so their transforms are shared out over a few threads
// (executing an FFTW plan is thread-safe; each thread has its own scratch). Below
// kColumnsPerThread columns a thread costs more to start than it saves.
constexpr int kMaxThreads = 4;
constexpr int kColumnsPerThread = 64;

// Runs work(begin, end) over [0, count) in up to kMaxThreads contiguous slices, the
// calling thread taking the first. Rethrows the first error of any slice.
template <typename Work> void for_column_slices(int count, const Work& work)
{
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int slices = std::clamp(count / kColumnsPerThread, 1, std::min(kMaxThreads, hardware));
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(slices));
    const auto run_slice = [&](int s) {
        try {
            work(static_cast<int>(int64_t{count} * s / slices),
                 static_cast<int>(int64_t{count} * (s + 1) / slices));
        } catch (...) {
            errors[static_cast<std::size_t>(s)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    int s = 1;
    for (; s < slices; ++s) {
        try {
            helpers.emplace_back(run_slice, s);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the calling thread does the rest
        }
    }
    run_slice(0);
    for (int rest = s; rest < slices; ++rest) run_slice(rest);
    for (auto& t : helpers) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

template <typename... Parts> std::runtime_error frame_error(const Parts&... parts)
{
    std::ostringstream text;
    (text << ... << parts);
    return std::runtime_error(text.str());
}

}  // namespace

DSAMatrix EEGArray::get_dsa_frame(double T_fast, double T_slow, double max_plot_frequency,
                                  double start_time_seconds, int channel_number,
                                  const SpectralEstimate& estimate) const
{
    if (!(start_time_seconds >= 0))
        throw std::runtime_error("Requested start time predates the start of the file.");

    if (channel_number < 0 || static_cast<std::size_t>(channel_number) >= channel_count())
        throw frame_error("Channel ", channel_number, " is not in the recording, which has ", channel_count(),
                          " channels.");
    // Each channel at the rate it was recorded at: its epochs, bins and times.
    const double rate = channel_rate_hz(channel_number);
    int64_t n = 0;
    try {
        n = EpochGrid::samples_per_epoch(rate, T_fast);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    const double frames = T_slow / T_fast;  // T_fast > 0 once an epoch has samples
    if (!(frames >= 1.0))
        throw frame_error("The slow window (T_slow = ", T_slow,
                          " s) is shorter than one epoch (T_fast = ", T_fast, " s).");
    if (!(frames < static_cast<double>(INT_MAX) + 1.0))
        throw frame_error("The slow window (T_slow = ", T_slow, " s) holds too many epochs.");
    const auto k = static_cast<std::size_t>(channel_number);
    const int64_t channel_size = channel_length(k);

    // The grid, the lead-in and the transform are each the size of an epoch: one
    // longer than the channel has nothing to show and would take memory the recording
    // never needed (a T_fast of 10^6 s at 256 Hz asks for gigabytes), so refuse it
    // before anything is sized by it.
    if (n > channel_size)
        throw frame_error("An epoch of T_fast = ", T_fast, " s (", n, " samples) is longer than channel ",
                          channel_number, ", which holds ", channel_size, " samples.");
    if (const std::string why = spectral_estimate_refusal(estimate, n); !why.empty())
        throw std::runtime_error(why);
    const EpochGrid grid = EpochGrid::make(rate, T_fast, max_plot_frequency);
    const int num_image_frames = static_cast<int>(frames);  // truncated toward zero
    const int P = grid.num_frequency_points;

    // A window that fits the recording has at most about half as many cells as the
    // channel has samples (each epoch of n samples gives at most n/2 + 1 bins); the
    // floor leaves room for the usual window over a short file (480 x 101 cells over
    // one minute). Beyond that the matrix would be mostly lead-in and its memory out
    // of all proportion to the data.
    constexpr double kMinCellBudget = 16777216.0;  // 2^24 cells, 128 MB
    const double cells = static_cast<double>(P) * static_cast<double>(num_image_frames);
    if (cells > std::max(static_cast<double>(channel_size), kMinCellBudget))
        throw frame_error("The slow window (T_slow = ", T_slow, " s) holds ", num_image_frames, " epochs of ",
                          P, " frequency bins, far more than the ", channel_size, " samples of channel ",
                          channel_number, " can fill.");

    // Extended epoch i is lead-in for i < num_image_frames, else recording epoch
    // i - num_image_frames; the window is extended epochs start_frame .. + num_image_frames - 1.
    // Clamped in double, so that a huge start time never overflows the conversion.
    // A channel at another rate than channel 0 ends where its own samples end.
    const int64_t clamp_samples = rate == sampleRate ? std::max<int64_t>(totalNumSamples, 0) : channel_size;
    const int64_t whole_epochs = clamp_samples / n;
    const double unclamped = std::floor(start_time_seconds * rate / static_cast<double>(n));
    const int64_t start_frame =
        unclamped >= static_cast<double>(whole_epochs) ? whole_epochs : static_cast<int64_t>(unclamped);

    // The clamp counts channel 0's epochs; a shorter selected channel would leave its
    // last epochs short, so refuse rather than read past its end.
    const int64_t samples_needed = start_frame * n;
    if (samples_needed > channel_size)
        throw frame_error("Channel ", channel_number, " holds ", channel_size, " samples, fewer than the ",
                          samples_needed, " that the window ending at ", start_time_seconds,
                          " s needs (channel 0 holds ", totalNumSamples, ").");

    DSAMatrix matrix;
    matrix.rows = P;
    matrix.cols = num_image_frames;
    matrix.values.assign(static_cast<std::size_t>(P) * static_cast<std::size_t>(num_image_frames), -100.0);
    matrix.row_frequencies.resize(static_cast<std::size_t>(P));
    for (int r = 0; r < P; ++r)
        matrix.row_frequencies[static_cast<std::size_t>(r)] = grid.frequency_of(P - 1 - r);
    matrix.f_top = P > 0 ? grid.f_top() : 0.0;
    if (P == 0) return matrix;

    // Column c shows bin k in row P-1-k: write it bottom-up, a row length apart.
    const std::ptrdiff_t stride = -static_cast<std::ptrdiff_t>(num_image_frames);
    const auto column_base = [&](int c) { return &matrix.at(P - 1, c); };

    // Every lead-in epoch has the same spectrum: compute it once.
    const int64_t first_epoch = start_frame - num_image_frames;  // recording epoch of column 0
    const int lead_in_columns = static_cast<int>(std::clamp<int64_t>(-first_epoch, 0, num_image_frames));
    // Only the window's epochs are read: held samples are used where they lie, others
    // are read from the files.
    const int64_t first_sample = std::max<int64_t>(first_epoch, 0) * n;
    std::vector<double> read;
    const double* window = nullptr;  // sample first_sample of the channel
    if (const std::span<const double> held = held_channel(k); !held.empty()) {
        window = held.data() + first_sample;
    } else {
        read = channel_samples(k, first_sample, samples_needed - first_sample);
        window = read.data();
    }
    if (lead_in_columns > 0) {
        const std::vector<double> lead_in(static_cast<std::size_t>(n), kLeadInValue);
        std::vector<double> lead_in_db(static_cast<std::size_t>(P));
        calc_epoch_db_bins(lead_in, P, lead_in_db.data(), 1, estimate);
        for (int c = 0; c < lead_in_columns; ++c) {
            double* dest = column_base(c);
            for (int k = 0; k < P; ++k) dest[k * stride] = lead_in_db[static_cast<std::size_t>(k)];
        }
    }
    for_column_slices(num_image_frames - lead_in_columns, [&](int begin, int end) {
        for (int c = lead_in_columns + begin; c < lead_in_columns + end; ++c) {
            const int64_t epoch = first_epoch + c;
            const std::span<const double> samples(window + (epoch * n - first_sample),
                                                  static_cast<std::size_t>(n));
            calc_epoch_db_bins(samples, P, column_base(c), stride, estimate);
        }
    });
    return matrix;
}
