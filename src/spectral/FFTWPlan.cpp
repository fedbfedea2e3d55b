#include "spectral/FFTWPlan.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// FFTW picks its SIMD code paths from the alignment of the arrays it was planned with,
// and new-array execution must see the same alignment. Every buffer here is 64-byte
// aligned, which satisfies any SIMD width FFTW was built for.
constexpr std::size_t kAlignment = 64;

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBlock = std::unique_ptr<void, AlignedFree>;

AlignedBlock aligned_block(std::size_t bytes)
{
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, std::max<std::size_t>(rounded, kAlignment));
    if (!p) throw std::bad_alloc();
    return AlignedBlock(p);
}

std::size_t complex_bins(int64_t n) { return static_cast<std::size_t>(n / 2 + 1); }

// Per-thread input and output of the transform, grown to the largest size seen.
struct Scratch {
    AlignedBlock in, out;
    std::size_t capacity = 0;  // in samples

    void ensure(int64_t n)
    {
        const auto need = static_cast<std::size_t>(n);
        if (need <= capacity) return;
        in = aligned_block(need * sizeof(double));
        out = aligned_block(complex_bins(n) * sizeof(fftw_complex));
        capacity = need;
    }
};

thread_local Scratch scratch;

// Every plan, by size. The mutex guards the map and every call into FFTW's planner.
struct PlanRegistry {
    std::mutex mutex;
    std::map<int64_t, std::unique_ptr<FFTWPlan>> plans;
};

}  // namespace

FFTWPlan::FFTWPlan(int64_t n) : n_(n), plan_(nullptr)
{
    // FFTW_ESTIMATE plans in microseconds without touching the arrays; the measured
    // planners cost tens of milliseconds per size for little gain at these lengths.
    AlignedBlock in = aligned_block(static_cast<std::size_t>(n) * sizeof(double));
    AlignedBlock out = aligned_block(complex_bins(n) * sizeof(fftw_complex));
    plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), static_cast<double*>(in.get()),
                                 static_cast<fftw_complex*>(out.get()), FFTW_ESTIMATE);
    if (!plan_)
        throw std::runtime_error("FFTW could not plan a transform of " + std::to_string(n) + " points.");
}

// Plans are destroyed only with the registry at process exit, when no other thread
// plans any more, so this takes no lock.
FFTWPlan::~FFTWPlan() { fftw_destroy_plan(plan_); }

const FFTWPlan& FFTWPlan::real_forward(int64_t n)
{
    if (n < 1 || n > INT_MAX)
        throw std::invalid_argument("An FFT needs 1 to " + std::to_string(INT_MAX) + " points, not " +
                                    std::to_string(n) + ".");
    // Most callers transform many epochs of one size in a row: skip the lock then.
    thread_local const FFTWPlan* last = nullptr;
    if (last && last->n_ == n) return *last;

    static PlanRegistry registry;
    std::lock_guard lock(registry.mutex);
    auto& slot = registry.plans[n];
    if (!slot) slot.reset(new FFTWPlan(n));
    last = slot.get();
    return *slot;
}

std::span<const std::complex<double>> FFTWPlan::transform(std::span<const double> samples) const
{
    if (static_cast<int64_t>(samples.size()) != n_)
        throw std::invalid_argument("An FFT of " + std::to_string(n_) + " points was given " +
                                    std::to_string(samples.size()) + " samples.");
    scratch.ensure(n_);
    auto* in = static_cast<double*>(scratch.in.get());
    auto* out = static_cast<fftw_complex*>(scratch.out.get());
    std::copy(samples.begin(), samples.end(), in);
    fftw_execute_dft_r2c(plan_, in, out);
    // fftw_complex is double[2], laid out as std::complex<double> (both are re, im).
    return {reinterpret_cast<const std::complex<double>*>(out), complex_bins(n_)};
}

std::span<const std::complex<double>> FFTWPlan::transform_tapered(std::span<const double> samples,
                                                                  std::span<const double> taper) const
{
    if (static_cast<int64_t>(samples.size()) != n_ || static_cast<int64_t>(taper.size()) != n_)
        throw std::invalid_argument("A tapered FFT of " + std::to_string(n_) + " points was given " +
                                    std::to_string(samples.size()) + " samples and a taper of " +
                                    std::to_string(taper.size()) + ".");
    scratch.ensure(n_);
    auto* in = static_cast<double*>(scratch.in.get());
    auto* out = static_cast<fftw_complex*>(scratch.out.get());
    for (int64_t j = 0; j < n_; ++j)
        in[j] = samples[static_cast<std::size_t>(j)] * taper[static_cast<std::size_t>(j)];
    fftw_execute_dft_r2c(plan_, in, out);
    return {reinterpret_cast<const std::complex<double>*>(out), complex_bins(n_)};
}
