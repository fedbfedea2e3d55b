#pragma once
#include <qcustomplot.h>

#include <QString>
#include <vector>

#include "recording/EDFAnnotation.h"

class DSAPanel;

// An annotation placed on a DSA panel's time axis: minutes from the panel's 0 (the
// start time; negative to the left).
struct AnnotationMark {
    double minutes = 0;
    double duration_minutes = 0;  // 0: a line only
    QString label;
};

// The annotations that show in a window of `span_s` seconds ending at `end_s` on the
// recording's time axis (an onset inside it, or a duration reaching into it), placed
// in minutes from its end, in onset order.
std::vector<AnnotationMark> marks_in_window(const EDFAnnotations& annotations, double end_s, double span_s);

// Annotation markers over a DSA panel: a thin vertical line at each onset, a light
// band over its duration, and a short label at the top of the panel. Labels are cut
// to a few characters and stacked in up to three rows; a label that would still
// overlap another is left out (its line stays), so crowded annotations never pile up.
// Everything is placed from the panel's time axis at paint time, so a panel whose
// axis or marks change (the animation's, as its columns scroll) needs only
// set_marks. Sizes follow the panel's style: the line is its frame line, the label
// font its tick font at 80 %. The plot owns the markers.
class AnnotationMarkers : public QCPAbstractItem {
public:
    static constexpr int kMaxLabelRows = 3;
    static constexpr int kMaxLabelChars = 12;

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
