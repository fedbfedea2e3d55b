#pragma once
#include <vector>

#include "plot/BilateralDSAFigure.h"
#include "settings/DisplaySettings.h"

class DSADisplay;

// The DSA panels of the slow window ending at start_seconds as `display` shows them:
// the selected channel (no title), the left and right sides titled by side_title, or
// their difference titled "Left (...) - Right (...)"; with detect_artefacts each
// panel's column flags (OR of its channels), and with mask_artefacts those columns
// NaN. Throws as get_dsa_frame and detect_artefacts.
std::vector<DisplayPanelData> display_window(const DSADisplay& renderer, double start_seconds,
                                             const DisplaySettings& display);
// With the renderer's own display settings.
std::vector<DisplayPanelData> display_window(const DSADisplay& renderer, double start_seconds);
