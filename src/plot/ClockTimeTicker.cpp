/*
 * Feeds a QCustomPlot axis with clock ticks: each range the axis asks about goes to clock_ticks,
 * whose positions and ready-made texts are copied out.
 */
#include "plot/ClockTimeTicker.h"

void ClockTimeTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                               QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    ticks.clear();
    // Sub-ticks are emptied and stay so; either optional vector may be null.
    if (subTicks) subTicks->clear();
    if (tickLabels) tickLabels->clear();
    for (const ClockTick& tick : clock_ticks(axis_, range.lower, range.upper)) {
        ticks.push_back(tick.value);
        if (tickLabels) tickLabels->push_back(QString::fromStdString(tick.text));
    }
}

void use_clock_axis(QCPAxis& axis, const ClockAxis& clock)
{
    axis.setTicker(QSharedPointer<QCPAxisTicker>(new ClockTimeTicker(clock)));
    axis.setLabel(QString::fromLatin1(kClockAxisLabel));
}
