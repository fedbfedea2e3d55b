#pragma once
#include <vector>

#include "plot/BilateralDSAFigure.h"
#include "settings/DisplaySettings.h"

class DSADisplay;

// What a display shows of one window of epochs.
struct DisplayWindow {
    // The selected channel (no title), the left and right sides titled by side_title, or
    // their difference titled "Left (...) - Right (...)"; with detect_artefacts each
    // panel's column flags (OR of its channels), and with mask_artefacts those columns
    // NaN.
    std::vector<DisplayPanelData> panels;
    // What its colour scale is chosen from (settle_display_range): the dB of every
    // panel's cells that hold data, or for the asymmetry left minus right dB where both
    // sides do; never a silent cell, nor one of a lead-in, gap or masked epoch.
    std::vector<double> scale_cells;
};

// The window of int(T_slow / T_fast) epochs that get_dsa_frame draws for start_seconds,
// as `display` shows it. Throws as get_dsa_frame and detect_artefacts.
DisplayWindow display_window(const DSADisplay& renderer, double start_seconds, const DisplaySettings& display,
                             double T_slow);
// The slow window, with the renderer's own display settings.
DisplayWindow display_window(const DSADisplay& renderer, double start_seconds);
