/*
 * Places annotations on a panel's time axis and paints them in three layers: duration bands, then
 * onset lines, then labels. marks_in_window picks and sorts the annotations, set_marks stores
 * them, and draw converts minutes to pixels on each paint. The label rectangles run parallel to
 * the marks by index and are rebuilt by draw, so they describe the last paint only.
 */
#include "plot/AnnotationMarkers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "plot/DSAPanel.h"

std::vector<AnnotationMark> marks_in_window(const EDFAnnotations& annotations, double end_s, double span_s)
{
    std::vector<AnnotationMark> marks;
    const double begin_s = end_s - span_s;
    for (const auto& a : annotations) {
        const double duration = a.duration_s.value_or(0.0);
        // For a window from 300 to 600 s, an onset at 290 s with a duration of 10 s ends on the
        // edge and is dropped, while 11 s reaches in and is kept. The separate onset test keeps a
        // mark without duration that sits exactly at 300 s.
        const bool inside = a.onset_s <= end_s && (a.onset_s >= begin_s || a.onset_s + duration > begin_s);
        if (!inside) continue;
        marks.push_back({(a.onset_s - end_s) / 60.0, duration / 60.0, QString::fromStdString(a.text)});
    }
    // draw fills label rows from left to right and so depends on ascending onsets. The stable sort
    // keeps equal onsets in their given order, so the earlier one gets the first choice of row.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const AnnotationMark& x, const AnnotationMark& y) { return x.minutes < y.minutes; });
    return marks;
}

AnnotationMarkers::AnnotationMarkers(QCustomPlot& plot, const DSAPanel& panel)
    : QCPAbstractItem(&plot), time_axis_(panel.time_axis()), axis_rect_(panel.axis_rect())
{
    setClipAxisRect(axis_rect_);
    setClipToAxisRect(true);
    setSelectable(false);
}

void AnnotationMarkers::set_marks(std::vector<AnnotationMark> marks)
{
    marks_ = std::move(marks);
    // Keeps one rectangle per mark and drops those of the previous marks, which would otherwise be
    // read against the wrong labels until the next paint.
    label_rects_.assign(marks_.size(), QRectF());
}

void AnnotationMarkers::draw(QCPPainter* painter)
{
    label_rects_.assign(marks_.size(), QRectF());
    if (marks_.empty()) return;
    const QRectF area = axis_rect_->rect();
    const double line_width = std::max(1.0, time_axis_->basePen().widthF());
    const auto x_of = [&](double minutes) { return time_axis_->coordToPixel(minutes); };

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const auto& m : marks_) {
        if (m.duration_minutes <= 0) continue;
        // Cut to the panel, so an annotation that began before the window still shows the part of
        // its band that reaches in.
        const double x0 = std::max(area.left(), x_of(m.minutes));
        const double x1 = std::min(area.right(), x_of(m.minutes + m.duration_minutes));
        if (x1 > x0) painter->fillRect(QRectF(x0, area.top(), x1 - x0, area.height()), kAnnotationBandColor);
    }
    // A white line with a dark edge each side shows on the light and the dark colours of the map.
    const double edge = std::max(1.0, std::round(line_width / 2));
    // All dark lines are painted before any white one, so the edge of one mark can't cover the
    // white line of a close neighbour. A frame line of 1 px gives an edge of 1 px: 3 px of dark
    // under 1 px of white.
    for (const auto& [colour, width] : {std::pair{kAnnotationEdgeColor, line_width + 2 * edge},
                                        std::pair{kAnnotationLineColor, line_width}}) {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        for (const auto& m : marks_) {
            const double x = std::round(x_of(m.minutes));
            if (x >= area.left() && x <= area.right())
                painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
    }

    // Labels: greedy, left to right, into the first row where they clear the last label.
    QFont font = time_axis_->tickLabelFont();
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(font.pixelSize() * 0.8))));
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    const double pad = std::max(1.0, metrics.height() * 0.15);
    const double row_height = metrics.height() + 2 * pad;
    // Labels may fill the top third of the panel at most: 120 px of height with rows of 15 px
    // gives 40 / 15, so 2 rows. A very flat panel gets 0 rows and shows lines and bands without
    // labels.
    const int rows = std::clamp(static_cast<int>(area.height() / 3 / row_height), 0, kMaxLabelRows);
    std::array<double, kMaxLabelRows> row_end;
    // Far left of any pixel, so the first label in each row always fits.
    row_end.fill(-1e300);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (size_t i = 0; i < marks_.size(); ++i) {
        const double x = x_of(marks_[i].minutes);
        // Half a pixel of tolerance keeps labels of lines that round onto the panel's edge. An
        // onset left of the panel gets no label, even where its band is visible.
        if (x < area.left() - 0.5 || x > area.right() + 0.5 || marks_[i].label.isEmpty()) continue;
        QString text = marks_[i].label.simplified();
        // The ellipsis counts towards the limit: 11 characters are kept and it becomes the
        // twelfth.
        if (text.size() > kMaxLabelChars) text = text.left(kMaxLabelChars - 1) + QChar(0x2026);
        const double width = metrics.horizontalAdvance(text) + 2 * pad;
        // Beside its line, inside the panel.
        const double left =
            std::clamp(x + line_width, area.left(), std::max(area.left(), area.right() - width));
        for (int r = 0; r < rows; ++r) {
            // Asks for a gap of at least pad after the row's last box. If no row has room, the
            // loop ends without a break and the mark's rectangle stays empty.
            if (left < row_end[static_cast<size_t>(r)] + pad) continue;
            const QRectF box(left, area.top() + r * row_height, width, row_height);
            painter->fillRect(box, QColor(255, 255, 255, 215));
            painter->setPen(QColor(20, 20, 20));
            painter->drawText(box, Qt::AlignCenter, text);
            row_end[static_cast<size_t>(r)] = box.right();
            label_rects_[i] = box;
            break;
        }
    }
    painter->restore();
}
