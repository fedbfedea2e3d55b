#pragma once
#include <qcustomplot.h>

// The colour bar's label, drawn beside the bar and reading upward (QCustomPlot's own
// right-hand axis label reads downward): a layout column one text line wide.
class ColorBarLabel : public QCPLayoutElement {
public:
    ColorBarLabel(QCustomPlot* plot, QCPColorScale* scale);

    // `pad`: pixels between the bar's tick labels and the text.
    void set_text(const QString& text, const QFont& font, int pad);

    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    QCPColorScale* scale_;
    QString text_;
    QFont font_;
};
