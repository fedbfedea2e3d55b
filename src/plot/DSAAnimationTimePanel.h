#pragma once
#include "plot/DSAAnimationPanel.h"

class QCustomPlot;

// The time trace of the current epoch: seconds 0 .. T_fast against microvolts
// -time_amplitude .. time_amplitude, labelled "Time (s)" and "Energy (μV)".
class DSAAnimationTimePanel : public DSAAnimationPanel {
public:
    DSAAnimationTimePanel(QCustomPlot& plot, double T_fast, double time_amplitude);

    QCPAxisRect* axis_rect() const override { return rect_; }
    void set_style(const PlotStyle& style) override;
    void draw_dynamic(QPainter& painter, const PlotStyle& style, const DSAAnimationData& data) const override;

    // The vertical label, with the Greek small letter mu.
    static QString energy_label();

private:
    QCPAxisRect* rect_;
};
