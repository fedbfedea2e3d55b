/*
 * A layout element that reserves one text line of width beside the colour bar and draws its label
 * there, turned a quarter. set_text fixes the font and padding from which the size hints, and so
 * the column's width, follow.
 */
#include "plot/ColorBarLabel.h"

#include <algorithm>

ColorBarLabel::ColorBarLabel(QCustomPlot* plot, QCPColorScale* scale) : QCPLayoutElement(plot), scale_(scale)
{
    setAutoMargins(QCP::msNone);
}

void ColorBarLabel::set_text(const QString& text, const QFont& font, int pad)
{
    text_ = text;
    font_ = font;
    setMargins(QMargins(pad, 0, 0, 0));
}

QSize ColorBarLabel::minimumOuterSizeHint() const
{
    // The text is turned, so its line height becomes the width; height 0 leaves the bar's row
    // unconstrained.
    return QSize(QFontMetrics(font_).height() + mMargins.left(), 0);
}

QSize ColorBarLabel::maximumOuterSizeHint() const
{
    return QSize(minimumOuterSizeHint().width(), QWIDGETSIZE_MAX);
}

void ColorBarLabel::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    painter->setAntialiasing(false);
}

void ColorBarLabel::draw(QCPPainter* painter)
{
    const QRect bar = scale_->axis()->axisRect()->rect();
    // Twice the longer of bar and text, so the centred label has room either way.
    const int length = std::max(bar.height(), QFontMetrics(font_).horizontalAdvance(text_)) * 2;
    painter->save();
    painter->setFont(font_);
    painter->setPen(Qt::black);
    // Turned a quarter to the left: the text runs upward, its top toward the bar.
    painter->translate(mRect.left(), bar.top() + bar.height() / 2.0);
    painter->rotate(-90);
    painter->drawText(QRectF(-length / 2.0, 0, length, mRect.width()),
                      Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text_);
    painter->restore();
}
