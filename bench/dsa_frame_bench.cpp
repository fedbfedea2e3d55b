// get_dsa_frame with the default settings (T_fast 2.5 s, T_slow 1200 s, 40 Hz):
// 480 epochs of 640 points per call at 256 Hz.
//   synthetic: 60 min at 256 Hz of deterministic noise, one channel
//   sample:    the generated 60-min sample recording (skipped when it is missing)
// Windows: ending at 30 min (every column a recording epoch) and at 0 (all lead-in).
// Wall-clock time: the columns are computed on up to four threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "recording/EEGArray.h"

namespace {

const EEGArray& synthetic()
{
    static const EEGArray eeg = [] {
        EEGArray e;
        e.sampleRate = 256;
        const int64_t n = 256LL * 3600;
        std::vector<double> x(static_cast<size_t>(n));
        uint64_t seed = 42;
        for (auto& v : x) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            v = 0.02 * (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5);
        }
        e.set_channels({std::move(x)});
        e.totalNumSamples = n;
        return e;
    }();
    return eeg;
}

const EEGArray* sample()
{
    static const std::unique_ptr<EEGArray> eeg = []() -> std::unique_ptr<EEGArray> {
        const std::filesystem::path file = std::filesystem::path(ORVANTA_SAMPLE_DIR) / "orvanta_sample.edf";
        if (!std::filesystem::exists(file)) return nullptr;
        try {
            return std::make_unique<EEGArray>(EEGArray::FileList(file.string()));
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    return eeg.get();
}

void run(benchmark::State& state, const EEGArray* eeg, double start_s)
{
    if (!eeg) {
        state.SkipWithError("sample recording missing or unreadable");
        return;
    }
    for (auto _ : state) {
        DSAMatrix m = eeg->get_dsa_frame(2.5, 1200, 40, start_s, 0);
        benchmark::DoNotOptimize(m.values.data());
    }
}

void BM_DSAFrame_Synthetic_30min(benchmark::State& s) { run(s, &synthetic(), 1800); }
void BM_DSAFrame_Synthetic_LeadIn(benchmark::State& s) { run(s, &synthetic(), 0); }
void BM_DSAFrame_Sample_30min(benchmark::State& s) { run(s, sample(), 1800); }

}  // namespace

BENCHMARK(BM_DSAFrame_Synthetic_30min)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DSAFrame_Synthetic_LeadIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DSAFrame_Sample_30min)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The very first call also plans the 640-point FFT: time it once, before any
    // benchmark has warmed the plan cache.
    const EEGArray& eeg = synthetic();
    const auto t0 = std::chrono::steady_clock::now();
    const DSAMatrix first = eeg.get_dsa_frame(2.5, 1200, 40, 1800, 0);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("first call (plans the FFT): %.3f ms, %d x %d matrix\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(), first.rows, first.cols);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
