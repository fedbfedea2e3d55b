/*
 * Chooses or checks the colour range of one output and reports the result through
 * external_broadcast. settle_display_range is the general entry: it hands every display but the
 * asymmetry to settle_db_range and treats left minus right values itself. Both follow one path:
 * clear the earlier automatic choices, compute a percentile range from the cells, then adopt it or
 * use it only as advice in a saturation warning. asymmetry_half_range reads what that path left in
 * the renderer, so it gives the current output's value only after the range has been settled.
 */
#include "render/DbRangeChoice.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "render/DSADisplay.h"
#include "spectral/DbCells.h"

namespace {

// The result goes into message text only; -0.04 is formatted as "-0.0" and comes back as "0.0".
std::string one_decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    // A value that rounds to zero is no negative number.
    return std::string(text) == "-0.0" ? "0.0" : text;
}

// "2nd", "98th", "2.5th".
std::string ordinal(double percent)
{
    // A fractional percentile takes "th" whatever its last digit is; the suffix rules below are
    // for whole numbers.
    if (percent != std::floor(percent)) return one_decimal(percent) + "th";
    const long whole = std::lround(percent);
    const long tens = whole % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 12 gives "12th" and 111 gives "111th", while 22
    // goes on to the last-digit tests and gives "22nd".
    if (tens < 11 || tens > 13) {
        if (whole % 10 == 1) suffix = "st";
        if (whole % 10 == 2) suffix = "nd";
        if (whole % 10 == 3) suffix = "rd";
    }
    return std::to_string(whole) + suffix;
}

// Rounds to whole percent, so a share of 0.834 reads "83 %".
std::string percent_text(double fraction) { return std::to_string(std::lround(100 * fraction)) + " %"; }

// to_string already writes the minus sign, so only positive values need a sign added; zero stays
// "0".
std::string signed_whole(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

std::string asymmetry_origin(const SymmetricDbRange& range)
{
    return ordinal(range.percentile) + " percentile of |L - R| " + one_decimal(range.percentile_db) +
           " dB of " + std::to_string(range.cells) + " cells";
}

std::string range_origin(const PercentileDbRange& range)
{
    return ordinal(range.low_percentile) + " percentile " + one_decimal(range.low_db) + " dB, " +
           ordinal(range.high_percentile) + " percentile " + one_decimal(range.high_db) + " dB of " +
           std::to_string(range.cells) + " cells";
}

}  // namespace

void settle_db_range(DSADisplay& renderer, const std::vector<double>& cells)
{
    FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    // Both choices are cleared before any return. One left from an earlier output would otherwise
    // be recorded for this one, or be returned by asymmetry_half_range.
    renderer.auto_db_choice.reset();
    renderer.auto_asymmetry_choice.reset();
    // Computed even when the automatic range is off, because the saturation warning quotes it. It
    // is empty when there is no cell to take percentiles from.
    const auto range = percentile_db_range(cells, freq.auto_db_low_percentile, freq.auto_db_high_percentile);
    if (freq.auto_db_range) {
        if (!range) {
            renderer.external_broadcast("Auto dB Range: the picture holds no cell with data; Min dB " +
                                            std::to_string(freq.min_db_power) + " and Max dB " +
                                            std::to_string(freq.max_db_power) + " are kept.",
                                        "warn");
            return;
        }
        // The automatic limits overwrite the stored ones, so code that reads min_db_power and
        // max_db_power afterwards gets the chosen range without asking whether it was automatic.
        freq.min_db_power = range->min_db;
        freq.max_db_power = range->max_db;
        renderer.auto_db_choice = range;
        // Only the median is used from this coverage; the shares at the two ends matter for a
        // fixed range alone.
        const DbRangeCoverage coverage = db_range_coverage(cells, range->min_db, range->max_db);
        renderer.external_broadcast("Auto dB Range: Min dB " + std::to_string(range->min_db) + ", Max dB " +
                                        std::to_string(range->max_db) + " (" + range_origin(*range) +
                                        "; median " + one_decimal(coverage.median_db) + " dB).",
                                    "info");
        return;
    }
    // Without a data cell there is nothing to saturate and no range to suggest, so a fixed range
    // passes without a message.
    if (!range) return;
    const DbRangeCoverage coverage = db_range_coverage(cells, freq.min_db_power, freq.max_db_power);
    // The comparison is strict. With 1000 cells, 850 at or below Min dB give 0.85 and a warning,
    // while exactly 800 give none.
    const bool low = coverage.at_min_fraction > kSaturatedFraction;
    const bool high = coverage.at_max_fraction > kSaturatedFraction;
    if (!low && !high) return;
    // One end is named per message; the low end takes precedence should both flags be set.
    const std::string end = low ? "at or below Min dB (" + std::to_string(freq.min_db_power) + ")"
                                : "at or above Max dB (" + std::to_string(freq.max_db_power) + ")";
    renderer.external_broadcast(
        "The colour range saturates the picture: " +
            percent_text(low ? coverage.at_min_fraction : coverage.at_max_fraction) + " of its cells are " +
            end + " (median " + one_decimal(coverage.median_db) + " dB). Auto dB Range would choose Min dB " +
            std::to_string(range->min_db) + ", Max dB " + std::to_string(range->max_db) + " (" +
            range_origin(*range) + ").",
        "warn");
}

void settle_display_range(DSADisplay& renderer, const std::vector<double>& scale_cells)
{
    const DisplaySettings& display = renderer.displaySettings;
    if (display.mode != DisplayMode::asymmetry) return settle_db_range(renderer, scale_cells);
    const FrequencyDomainParameters& freq = renderer.graphicsSettings.frequencyDomainParameters;
    renderer.auto_db_choice.reset();
    renderer.auto_asymmetry_choice.reset();
    // One percentile is enough here, since the range is taken from |L - R| and mirrored around 0;
    // the low percentile plays no part.
    const auto range = symmetric_db_range(scale_cells, freq.auto_db_high_percentile);
    // A half-range marked as fixed wins over the automatic setting and goes on to the saturation
    // check below.
    if (freq.auto_db_range && !display.asym_range_fixed) {
        if (!range) {
            renderer.external_broadcast("Auto dB Range: the picture holds no cell with data; L - R -" +
                                            one_decimal(display.asym_range_db) + " to +" +
                                            one_decimal(display.asym_range_db) + " dB is kept.",
                                        "warn");
            return;
        }
        // Unlike the dB limits, asym_range_db is left untouched; the automatic half-range lives
        // only in this choice, where asymmetry_half_range finds it.
        renderer.auto_asymmetry_choice = range;
        const int h = range->half_range_db;
        // The scale runs from -h to +h, so a half-range of 6 is reported as "-6 to +6 dB".
        const DbRangeCoverage coverage = db_range_coverage(scale_cells, -h, h);
        renderer.external_broadcast("Auto dB Range: L - R " + signed_whole(-h) + " to " + signed_whole(h) +
                                        " dB (" + asymmetry_origin(*range) + "; median L - R " +
                                        one_decimal(coverage.median_db) + " dB).",
                                    "info");
        return;
    }
    if (!range) return;
    // The fixed half-range may have a fraction, so it stays a double and is printed with one
    // decimal, unlike the whole automatic one.
    const double h = display.asym_range_db;
    const DbRangeCoverage coverage = db_range_coverage(scale_cells, -h, h);
    const bool low = coverage.at_min_fraction > kSaturatedFraction;
    const bool high = coverage.at_max_fraction > kSaturatedFraction;
    if (!low && !high) return;
    const std::string end =
        low ? "at or below -" + one_decimal(h) + " dB" : "at or above +" + one_decimal(h) + " dB";
    renderer.external_broadcast(
        "The colour range saturates the picture: " +
            percent_text(low ? coverage.at_min_fraction : coverage.at_max_fraction) + " of its cells are " +
            end + " L - R (median " + one_decimal(coverage.median_db) +
            " dB). Auto dB Range would choose L - R " + signed_whole(-range->half_range_db) + " to " +
            signed_whole(range->half_range_db) + " dB (" + asymmetry_origin(*range) + ").",
        "warn");
}

double asymmetry_half_range(const DSADisplay& renderer)
{
    // The automatic choice has to be asked first, because asym_range_db still holds the fixed
    // value while an automatic one is in use.
    if (renderer.auto_asymmetry_choice) return renderer.auto_asymmetry_choice->half_range_db;
    return renderer.displaySettings.asym_range_db;
}
