#pragma once
#include <qcustomplot.h>

#include <string>

#include "recording/ClockTime.h"

// The text of a time axis labelled with the time of day.
inline constexpr const char* kClockAxisLabel = "Time of day";

// Ticks of a QCustomPlot axis at whole steps of the time of day (clock_ticks), for an
// axis whose values stand for the clock as `axis` says.
class ClockTimeTicker : public QCPAxisTicker {
public:
    explicit ClockTimeTicker(const ClockAxis& axis) : axis_(axis) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

private:
    ClockAxis axis_;
};

// Labels `axis` with the time of day: the ticker above and the label "Time of day".
void use_clock_axis(QCPAxis& axis, const ClockAxis& clock);
