/*
 * Makes the raster form of a figure: render_figure takes the image the figure holds ready, or else
 * paints onto a white page from blank_figure_image. When the page cannot be made, the null image
 * is returned unpainted.
 */
#include "figure/FigureImage.h"

#include <QPainter>

#include <cmath>

#include "figure/Figure.h"

QImage blank_figure_image(const QSize& pixels, double dpi)
{
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull()) return image;
    // Qt keeps the resolution per metre: 120 dpi / 0.0254 = 4724.4, stored as 4724.
    const int dots_per_meter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::white);
    return image;
}

QImage render_figure(Figure& figure, const QSize& pixels, double dpi)
{
    if (QImage ready = figure.ready_image(pixels, dpi); !ready.isNull()) return ready;
    QImage image = blank_figure_image(pixels, dpi);
    if (image.isNull()) return image;
    QPainter painter(&image);
    figure.paint(painter, pixels, dpi);
    return image;
}

QSize figure_pixels(const FigureSize& figure_size, double dpi)
{
    return QSize(static_cast<int>(std::lround(figure_size.width * dpi)),
                 static_cast<int>(std::lround(figure_size.height * dpi)));
}
