#include "plot/PlotPainter.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

namespace {

// A stand-in device whose painters draw through `painter`, on its device, with its
// transform (QPaintDevice's shared-painter mechanism, as a child widget paints
// through its window's painter). QCustomPlot draws only through a QCPPainter of its
// own, and a vector target already has its painter; recording into a QPicture
// instead would store every image as a PNG compressed at zlib's default level, only
// to decode it again for the target (a quarter of a second for a 1080p panel).
class SharedPainterDevice : public QPaintDevice {
public:
    // The device and engine are taken now: once shared, the painter reports this
    // stand-in as its device.
    explicit SharedPainterDevice(QPainter& painter)
        : painter_(painter), device_(painter.device()), engine_(painter.paintEngine())
    {
    }
    QPaintEngine* paintEngine() const override { return engine_; }

protected:
    QPainter* sharedPainter() const override { return &painter_; }
    int metric(PaintDeviceMetric metric) const override
    {
        const QPaintDevice* d = device_;
        switch (metric) {
        case PdmWidth:
            return d->width();
        case PdmHeight:
            return d->height();
        case PdmWidthMM:
            return d->widthMM();
        case PdmHeightMM:
            return d->heightMM();
        case PdmNumColors:
            return d->colorCount();
        case PdmDepth:
            return d->depth();
        case PdmDpiX:
            return d->logicalDpiX();
        case PdmDpiY:
            return d->logicalDpiY();
        case PdmPhysicalDpiX:
            return d->physicalDpiX();
        case PdmPhysicalDpiY:
            return d->physicalDpiY();
        case PdmDevicePixelRatio:
            return static_cast<int>(d->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(d->devicePixelRatioF() * QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QPainter& painter_;
    const QPaintDevice* device_;
    QPaintEngine* engine_;
};

}  // namespace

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
        // Not through a shared painter: a raster engine outlives the painter (an image
        // keeps its engine for the next frame) and would keep a pointer to the
        // stand-in device. Opaque like the figure's white background, so handing the
        // image over is a copy.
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
    // antialiased items) is invisible at figure resolutions. pmNonCosmetic keeps line
    // widths in figure pixels on the scaled page.
    SharedPainterDevice device(painter);
    QCPPainter plot_painter(&device);
    plot_painter.setMode(QCPPainter::pmNoCaching);
    plot_painter.setMode(QCPPainter::pmNonCosmetic);
    plot.toPainter(&plot_painter, pixels.width(), pixels.height());
    plot_painter.end();
}
