#include "plot/JetGradient.h"

#include <qcustomplot.h>

#include "figure/JetColormap.h"

QCPColorGradient jet_gradient()
{
    QCPColorGradient gradient;
    QMap<double, QColor> stops;
    for (int i = 0; i < kJetLevels; ++i)
        // Same arithmetic as QCustomPlot uses for its level positions, so that each
        // level falls exactly on its stop and takes its colour unblended.
        stops.insert(i * (1.0 / (kJetLevels - 1)), QColor(jet_level(i)));
    gradient.setColorStops(stops);
    gradient.setColorInterpolation(QCPColorGradient::ciRGB);
    gradient.setLevelCount(kJetLevels);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}
