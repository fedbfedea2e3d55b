#pragma once
#include <QString>

#include "figure/PlotStyle.h"

class QCustomPlot;
class QCPTextElement;

// One line of text above a figure's panels, as a figure's title: a new first row of
// the plot's layout (column 0, over the panels), as tall as its text, at the axis
// label size.
class TitleLine {
public:
    TitleLine(QCustomPlot& plot, const QString& text);
    // Font at the figure's dpi; call before each layout.
    void set_style(const PlotStyle& style);

private:
    QCPTextElement* element_ = nullptr;  // owned by the plot's layout
};
