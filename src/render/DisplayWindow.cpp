/*
 * Builds the panels of one window of epochs together with the dB cells its colour scale is chosen
 * from. The matrices, the artefact flags and the data columns all cover the same epochs, so a
 * column index means the same epoch in each of them. Masking comes before the scale cells are
 * collected, which keeps masked epochs from influencing the colours. The asymmetry builds both
 * sides first and then replaces them with their difference.
 */
#include "render/DisplayWindow.h"

#include <limits>

#include "recording/SideDSAFrame.h"
#include "recording/WindowEpochs.h"
#include "render/DSADisplay.h"
#include "spectral/BilateralMatrix.h"
#include "spectral/DbCells.h"

namespace {
// NaN marks a cell as having no value. The loop ends at the shorter of matrix and flags, so an
// empty flag list leaves the matrix unchanged.
void mask_columns(DSAMatrix& matrix, const std::vector<uint8_t>& flags)
{
    for (int c = 0; c < matrix.cols && static_cast<size_t>(c) < flags.size(); ++c)
        if (flags[static_cast<size_t>(c)])
            for (int r = 0; r < matrix.rows; ++r) matrix.at(r, c) = std::numeric_limits<double>::quiet_NaN();
}

// The first list is taken by value and serves as the result: {0,1,0} with {0,0,1} gives {0,1,1}.
// The result keeps the first list's length.
std::vector<uint8_t> either(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] |= b[i];
    return a;
}
}  // namespace

DisplayWindow display_window(const DSADisplay& renderer, double start_seconds)
{
    return display_window(renderer, start_seconds, renderer.displaySettings,
                          renderer.processingSettings.T_slow);
}

DisplayWindow display_window(const DSADisplay& renderer, double start_seconds, const DisplaySettings& display,
                             double T_slow)
{
    // The recording is dereferenced without a test, so one must be loaded before this is called.
    const EEGArray& eeg = *renderer.eegData;
    const auto& ps = renderer.processingSettings;
    const double fmax = renderer.graphicsSettings.frequencyDomainParameters.max_plot_frequency;
    const int64_t first = window_first_epoch(eeg, ps.T_fast, T_slow, start_seconds);
    // The cast drops a partial epoch: T_slow 61 with T_fast 2 gives 30 columns.
    const int64_t count = static_cast<int64_t>(T_slow / ps.T_fast);
    const auto flags_of = [&](const std::vector<int>& channels) {
        return side_artefacts(eeg, channels, ps.T_fast, first, count, ps.spectral_estimate,
                              display.artefacts);
    };
    // Masking depends on detection, since without it the panels carry no flags to mask by.
    const bool mask = display.detect_artefacts && display.mask_artefacts;
    // Taken once from the epochs of channel 0 and applied to every panel's columns.
    const std::vector<bool> data_columns = data_epochs(eeg, channel_epochs(eeg, 0, ps.T_fast), first, count);

    DisplayWindow window;
    std::vector<DisplayPanelData>& panels = window.panels;
    if (display.mode == DisplayMode::single) {
        DisplayPanelData panel;
        panel.matrix = eeg.get_dsa_frame(ps.T_fast, T_slow, fmax, start_seconds, ps.channel_number,
                                         ps.spectral_estimate);
        if (display.detect_artefacts) panel.artefacts = flags_of({ps.channel_number});
        panels.push_back(std::move(panel));
    } else {
        // Left must come first: the asymmetry below relies on panels[0] being left and panels[1]
        // right.
        for (bool left : {true, false}) {
            const SideSource source = left ? display.left : display.right;
            DisplayPanelData panel;
            panel.matrix = side_dsa_frame(eeg, left, source, ps.T_fast, T_slow, fmax, start_seconds,
                                          ps.spectral_estimate);
            panel.title = QString::fromStdString(side_title(left, source));
            if (display.detect_artefacts) panel.artefacts = flags_of(side_channels(left, source));
            panels.push_back(std::move(panel));
        }
        if (display.mode == DisplayMode::asymmetry) {
            DisplayPanelData diff;
            diff.matrix = asymmetry_matrix(panels[0].matrix, panels[1].matrix);
            diff.title = panels[0].title + " - " + panels[1].title;
            // An epoch flagged on one side alone makes the difference unreliable too, so the flags
            // of both are joined.
            diff.artefacts = either(panels[0].artefacts, panels[1].artefacts);
            // Both sides are masked with the joined flags, not each with its own, so that an epoch
            // flagged on either side is left out of the scale cells. The difference itself is
            // masked further down.
            if (mask)
                for (auto& side : panels) mask_columns(side.matrix, diff.artefacts);
            // Has to run before the next statement, which discards the two side matrices.
            collect_difference_cells(panels[0].matrix, panels[1].matrix, data_columns, window.scale_cells);
            panels = {std::move(diff)};
        }
    }
    if (mask)
        for (auto& panel : panels) mask_columns(panel.matrix, panel.artefacts);
    // The asymmetry has already filled scale_cells from its two sides; collecting here as well
    // would add its cells a second time.
    if (display.mode != DisplayMode::asymmetry)
        for (const auto& panel : panels) collect_data_cells(panel.matrix, data_columns, window.scale_cells);
    return window;
}
