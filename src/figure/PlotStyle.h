#pragma once
#include <QFont>
#include <QPen>

// Sizes of one figure's text and lines, given in points as on paper and turned into
// pixels at the figure's dpi: a P-point font is P x dpi / 72 pixels, whatever the
// screen or the paint device reports as its resolution. The defaults are the
// publication look the figures follow (matplotlib's: 10 pt tick labels, 0.8 pt
// frame and ticks, 3.5 pt outward ticks).
struct PlotStyle {
    static constexpr double kDefaultTickPt = 10;

    double dpi = 100;
    double label_pt = 18;             // axis labels and the colour bar label
    double tick_pt = kDefaultTickPt;  // tick labels

    double px(double pt) const { return pt * dpi / 72.0; }
    // Whole pixels, at least `minimum`.
    int ipx(double pt, int minimum = 0) const;

    QFont font(double pt) const;  // DejaVu Sans at pt, pixel-sized
    QFont label_font() const { return font(label_pt); }
    QFont tick_font() const { return font(tick_pt); }

    int line_width() const { return ipx(0.8, 1); }  // frame and tick lines
    int tick_length() const { return ipx(3.5, 1); }
    int tick_label_pad() const { return ipx(3.5); }  // tick to tick label
    int label_pad() const { return ipx(4.0); }       // tick labels to axis label
    // Blank border of a tight layout: 1.08 x the 10 pt base font.
    int figure_pad() const { return ipx(1.08 * kDefaultTickPt); }
    QPen line_pen() const;
};

// Font family of every figure, so that every machine draws the same text.
inline constexpr const char* kPlotFontFamily = "DejaVu Sans";
