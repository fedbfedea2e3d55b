#pragma once
#include <QSize>

class QCustomPlot;
class QPainter;

// Lays `plot` out for a figure of `pixels` (margins, tick positions, axis rects) so
// that positions can be read before or without painting: axis->coordToPixel then
// gives figure pixels.
void layout_plot(QCustomPlot& plot, const QSize& pixels);

// Paints `plot` over `pixels` onto any painter whose coordinates are figure pixels:
// an image, an SVG generator, a PDF writer. QCustomPlot draws only through its own
// painter type, so a raster target gets the plot through an image of the same size;
// on a vector target (a writer used for one document) that painter is attached to
// `painter` and draws straight onto its device: text stays text, lines stay lines and
// images reach the writer as they are.
void paint_plot(QCustomPlot& plot, QPainter& painter, const QSize& pixels);
