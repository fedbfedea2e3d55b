#pragma once
#include <QImage>
#include <QSize>

class QPainter;

// A whole figure that paints itself onto any painter: the still image, every video
// and GIF frame and the live window come from the same code.
class Figure {
public:
    virtual ~Figure() = default;
    // Paints the figure over `pixels` (figure_size x dpi). Text of P points must be
    // P x dpi / 72 pixels, whatever the painter's device reports as its resolution.
    virtual void paint(QPainter& painter, const QSize& pixels, double dpi) = 0;
    // The whole figure as a white-based RGB32 image of `pixels` tagged with `dpi`, when
    // the figure holds it ready (painted ahead on another thread), so that it is handed
    // over instead of copied; null when the figure must be painted.
    virtual QImage ready_image(const QSize& /*pixels*/, double /*dpi*/) { return QImage(); }
};
