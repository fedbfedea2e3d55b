#pragma once
#include "figure/PlotStyle.h"
#include "recording/ClockTime.h"

class QCPAxis;
class QPainter;

// The time of day on an animation panel's bottom axis, whose labels move with every
// frame while the panel's axes are painted once into the cached background: the
// static ticks and labels are made invisible (keeping their room in the layout) and
// the axis is labelled "Time of day"; each frame then paints the ticks and labels of
// its own clock over the background.
void hide_static_time_ticks(QCPAxis& axis);
// Paints the tick marks and labels of clock_ticks(clock, range of `axis`) below the
// axis, as apply_axis_style draws ticks (outward, tick_label_pad below them).
void paint_clock_ticks(QPainter& painter, const QCPAxis& axis, const ClockAxis& clock,
                       const PlotStyle& style);
