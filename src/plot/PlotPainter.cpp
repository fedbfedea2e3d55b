#include "plot/PlotPainter.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>

void layout_plot(QCustomPlot& plot, const QSize& pixels)
{
    plot.setViewport(QRect(QPoint(0, 0), pixels));
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
    // As QCustomPlot's own layout pass does, so that whatever follows the layout (the
    // DSA panel fits its colour bar and image) also runs here.
    Q_EMIT plot.afterLayout();
}

void paint_plot(QCustomPlot& plot, QPainter& painter, const QSize& pixels)
{
    plot.setViewport(QRect(QPoint(0, 0), pixels));
    const QPaintEngine* engine = painter.paintEngine();
    const bool raster = engine && engine->type() == QPaintEngine::Raster;
    if (raster) {
        // Opaque like the figure's white background, so handing it over is a copy.
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter plot_painter(&image);
        plot_painter.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&plot_painter, pixels.width(), pixels.height());
        plot_painter.end();
        painter.drawImage(QPoint(0, 0), image);
        return;
    }
    // pmVectorized is left off on purpose: with it QCustomPlot re-rasterises colour
    // maps at three times their size, while the figures' images already come at the
    // figure's own pixel resolution. Its other effect (no half-pixel shift of
    // antialiased items) is invisible at figure resolutions.
    QPicture picture;
    QCPPainter plot_painter(&picture);
    plot_painter.setMode(QCPPainter::pmNoCaching);
    plot_painter.setMode(QCPPainter::pmNonCosmetic);
    plot.toPainter(&plot_painter, pixels.width(), pixels.height());
    plot_painter.end();
    // Playback scales by the device's resolution over the picture's (120 / 96 on a
    // 120 dpi PDF or SVG); undo that, the picture is already in figure pixels.
    const QPaintDevice* device = painter.device();
    painter.save();
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        painter.scale(static_cast<double>(picture.logicalDpiX()) / device->logicalDpiX(),
                      static_cast<double>(picture.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(QPoint(0, 0), picture);
    painter.restore();
}
