#pragma once
#include <QString>

#include "figure/PlotStyle.h"

class QCustomPlot;
class QCPTextElement;

// One line of text above a figure's panels, as a figure's title: a new first row of
// the plot's layout (column 0, over the panels), as tall as its text, at the axis
// label size, or smaller where that would not fit the figure's width.
class TitleLine {
public:
    TitleLine(QCustomPlot& plot, const QString& text);
    // Font at the figure's dpi, shrunk until the line fits inside figure_width_px less
    // the figure's padding; call before each layout.
    void set_style(const PlotStyle& style, int figure_width_px);

private:
    QCPTextElement* element_ = nullptr;  // owned by the plot's layout
};
