#pragma once
#include "figure/PlotStyle.h"

class QCPAxis;
class QCPAxisRect;

// The figure look for one axis: black line, outward ticks without sub-ticks, no grid,
// labels in the style's fonts, numbers with a true minus sign. `show_ticks` false
// draws the line only (the top and right sides of a frame).
void apply_axis_style(QCPAxis& axis, const PlotStyle& style, bool show_ticks);

// Frames an axis rect on all four sides, with ticks and tick labels on the bottom
// and left only.
void apply_axes_style(QCPAxisRect& rect, const PlotStyle& style);
