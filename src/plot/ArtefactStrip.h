#pragma once
#include <QColor>
#include <cstdint>
#include <vector>

class QCustomPlot;
class QCPAxisRect;
class QCPBars;
struct PlotStyle;

// The colour of each artefact kind's marks (ArtefactKind order: flat, clipping,
// amplitude, muscle).
QColor artefact_colour(int kind_index);

// A thin strip under a DSA panel: one lane per artefact kind, a coloured mark over
// each flagged epoch's column. Its time axis spans left_minutes .. 0 as the panel's.
class ArtefactStrip {
public:
    // The strip's axis rect is made here, owned by `plot`; the caller places it.
    ArtefactStrip(QCustomPlot& plot, double left_minutes);

    // flags: one entry per column of the panel (ArtefactKind bits), oldest first.
    void set_flags(const std::vector<uint8_t>& flags);
    void set_style(const PlotStyle& style);

    QCPAxisRect* axis_rect() const { return rect_; }
    // The bars of each kind, named for a legend.
    const std::vector<QCPBars*>& bars() const { return bars_; }

private:
    QCPAxisRect* rect_ = nullptr;
    std::vector<QCPBars*> bars_;
    double left_minutes_;
};
