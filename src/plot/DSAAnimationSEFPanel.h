#pragma once
#include <optional>
#include <vector>

#include "recording/ClockTime.h"

#include "plot/DSAAnimationPanel.h"

class QCustomPlot;

// The history of the spectral edge frequency: seconds -T_slow .. 0 against Hz
// 0 .. max_plot_frequency, labelled "Time (s)" and "SEF (Hz)".
class DSAAnimationSEFPanel : public DSAAnimationPanel {
public:
    // `seconds`: the points' positions, kept by the figure for the panel's life.
    // `clock`: the time of day on the time axis, in seconds before each frame's end.
    DSAAnimationSEFPanel(QCustomPlot& plot, double T_slow, double max_plot_frequency,
                         const std::vector<double>& seconds, std::optional<ClockAxis> clock = std::nullopt);

    QCPAxisRect* axis_rect() const override { return rect_; }
    void set_style(const PlotStyle& style) override;
    void draw_dynamic(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const override;

private:
    QCPAxisRect* rect_;
    const std::vector<double>& seconds_;
    std::optional<ClockAxis> clock_;
};
