/*
 * Selects the annotations that touch a time window and converts them to marks in minutes before
 * the window's end, sorted by onset.
 */
#include "plot/AnnotationMark.h"

#include <algorithm>

std::vector<AnnotationMark> marks_in_window(const EDFAnnotations& annotations, double end_s, double span_s)
{
    std::vector<AnnotationMark> marks;
    const double begin_s = end_s - span_s;
    for (const auto& a : annotations) {
        const double duration = a.duration_s.value_or(0.0);
        const bool inside = a.onset_s <= end_s && (a.onset_s >= begin_s || a.onset_s + duration > begin_s);
        if (!inside) continue;
        // With end_s at 600, an onset at 540 s becomes -1 minute; one before the window lies
        // further left than its edge.
        marks.push_back({(a.onset_s - end_s) / 60.0, duration / 60.0, QString::fromStdString(a.text)});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const AnnotationMark& x, const AnnotationMark& y) { return x.minutes < y.minutes; });
    return marks;
}
