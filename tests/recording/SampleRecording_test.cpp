// The generated sample recording: the course it promises, in the DSA's own terms, and
// the generator's options.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "recording/EEGArray.h"
#include "support/HeldChannels.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEpoch = 640;  // 2.5 s at 256 Hz, as the DSA uses by default

// Mean over the bins of [f_lo, f_hi] of 20 log10 |X_k|, X the unnormalised DFT of one
// epoch in millivolts: the values the DSA colours between -40 and 5 dB.
double epoch_band_db(std::span<const double> x, size_t start, double f_lo, double f_hi)
{
    const double bin_hz = 256.0 / kEpoch;
    double sum = 0;
    int bins = 0;
    for (int k = static_cast<int>(std::ceil(f_lo / bin_hz)); k * bin_hz <= f_hi; ++k, ++bins) {
        double re = 0, im = 0;
        for (int n = 0; n < kEpoch; ++n) {
            const double a = -2.0 * std::numbers::pi * k * n / kEpoch;
            re += x[start + n] * std::cos(a);
            im += x[start + n] * std::sin(a);
        }
        sum += 20.0 * std::log10(std::hypot(re, im));
    }
    return sum / bins;
}

// The q-quantile over the epochs of minutes [m0, m1) of the band's dB.
double band_db(std::span<const double> x, double m0, double m1, double f_lo, double f_hi, double q = 0.5)
{
    std::vector<double> v;
    for (auto start = static_cast<size_t>(m0 * 60 * 256); start + kEpoch <= m1 * 60 * 256; start += kEpoch)
        v.push_back(epoch_band_db(x, start, f_lo, f_hi));
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * (v.size() - 1))];
}

std::string quoted(const fs::path& p)
{
    std::string q = "\"";
    return q.append(p.string()).append("\"");
}

int run_tool(const std::string& args)
{
    const std::string cmd =
        quoted(testpaths::sample_tool()).append(" ").append(args).append(" >/dev/null 2>&1");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(SampleRecording, FollowsAnAnaesthesiaCourseWithinTheColourRange)
{
    const EEGArray rec(testpaths::sample_file().string());
    const auto& l1 = rec.held_channel(0);
    // Awake (1-4 min): beta above alpha. Maintenance (15-30 min): strong frontal alpha
    // that does not saturate the top of the range, and slow waves.
    const double awake_alpha = band_db(l1, 1, 4, 8.5, 12), awake_beta = band_db(l1, 1, 4, 14, 28);
    const double alpha = band_db(l1, 15, 30, 8.5, 12), beta = band_db(l1, 15, 30, 14, 28);
    const double slow = band_db(l1, 15, 30, 0.4, 1.8);
    EXPECT_GT(awake_beta, awake_alpha + 2);
    EXPECT_GT(awake_beta, beta + 4);
    EXPECT_GT(alpha, awake_alpha + 8);
    EXPECT_GT(alpha, beta + 10);
    EXPECT_GT(alpha, -8);
    EXPECT_LT(alpha, 5);
    EXPECT_GT(slow, alpha - 5);
    EXPECT_LT(slow, 5);
    // Burst suppression (38-42 min): mostly near the bottom of the range, with bursts.
    EXPECT_LT(band_db(l1, 38, 42, 8.5, 12), -28);
    EXPECT_GT(band_db(l1, 38, 42, 0.4, 12, 0.9), -15);
    // Emergence back to awake (56-59 min).
    EXPECT_GT(band_db(l1, 56, 59, 14, 28), band_db(l1, 56, 59, 8.5, 12));
}

TEST(SampleRecording, ChannelsAreCoherentButNotCopies)
{
    const EEGArray rec(testpaths::sample_file().string());
    auto correlation = [&](size_t a, size_t b) {
        double sa = 0, sb = 0, sab = 0;
        for (size_t i = 0; i < rec.held_channel(a).size(); ++i) {
            sa += rec.held_channel(a)[i] * rec.held_channel(a)[i];
            sb += rec.held_channel(b)[i] * rec.held_channel(b)[i];
            sab += rec.held_channel(a)[i] * rec.held_channel(b)[i];
        }
        return sab / std::sqrt(sa * sb);
    };
    for (auto [a, b] : {std::pair<size_t, size_t>{0, 1}, {0, 2}, {2, 3}, {1, 3}}) {
        EXPECT_GT(correlation(a, b), 0.3) << a << "-" << b;
        EXPECT_LT(correlation(a, b), 0.98) << a << "-" << b;
    }
}

TEST(SampleTool, IsDeterministicAndHonoursItsOptions)
{
    TempDir dir;
    ASSERT_EQ(run_tool(std::string("--minutes 2 ") + quoted(dir / "a.edf")), 0);
    ASSERT_EQ(run_tool(std::string("--minutes 2 ") + quoted(dir / "b.edf")), 0);
    EXPECT_EQ(slurp(dir / "a.edf"), slurp(dir / "b.edf"));

    const EEGArray one((dir / "a.edf").string());
    EXPECT_EQ(one.totalNumSamples, 2 * 60 * 256);

    // Longer records hold the same samples.
    ASSERT_EQ(run_tool(std::string("--minutes 2 --record-seconds 4 ") + quoted(dir / "r4.edf")), 0);
    const EEGArray r4((dir / "r4.edf").string());
    EXPECT_DOUBLE_EQ(r4.sampleRate, 256.0);
    EXPECT_TRUE(channels_of(r4) == channels_of(one));

    // The split case: two halves that join into the single file.
    ASSERT_EQ(run_tool(std::string("--minutes 2 --split ") + quoted(dir / "case")), 0);
    const EEGArray first((dir / "case_part1.edf").string());
    EXPECT_EQ(first.totalNumSamples, 60 * 256);
    const EEGArray joined(
        std::vector<std::string>{(dir / "case_part2.edf").string(), (dir / "case_part1.edf").string()});
    EXPECT_TRUE(channels_of(joined) == channels_of(one));

    EXPECT_EQ(run_tool("--help"), 0);
    EXPECT_EQ(run_tool(""), 2);
    EXPECT_EQ(run_tool(std::string("--minutes -3 ") + quoted(dir / "c.edf")), 2);
    EXPECT_EQ(run_tool(std::string("--frobnicate ") + quoted(dir / "c.edf")), 2);
    EXPECT_FALSE(fs::exists(dir / "c.edf"));
}
