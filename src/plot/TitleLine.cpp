#include "plot/TitleLine.h"

#include <qcustomplot.h>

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

void TitleLine::set_style(const PlotStyle& style)
{
    element_->setFont(style.label_font());
    element_->setMargins(QMargins(0, 0, 0, style.label_pad()));
}
