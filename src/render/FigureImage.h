#pragma once
#include <QImage>
#include <QSize>

class Figure;

// The figure painted onto a fresh white RGB32 image of `pixels`, tagged with `dpi` so
// that anything reading the image's resolution sees the figure's own.
QImage render_figure(Figure& figure, const QSize& pixels, double dpi);
