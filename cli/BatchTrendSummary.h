#pragma once
#include <array>
#include <filesystem>
#include <optional>

#include "spectral/TrendTable.h"

// What the summary tells of a case's trend table: medians over the epochs that have
// a value (empty fields left out), the BSR as a mean.
struct TrendSummary {
    std::optional<double> sef95_median_hz;
    std::array<std::optional<double>, kTrendBands> fraction_median{};  // delta .. gamma
    std::optional<double> bsr_mean_pct;
};

// Reads a table written by `orvanta-cli trends`. Throws std::runtime_error when it
// cannot be read or lacks a column.
TrendSummary summarise_trend_table(const std::filesystem::path& table);
