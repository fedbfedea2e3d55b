#include "plot/TitleLine.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <cmath>

TitleLine::TitleLine(QCustomPlot& plot, const QString& text)
{
    QCPLayoutGrid* layout = plot.plotLayout();
    layout->insertRow(0);
    element_ = new QCPTextElement(&plot, text);
    element_->setTextColor(Qt::black);
    layout->addElement(0, 0, element_);
    // As tall as its text: the panels keep the rest, and their equal shares of it.
    layout->setRowStretchFactor(0, 0.001);
}

void TitleLine::set_style(const PlotStyle& style, int figure_width_px)
{
    QFont font = style.label_font();
    // A line wider than the figure would be cut at both ends: a smaller font keeps all of it.
    const double room = figure_width_px - 2.0 * style.figure_pad();
    const auto width = [&] { return QFontMetricsF(font).horizontalAdvance(element_->text()); };
    if (room > 0 && width() > room) {
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * room / width()))));
        while (font.pixelSize() > 1 && width() > room) font.setPixelSize(font.pixelSize() - 1);
    }
    element_->setFont(font);
    element_->setMargins(QMargins(0, 0, 0, style.label_pad()));
}
