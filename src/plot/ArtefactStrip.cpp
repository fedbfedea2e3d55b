/*
 * Draws flagged epochs as coloured blocks in lanes, one bar plot per artefact kind, all sharing
 * one pair of axes. The constructor sets up the lanes, set_flags replaces the data of every lane,
 * and set_style strips the axes down to fit under the panel. Bars, colours and lanes share the
 * same index, the position in kArtefactKindList.
 */
#include "plot/ArtefactStrip.h"

#include <qcustomplot.h>

#include "figure/PlotStyle.h"
#include "plot/AxisStyle.h"
#include "spectral/ArtefactDetector.h"

QColor artefact_colour(int kind_index)
{
    // The index isn't checked and must lie in 0 to kArtefactKinds - 1. A kind added without a
    // colour here would get a default, invalid QColor.
    static const QColor colours[kArtefactKinds] = {QColor(40, 40, 40), QColor(200, 0, 200),
                                                   QColor(255, 140, 0), QColor(0, 150, 60)};
    return colours[kind_index];
}

ArtefactStrip::ArtefactStrip(QCustomPlot& plot, double left_minutes) : left_minutes_(left_minutes)
{
    rect_ = new QCPAxisRect(&plot, true);
    rect_->setBackground(Qt::white);
    rect_->setMinimumSize(0, 0);  // an axis rect asks for 50 px by default
    QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    QCPAxis* y = rect_->axis(QCPAxis::atLeft);
    x->setRange(left_minutes, 0);
    y->setRange(0, kArtefactKinds);
    y->setRangeReversed(true);  // flat on top, muscle at the bottom
    for (int k = 0; k < kArtefactKinds; ++k) {
        auto* bars = new QCPBars(x, y);
        bars->setName(QString::fromLatin1(artefact_kind_name(kArtefactKindList[static_cast<size_t>(k)])));
        bars->setPen(Qt::NoPen);
        bars->setBrush(artefact_colour(k));
        // A bar grows from its base value, so base k with the value 1 used in set_flags fills the
        // lane from k to k + 1.
        bars->setBaseValue(k);
        bars->setWidthType(QCPBars::wtPlotCoords);
        bars_.push_back(bars);
    }
}

void ArtefactStrip::set_flags(const std::vector<uint8_t>& flags)
{
    // Columns share the time span evenly: 5 flags over -10 to 0 minutes are 2 minutes wide, with
    // centres from -9 to -1. The empty case avoids a division by zero.
    const double width = flags.empty() ? 1 : -left_minutes_ / static_cast<double>(flags.size());
    for (int k = 0; k < kArtefactKinds; ++k) {
        QVector<double> keys, values;
        for (size_t c = 0; c < flags.size(); ++c)
            if (has_artefact(flags[c], kArtefactKindList[static_cast<size_t>(k)])) {
                keys.push_back(left_minutes_ + (static_cast<double>(c) + 0.5) * width);
                values.push_back(1);
            }
        bars_[static_cast<size_t>(k)]->setWidth(width);
        // The last argument promises sorted keys, which holds because c only rises.
        bars_[static_cast<size_t>(k)]->setData(keys, values, true);
    }
}

void ArtefactStrip::set_style(const PlotStyle& style)
{
    apply_axes_style(*rect_, style);
    for (QCPAxis* axis : rect_->axes()) {
        // Done after the shared style, so that nothing it sets can bring ticks or labels back.
        axis->setTicks(false);
        axis->setTickLabels(false);
    }
    // Only the sides lined up with the panel above are automatic: the strip is no
    // taller than its lanes and a small gap.
    rect_->setAutoMargins(QCP::msLeft | QCP::msRight);
    // Takes effect for the top and bottom only; the left and right margins are computed
    // automatically.
    rect_->setMargins(QMargins(0, style.ipx(3), 0, 0));
}
