// The still and the DSA CSV of the bilateral, mirrored and asymmetry displays, and the
// artefact marks of every display.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "figure/StillExport.h"
#include "files/CSVTable.h"
#include "plot/BilateralDSAFigure.h"
#include "plot/ClockTimeTicker.h"
#include "recording/SideDSAFrame.h"
#include "recording/WindowEpochs.h"
#include "render/ClockAxes.h"
#include "render/ColourRangeCheck.h"
#include "render/DSADisplay.h"
#include "render/DbRangeChoice.h"
#include "render/DisplayWindow.h"
#include "render/TitleText.h"
#include "spectral/EpochGrid.h"
#include "spectral/FrequencyConventions.h"

// Also true for a single channel once artefact detection is on. create_dsa_image uses the answer
// to hand the still over to create_display_image.
bool DSADisplay::shows_display() const
{
    return displaySettings.mode != DisplayMode::single || displaySettings.detect_artefacts;
}

// Collects the panels, blanks their gaps, settles the colour range, then draws and exports.
// Trouble with the data or the range ends in an early return before anything is exported.
void DSADisplay::create_display_image(double time)
{
    const double start_seconds = time * 60.0;
    const auto& freq = graphicsSettings.frequencyDomainParameters;
    const auto& render = graphicsSettings.renderSettings;
    const DisplaySettings& display = displaySettings;
    // Written as a negated comparison so that a NaN range is refused too; a test for <= 0 would
    // let it through.
    if (display.mode == DisplayMode::asymmetry && !(display.asym_range_db > 0)) {
        external_broadcast("Unable to draw the asymmetry: its range must be above 0 dB.", "error");
        return;
    }

    DisplayWindow window;
    ChannelEpochs epochs;
    int64_t first_epoch = 0;
    try {
        if (!eegData) throw std::runtime_error("No recording is loaded.");
        window = display_window(*this, start_seconds);
        // A gap's zeros are no data here too, as on the single channel's still.
        epochs = channel_epochs(*eegData, 0, processingSettings.T_fast);
        // Counts back from the epoch that ends the window: end epoch 30 with 20 columns gives 10,
        // so column c shows epoch 10 + c. The first panel's width stands for the whole window, so
        // there must be at least one panel.
        first_epoch = dsa_window_end_epoch(epochs, start_seconds) - window.panels.front().matrix.cols;
        for (auto& panel : window.panels) {
            DSAMatrix& m = panel.matrix;
            const std::vector<bool> gaps = gap_epochs(*eegData, epochs, first_epoch, m.cols);
            // A gap blanks its whole column, every frequency row, with NaN. Left as they are, the
            // zeros would be drawn as if they were very low power.
            for (int c = 0; c < m.cols; ++c)
                if (gaps[static_cast<size_t>(c)])
                    for (int r = 0; r < m.rows; ++r) m.at(r, c) = std::numeric_limits<double>::quiet_NaN();
        }
    } catch (const std::exception& e) {
        report_dsa_frame_failure(e);
        return;
    }
    // Has to run before the options are filled: freq refers to graphicsSettings itself, so a range
    // changed here is the one copied below.
    settle_display_range(*this, window.scale_cells);
    // create_dsa_image skips this check for an automatic range, so on that path this is the first
    // time such a range is tested.
    if (!check_colour_range(*this)) return;

    DisplayFigureOptions options;
    options.settings.T_slow = processingSettings.T_slow;
    options.settings.max_plot_frequency = freq.max_plot_frequency;
    options.settings.min_db_power = freq.min_db_power;
    options.settings.max_db_power = freq.max_db_power;
    // The asymmetry replaces the power range with one centred on 0 dB, so equal sides fall in the
    // middle of the colours. A half range of 10 gives -10 to 10.
    if (display.mode == DisplayMode::asymmetry) {
        options.settings.min_db_power = -asymmetry_half_range(*this);
        options.settings.max_db_power = asymmetry_half_range(*this);
        options.settings.asymmetry_colours = true;
    }
    options.font_size = render.font_size;
    options.mirrored = display.mode == DisplayMode::mirrored;
    options.show_artefacts = display.detect_artefacts;
    BilateralDSAFigure figure(window.panels, options);
    // Uses the whole number of samples in an epoch, not T_fast, so that the times fit the columns.
    // With 500 samples at 250 Hz an epoch lasts 2 s, and 20 columns from epoch 10 span 20 s to 60
    // s.
    const double epoch_s = static_cast<double>(epochs.num_samples) / epochs.rate_hz;
    const double window_start_s = static_cast<double>(first_epoch) * epoch_s;
    const double window_end_s =
        static_cast<double>(first_epoch + window.panels.front().matrix.cols) * epoch_s;
    // Every panel's ticks at the time of day; the figure labels only the lowest.
    if (const auto clock = clock_axis_at(*this, window_end_s))
        for (int i = 0; i < figure.panel_count(); ++i) use_clock_axis(*figure.panel(i).time_axis(), *clock);
    if (do_show_title)
        figure.set_title(QString::fromStdString(picture_title(*this, window_start_s, window_end_s)));
    // Outside the try above, so anything thrown while exporting reaches the caller and the success
    // message is not sent.
    export_still(figure, outputFileName, render.figure_size, render.dpi);
    external_broadcast("Image Generated", "success");
}

// Builds the text of all panels in memory first and writes once at the end, so a failure in a
// later panel leaves no half-written table.
void DSADisplay::create_display_csv_file(double start_time_min)
{
    const double start_seconds = start_time_min * 60;
    const auto& ps = processingSettings;
    const auto& fdp = graphicsSettings.frequencyDomainParameters;
    std::string text;
    try {
        if (!eegData) throw std::runtime_error("No recording is loaded.");
        // A copy, so that switching detection off lasts for this export only and displaySettings
        // keeps the user's choice.
        DisplaySettings unmasked = displaySettings;
        unmasked.detect_artefacts = false;  // the table holds every value
        const std::vector<DisplayPanelData> panels =
            display_window(*this, start_seconds, unmasked, ps.T_slow).panels;
        // One grid at the recording's sampleRate serves all panels, so their labels follow the
        // same frequency spacing.
        const EpochGrid grid = EpochGrid::make(eegData->sampleRate, ps.T_fast, fdp.max_plot_frequency);
        for (size_t i = 0; i < panels.size(); ++i) {
            const DSAMatrix& m = panels[i].matrix;
            std::vector<double> labels(static_cast<size_t>(m.rows));
            for (int r = 0; r < m.rows; ++r)
                labels[static_cast<size_t>(r)] =
                    csv_row_frequency(m.rows - 1 - r, eegData->sampleRate, grid.num_samples);
            // The newline goes before each table but the first: two panels get one separator
            // between them and none at the start. The panel title is put in front of the table's
            // own first line.
            if (i > 0) text += '\n';
            text += panels[i].title.toStdString() + ": " + dsa_csv_text(m, labels, ps.T_fast);
        }
    } catch (const std::exception& e) {
        report_dsa_frame_failure(e);
        return;
    }
    if (get_ouput_file_ending() != "csv") {
        external_broadcast("Specified output file is not '.csv'. Error.", "error");
        return;
    }
    write_csv_file(outputFileName, text);
    external_broadcast("CSV Ouput Written", "success");
}
