#pragma once
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// Discrete prolate spheroidal sequences (Slepian tapers) for epochs of n samples: the
// K sequences of unit energy whose power is most concentrated in the band |f| <= W,
// W = nw / n cycles per sample. Taper k is the eigenvector of the k-th largest
// eigenvalue of the tridiagonal matrix that commutes with the band-limiting operator
//   diagonal     ((n - 1) / 2 - t)^2 cos(2 pi W),   t = 0 .. n - 1
//   off-diagonal t (n - t) / 2,                      t = 1 .. n - 1
// solved with LAPACK's dstevr. Signs: even tapers (symmetric) have a positive sum, odd
// tapers (antisymmetric) a positive first lobe. The set for each (n, nw, K) is made
// once and kept for the life of the process, like the FFT plans; reading it is
// thread-safe.
class DPSSTapers {
public:
    // The set for (n, nw, K), made on first use under a lock. Throws
    // std::invalid_argument for n < 2, nw not in (0, n / 2), K not in 1 .. n, and
    // std::runtime_error when LAPACK does not converge.
    static const DPSSTapers& get(int64_t n, double nw, int K);

    DPSSTapers(const DPSSTapers&) = delete;
    DPSSTapers& operator=(const DPSSTapers&) = delete;

    int64_t size() const { return n_; }
    int count() const { return K_; }
    double nw() const { return nw_; }
    // Taper k (0 = most concentrated): size() values, sum of squares 1.
    std::span<const double> taper(int k) const
    {
        return {values_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n_),
                static_cast<std::size_t>(n_)};
    }
    // lambda_k: the share of taper k's energy inside |f| <= W, computed from the
    // band-limiting (sinc) kernel itself, 1 - lambda_k being its broad-band leakage.
    // O(n^2) per taper, so computed for all tapers on the first call only (the
    // spectra never need it).
    double concentration(int k) const;

private:
    DPSSTapers(int64_t n, double nw, int K);

    int64_t n_;
    double nw_;
    int K_;
    std::vector<double> values_;  // K rows of n
    mutable std::once_flag concentrations_once_;
    mutable std::vector<double> concentrations_;
};
