#pragma once
#include <qcustomplot.h>

// A DSA matrix already resampled to the panel's pixels (DSAResampler), drawn over its
// extent (left .. 0 minutes, 0 .. top Hz) one image pixel per figure pixel, so nothing
// is resampled while painting.
class DSACellImage : public QCPAbstractPlottable {
public:
    DSACellImage(QCPAxis* time, QCPAxis* frequency) : QCPAbstractPlottable(time, frequency) {}

    void set_image(QImage image, double left, double top);

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    QImage image_;
    double left_ = -1;
    double top_ = 1;
};
