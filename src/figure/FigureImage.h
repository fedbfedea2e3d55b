#pragma once
#include <QImage>
#include <QSize>

#include "settings/GraphicsSettings.h"

class Figure;

// Pixel size of a figure: figure_size inches x dpi, rounded (16 x 9 in at 120 dpi is
// 1920 x 1080). Every raster output and every frame takes its size from here.
QSize figure_pixels(const FigureSize& figure_size, double dpi);

// A fresh white RGB32 image of `pixels`, tagged with `dpi` so that anything reading the
// image's resolution sees the figure's own.
QImage blank_figure_image(const QSize& pixels, double dpi);

// The figure painted onto blank_figure_image(pixels, dpi), or the image it holds ready.
QImage render_figure(Figure& figure, const QSize& pixels, double dpi);
