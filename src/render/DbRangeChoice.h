#pragma once
#include <vector>

class DSADisplay;

// Share of a picture's cells at one end of a fixed colour range beyond which the
// picture is reported as saturated.
inline constexpr double kSaturatedFraction = 0.8;

// Settles the colour range of one output from the data cells it will show
// (collect_data_cells), before anything is drawn. With auto_db_range on: sets
// min_db_power and max_db_power to the percentile range of the cells and reports
// "Auto dB Range: Min dB {min}, Max dB {max} (...)" (info), or, without a data cell,
// warns and keeps the fixed range. With it off: warns when more than
// kSaturatedFraction of the cells lie at one end of the fixed range, naming the range
// that auto would choose. The auto choice is kept in renderer.auto_db_choice (none
// otherwise) for the parameter record.
void settle_db_range(DSADisplay& renderer, const std::vector<double>& cells);
