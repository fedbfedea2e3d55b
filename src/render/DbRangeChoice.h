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

// The same for an output of the renderer's display (display_window's scale_cells):
// settle_db_range for every display but the asymmetry. For the asymmetry the cells
// are left minus right dB and its colours stay symmetric around 0: with auto_db_range
// on and no asym_range_fixed, the half-range becomes the auto_db_high_percentile of
// |L - R| in whole dB (kept in renderer.auto_asymmetry_choice), reported as "Auto dB
// Range: L - R -{h} to +{h} dB (...)" (info); otherwise the fixed +-asym_range_db is
// checked for saturation as settle_db_range checks the dB range. Min dB and Max dB
// stay as they are.
void settle_display_range(DSADisplay& renderer, const std::vector<double>& scale_cells);

// The half-range, dB, that the asymmetry colours span in the output being made: the
// automatic choice when there is one, else asym_range_db.
double asymmetry_half_range(const DSADisplay& renderer);
