#pragma once
#include "figure/Figure.h"
#include "plot3d/Axes3D.h"

// A figure holding one 3D axes that fills it, drawn from the axes' current view.
class SpectrogramFigure : public Figure {
public:
    explicit SpectrogramFigure(Axes3D& axes) : axes_(axes) {}
    void paint(QPainter& painter, const QSize& pixels, double dpi) override
    {
        axes_.paint(painter, pixels, dpi);
    }
    Axes3D& axes() { return axes_; }

private:
    Axes3D& axes_;
};
