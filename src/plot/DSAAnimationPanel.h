#pragma once
#include <QRect>

#include "figure/PlotStyle.h"

class QCPAxisRect;
class QPainter;
struct DSAAnimationData;

// One panel of the animated DSA display. Its static parts (axes, ticks, labels, the
// colour bar) are QCustomPlot elements, painted once per frame size into the figure's
// cached background; what changes from frame to frame is drawn over that background
// by draw_dynamic, clipped to the panel, followed by the panel's frame, so that lines
// and images lie under the frame as a figure's spines lie over its artists.
class DSAAnimationPanel {
public:
    virtual ~DSAAnimationPanel() = default;
    virtual QCPAxisRect* axis_rect() const = 0;
    // Fonts and line sizes at the figure's dpi; called before each layout.
    virtual void set_style(const PlotStyle& style) = 0;
    // Draws the changing items from `data` in figure pixels (the plot laid out). Reads
    // the laid-out plot only, so frames may be drawn on several threads at once.
    virtual void draw_dynamic(QPainter& painter, const PlotStyle& style,
                              const DSAAnimationData& data) const = 0;
};

// The frame of an axis rect, `style.line_width()` pixels wide and centred on the
// lines where QCustomPlot draws the rect's axes (the still's frame).
void draw_panel_frame(QPainter& painter, const QRect& rect, const PlotStyle& style);

// Hides the four axis lines of `rect` (the frame is drawn by draw_panel_frame over
// the changing items instead), keeping ticks and labels.
void hide_axis_lines(QCPAxisRect& rect);

// Sets the rect's top margin to half a tick label, so the top tick label centred on
// the top edge fits, as DSAPanel does.
void leave_room_for_top_tick(QCPAxisRect& rect, const PlotStyle& style);
