// The research outputs.
//   DSAFrame_*: get_dsa_frame with the default settings (T_fast 2.5 s, T_slow 1200 s,
//     40 Hz; 480 epochs of 640 points), window ending at 30 min of 60 min of synthetic
//     noise at 256 Hz, periodogram against the multitaper (NW 2, K 3). Wall time: the
//     columns are computed on up to four threads.
//   Trends_*: the trend table of 24 hours at 256 Hz, one channel (34,560 epochs),
//     computed alone and computed with its CSV text; one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "files/TrendCSV.h"
#include "recording/EEGArray.h"
#include "spectral/TrendTable.h"

namespace {

std::vector<double> noise(int64_t n, double amplitude_mV)
{
    std::vector<double> x(static_cast<size_t>(n));
    uint64_t seed = 42;
    for (auto& v : x) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        v = amplitude_mV * (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5);
    }
    return x;
}

const EEGArray& hour()
{
    static const EEGArray eeg = [] {
        EEGArray e;
        e.sampleRate = 256;
        e.set_channels({noise(256LL * 3600, 0.02)});
        e.totalNumSamples = static_cast<int64_t>(e.held_channel(0).size());
        return e;
    }();
    return eeg;
}

// A day of 40 uV noise with a flat stretch every hour, so the BSR has stretches to find.
const std::vector<double>& day()
{
    static const std::vector<double> x = [] {
        std::vector<double> v = noise(256LL * 86400, 0.04);
        for (int64_t h = 0; h < 24; ++h)
            for (int64_t i = 0; i < 256 * 300; ++i) v[static_cast<size_t>(h * 256 * 3600 + i)] *= 0.05;
        return v;
    }();
    return x;
}

void BM_DSAFrame_Periodogram(benchmark::State& state)
{
    for (auto _ : state) {
        DSAMatrix m = hour().get_dsa_frame(2.5, 1200, 40, 1800, 0);
        benchmark::DoNotOptimize(m.values.data());
    }
}

void BM_DSAFrame_Multitaper(benchmark::State& state)
{
    const SpectralEstimate multitaper{SpectralEstimator::multitaper, 2.0, 3};
    for (auto _ : state) {
        DSAMatrix m = hour().get_dsa_frame(2.5, 1200, 40, 1800, 0, multitaper);
        benchmark::DoNotOptimize(m.values.data());
    }
}

void trends(benchmark::State& state, SpectralEstimator estimator, bool with_text)
{
    TrendOptions options;
    options.estimate.estimator = estimator;
    for (auto _ : state) {
        const TrendTable t = compute_trend_table(day(), 256, options);
        if (with_text) {
            const std::string text = trend_csv_text(t);
            benchmark::DoNotOptimize(text.data());
        }
        benchmark::DoNotOptimize(t.rows.data());
    }
}

void BM_Trends24h_Periodogram(benchmark::State& s) { trends(s, SpectralEstimator::periodogram, false); }
void BM_Trends24h_Periodogram_WithCSVText(benchmark::State& s)
{
    trends(s, SpectralEstimator::periodogram, true);
}
void BM_Trends24h_Multitaper_WithCSVText(benchmark::State& s)
{
    trends(s, SpectralEstimator::multitaper, true);
}

}  // namespace

BENCHMARK(BM_DSAFrame_Periodogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DSAFrame_Multitaper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trends24h_Periodogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trends24h_Periodogram_WithCSVText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Trends24h_Multitaper_WithCSVText)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
