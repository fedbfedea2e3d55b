#pragma once
#include <string>

class DSADisplay;

// The line of context above a picture ("Show Title"): the channel's menu name and
// position with its label (for the bilateral, mirrored and asymmetry displays each
// side's: "Left: mean of L1 (signal 0, Fp1) and L2 (signal 1, F3)  |  Right: R1
// (signal 2, Fp2)"), the first file's name and the number of files, the window from
// window_start_s to window_end_s (seconds from the first sample: minutes, or the time
// of day with the date when the recording's start clock is known) and the spectral
// estimate, joined by "  |  ". For example "L1 (signal 0, Fp1-Ref)  |  case_a.edf
// (first of 2 files)  |  10:00:00 to 10:20:00, 2026-12-19  |  periodogram".
std::string picture_title(const DSADisplay& renderer, double window_start_s, double window_end_s);
