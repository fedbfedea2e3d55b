/*
 * Paints a figure off screen; an image that could not be created is returned null, with nothing
 * painted.
 */
#include "render/FigureImage.h"

#include <QPainter>

#include <cmath>

#include "render/Figure.h"

QImage render_figure(Figure& figure, const QSize& pixels, double dpi)
{
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) return image;
    // Qt stores resolution per metre: 300 dpi becomes 300 / 0.0254, rounded to 11811.
    const int dots_per_meter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::white);
    QPainter painter(&image);
    figure.paint(painter, pixels, dpi);
    return image;
}
