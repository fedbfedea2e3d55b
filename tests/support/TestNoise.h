#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Deterministic noise for test signals and images, the same on every machine.

// The linear congruential generator of Numerical Recipes (a = 1664525, c = 1013904223).
class LcgNoise {
public:
    explicit LcgNoise(uint32_t seed) : state_(seed) {}
    // The next state.
    uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    // The next state's top 24 bits as a number in [0, 1).
    double unit() { return static_cast<double>(next() >> 8) / (1u << 24); }

private:
    uint32_t state_;
};

// `n` draws of zero-mean Gaussian noise of `sigma` from mt19937 seeded with `seed`.
inline std::vector<double> gaussian_noise(std::size_t n, double sigma, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<double> x(n);
    for (auto& v : x) v = normal(gen);
    return x;
}
