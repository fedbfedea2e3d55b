#pragma once
#include <string>
#include <vector>

#include "spectral/ArtefactDetector.h"

// Which DSA the outputs show: the selected channel alone, or both hemispheres.
enum class DisplayMode {
    single,     // the selected channel
    bilateral,  // left above right, one time axis, one colour bar
    mirrored,   // the same with the right flipped: 0 Hz meets at the centre line
    asymmetry,  // left dB minus right dB in a diverging colour map
};

// What one side shows: its first or second channel ("L1"/"R1", "L2"/"R2"), or the mean
// of the two channels' bin powers, taken before the dB.
enum class SideSource { first, second, mean };

struct DisplaySettings {
    DisplayMode mode = DisplayMode::single;
    SideSource left = SideSource::mean;
    SideSource right = SideSource::mean;
    double asym_range_db = 10;  // the asymmetry colours span -this .. +this dB
    // The range above was chosen by the user (--asym-range): "Auto dB Range" keeps it
    // instead of choosing one from the differences shown.
    bool asym_range_fixed = false;
    bool detect_artefacts = false;
    bool mask_artefacts = false;  // flagged epochs drawn as no data (needs detect_artefacts)
    ArtefactCriteria artefacts;
};

// "single", "bilateral", "mirrored", "asymmetry"; the mode of such a name (any case),
// throwing std::invalid_argument for another text.
std::string display_mode_name(DisplayMode mode);
DisplayMode display_mode_from_name(const std::string& name);
// The menu's entries in order, by name.
std::vector<std::string> display_mode_names();

// "L1", "L2", "mean" for the left side ("R1", "R2", "mean" for the right): the names
// of --left and --right; side_source_from_name throws std::invalid_argument.
std::string side_source_name(bool left, SideSource source);
SideSource side_source_from_name(bool left, const std::string& name);

// Channel positions of a side: 0, 1 or both for the left, 2, 3 or both for the right.
std::vector<int> side_channels(bool left, SideSource source);
// "Left (L1)", "Right (mean of R1 and R2)".
std::string side_title(bool left, SideSource source);
