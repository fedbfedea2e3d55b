#pragma once
#include "plot/DSAAnimationPanel.h"

class QCustomPlot;

// The spectrum of the current epoch: Hz 0 .. max_plot_frequency against dB from
// min_db_power - outside_db_to_plot to max_db_power + outside_db_to_plot, labelled
// "Frequency (Hz)" and "Power (dB)"; as jet-coloured points (coloured by dB within
// the colour limits) or as a line.
class DSAAnimationSpectrumPanel : public DSAAnimationPanel {
public:
    DSAAnimationSpectrumPanel(QCustomPlot& plot, double max_plot_frequency, double min_db_power,
                              double max_db_power, double outside_db_to_plot, bool as_scatter);

    QCPAxisRect* axis_rect() const override { return rect_; }
    void set_style(const PlotStyle& style) override;
    void draw_dynamic(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const override;

private:
    void draw_points(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const;

    QCPAxisRect* rect_;
    double min_db_, max_db_;
    bool as_scatter_;
};
