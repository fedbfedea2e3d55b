#pragma once
#include <complex>
#include <cstdint>
#include <span>

struct fftw_plan_s;

// The one door to FFTW. A real-input forward plan is made once per size and kept for
// the life of the process. Planning is serialised (FFTW's planner is not thread-safe);
// executing is thread-safe, each thread transforming in its own aligned scratch.
class FFTWPlan {
public:
    // The plan for n real samples, made on first use. Throws std::invalid_argument
    // for n < 1 or n above what FFTW takes (an int).
    static const FFTWPlan& real_forward(int64_t n);

    FFTWPlan(const FFTWPlan&) = delete;
    FFTWPlan& operator=(const FFTWPlan&) = delete;
    ~FFTWPlan();

    int64_t size() const { return n_; }

    // Unnormalised forward DFT X_k = sum_j y_j e^(-2 pi i jk/n) of size() samples, no
    // window: bins 0 .. size()/2. The other bins are their conjugates (X_-k = conj X_k).
    // The view is this thread's scratch: valid until the thread's next transform.
    // Throws std::invalid_argument when samples.size() != size().
    std::span<const std::complex<double>> transform(std::span<const double> samples) const;
    // The same transform of samples[j] x taper[j] (the product formed in the scratch, so
    // a tapered copy of the epoch is never made). Throws as transform when either
    // length differs from size().
    std::span<const std::complex<double>> transform_tapered(std::span<const double> samples,
                                                            std::span<const double> taper) const;

private:
    explicit FFTWPlan(int64_t n);

    int64_t n_;
    fftw_plan_s* plan_;
};
