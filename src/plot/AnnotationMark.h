#pragma once
#include <QString>
#include <vector>

#include "recording/EDFAnnotation.h"

// Labels stack in at most this many rows; longer texts are cut to this many characters.
inline constexpr int kMaxAnnotationLabelRows = 3;
inline constexpr int kMaxAnnotationLabelChars = 12;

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
