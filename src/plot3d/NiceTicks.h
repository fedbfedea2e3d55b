#pragma once
#include <string>
#include <vector>

// Tick positions at nice values (1, 2, 2.5, 5 x 10^k apart) inside lo .. hi: the
// widest such step that still gives at least min_ticks of them, as scientific
// plotting libraries choose their default ticks. Empty when hi <= lo.
std::vector<double> nice_ticks(double lo, double hi, int min_ticks = 4);

// Text of a tick value: as few decimals as the step needs ("0", "2.5", "10"), and a
// true minus sign (UTF-8 U+2212) for negatives.
std::string tick_text(double value, double step);
