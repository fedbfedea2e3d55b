// Annotation markers over a small DSA figure: where they fall, what they cover, and
// labels that never overlap.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>
#include <cmath>

#include "plot/AnnotationMarkers.h"
#include "plot/DSAImageFigure.h"
#include "support/DSATestMatrix.h"

namespace {
// A 10-minute panel, every cell at the bottom of the colour range (dark blue).
struct SmallFigure {
    DSAImageFigure figure{make_dsa_matrix(41, 1.0, 240, -40),
                          [] {
                              DSAPanelSettings s;
                              s.T_slow = 600;
                              return s;
                          }(),
                          12};
    AnnotationMarkers* markers = new AnnotationMarkers(figure.plot(), figure.panel());
    QImage paint(const QSize& pixels = {480, 270}) { return paint_figure(figure, pixels, 50); }
    int x_of(double minutes)
    {
        return static_cast<int>(std::lround(figure.panel().time_axis()->coordToPixel(minutes)));
    }
    int mid_y() { return static_cast<int>(figure.panel().axis_rect()->rect().center().y()); }
};

int red(QRgb c) { return qRed(c); }
}  // namespace

TEST(AnnotationMarkers, MarksTheWindowsAnnotationsInMinutesFromItsEnd)
{
    const EDFAnnotations annotations = {{100, std::nullopt, "before"},
                                        {500, 120.0, "reaches in"},
                                        {700, std::nullopt, "in"},
                                        {1200, 30.0, "at the end"},
                                        {1201, std::nullopt, "after"}};
    const auto marks = marks_in_window(annotations, 1200, 600);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_DOUBLE_EQ(marks[0].minutes, -700.0 / 60);
    EXPECT_DOUBLE_EQ(marks[0].duration_minutes, 2.0);
    EXPECT_EQ(marks[0].label, "reaches in");
    EXPECT_DOUBLE_EQ(marks[1].minutes, -500.0 / 60);
    EXPECT_DOUBLE_EQ(marks[1].duration_minutes, 0.0);
    EXPECT_DOUBLE_EQ(marks[2].minutes, 0.0);
}

TEST(AnnotationMarkers, LinesAtTheOnsetsAndABandOverTheDuration)
{
    SmallFigure f;
    const QImage plain = f.paint();
    f.markers->set_marks({{-7.5, 0, "A"}, {-4.0, 2.0, "B"}});
    const QImage marked = f.paint();
    const int y = f.mid_y();
    // The lines: white where the onsets fall, the image untouched a few pixels away.
    for (const double minutes : {-7.5, -4.0}) {
        const int x = f.x_of(minutes);
        EXPECT_GT(red(marked.pixel(x, y)), 200) << minutes;
        EXPECT_LT(red(plain.pixel(x, y)), 30) << minutes;
        EXPECT_EQ(marked.pixel(x - 4, y), plain.pixel(x - 4, y)) << minutes;
    }
    // The band from -4 to -2 minutes is lighter than the image; beyond it, the image.
    const int inside = f.x_of(-3.0), outside = f.x_of(-1.0);
    EXPECT_GT(red(marked.pixel(inside, y)), red(plain.pixel(inside, y)) + 20);
    EXPECT_LT(red(marked.pixel(inside, y)), 150);
    EXPECT_EQ(marked.pixel(outside, y), plain.pixel(outside, y));
    // Labels at the top of the panel, just right of their lines.
    const QRectF area = f.figure.panel().axis_rect()->rect();
    ASSERT_FALSE(f.markers->label_rects()[0].isEmpty());
    EXPECT_DOUBLE_EQ(f.markers->label_rects()[0].top(), area.top());
    EXPECT_NEAR(f.markers->label_rects()[0].left(), f.x_of(-7.5), 2.0);
}

TEST(AnnotationMarkers, CrowdedLabelsStackAndNeverOverlap)
{
    SmallFigure f;
    std::vector<AnnotationMark> marks;
    for (int i = 0; i < 60; ++i) marks.push_back({-10.0 + i * 0.05, 0, "Sleep stage W long label"});
    f.markers->set_marks(marks);
    f.paint();
    const auto& rects = f.markers->label_rects();
    int shown = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].isEmpty()) continue;
        ++shown;
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
    }
    EXPECT_GT(shown, 1);
    EXPECT_LT(shown, 60);  // the rest are left out, their lines stay
    // Long texts are cut short: no label is wider than a few characters.
    for (const auto& r : rects) EXPECT_LT(r.width(), 100);
}
