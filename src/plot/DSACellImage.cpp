/*
 * Draws a ready-made image over a fixed span of the plot's axes, and reports that span as its data
 * range.
 */
#include "plot/DSACellImage.h"

#include "figure/ImageStandIns.h"
#include "figure/JetColormap.h"

void DSACellImage::set_image(QImage image, double left, double top)
{
    image_ = std::move(image);
    left_ = left;
    top_ = top;
}

QCPRange DSACellImage::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    foundRange = true;
    return QCPRange(left_, 0);
}

QCPRange DSACellImage::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    foundRange = true;
    return QCPRange(0, top_);
}

void DSACellImage::draw(QCPPainter* painter)
{
    if (image_.isNull()) return;
    // On a reversed axis the corners swap; normalized() keeps the size positive, so the image is
    // never mirrored here and its rows must already match the axis direction.
    const QRectF target = QRectF(coordsToPixels(left_, top_), coordsToPixels(0, 0)).normalized();
    ImageStandIns* embedded = ImageStandIns::active();
    painter->drawImage(target, embedded ? embedded->image_to_draw(image_) : image_);
}

void DSACellImage::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->fillRect(rect, QColor(jet_level(kJetLevels / 2)));
}
