#pragma once
#include <qcustomplot.h>

#include <QRectF>
#include <vector>

#include "plot/AnnotationMark.h"

class DSAPanel;

// Paints `marks` over the panel of `time_axis` (its axis rect): a thin vertical line at
// each onset, a light band over its duration, a short label at the top. Labels are cut
// to a few characters and stacked in up to three rows; a label that would still
// overlap another is left out (its line stays), so crowded annotations never pile up.
// Sizes follow the panel's style: the line is its frame line, the label font its tick
// font at 80 %. Returns where each label went (figure pixels), empty for one left out.
// The animation's spectrogram panel calls it per frame, with the marks of its window.
std::vector<QRectF> paint_annotation_marks(QPainter& painter, const QCPAxis& time_axis,
                                           const std::vector<AnnotationMark>& marks);

// Annotation markers over a DSA panel as a plot item, for figures painted whole (the
// still image): paint_annotation_marks at paint time, from the panel's time axis as it
// is then laid out. The plot owns the markers.
class AnnotationMarkers : public QCPAbstractItem {
public:
    // Adds the markers to the panel's plot, over the panel's image.
    AnnotationMarkers(QCustomPlot& plot, const DSAPanel& panel);

    void set_marks(std::vector<AnnotationMark> marks);
    const std::vector<AnnotationMark>& marks() const { return marks_; }

    // Where the last paint put each label (figure pixels), empty for a left-out label.
    const std::vector<QRectF>& label_rects() const { return label_rects_; }

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override;

private:
    QCPAxis* time_axis_;
    QCPAxisRect* axis_rect_;
    std::vector<AnnotationMark> marks_;
    std::vector<QRectF> label_rects_;
};

// The marker colours: white lines edged in translucent black and light bands over the
// jet image; the labels are dark text on a light box.
inline const QColor kAnnotationLineColor{255, 255, 255, 230};
inline const QColor kAnnotationBandColor{255, 255, 255, 40};
inline const QColor kAnnotationEdgeColor{0, 0, 0, 110};
