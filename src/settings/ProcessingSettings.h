#pragma once
#include "recording/FileJoin.h"
#include "spectral/SpectralEstimate.h"

struct ProcessingSettings {
    double T_slow = 1200;    // s, length of the DSA window
    double T_fast = 2.5;     // s, length of one epoch
    int channel_number = 0;  // signal position; 0..3 are "L1", "L2", "R1", "R2"
    // How each epoch's power is estimated; every output that computes spectra reads it.
    SpectralEstimate spectral_estimate;
    // How the next load joins the files of a case ("Join by Clock": by their start times).
    FileJoin file_join = FileJoin::end_to_end;
};
