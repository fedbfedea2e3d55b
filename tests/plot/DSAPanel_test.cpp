/*
 * Checks the colour mapping, tick and font helpers by their numbers first, then the drawn panel.
 * The drawing tests build a synthetic matrix, wrap it in a DSAImageFigure and either lay it out or
 * paint it at a given size and dpi. Expectations are then read back from the axes (ranges, tick
 * vectors, labels) and from single pixels, with coordToPixel and pixelToCoord linking the two.
 * Layout or painting has to come before any tick or rect is read, since both depend on the final
 * size. Each figure is local to its test or loop pass, so no state carries over.
 */
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QFontInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "figure/FigureImage.h"
#include "figure/JetColormap.h"
#include "figure/PlotStyle.h"
#include "figure/StillExport.h"
#include "plot/ClockTimeTicker.h"
#include "plot/DSAImageFigure.h"
#include "plot/DSAPanel.h"
#include "plot/JetGradient.h"
#include "settings/Resolutions.h"
#include "support/DSATestMatrix.h"

namespace {

// qRgb sets alpha to 255, so comparing a table entry with this also requires the entry to be
// opaque.
QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

// Pixel row of the tick whose drawn label is `label`, from what the axis actually
// shows after layout.
double label_row(QCPAxis* axis, const QString& label)
{
    // QCustomPlot fills the labels and positions when the axis is set up for drawing, so the
    // figure must have been laid out or painted first. Entry i of one vector belongs to entry i of
    // the other.
    const QVector<QString> labels = axis->tickVectorLabels();
    const QVector<double> ticks = axis->tickVector();
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i] == label) return axis->coordToPixel(ticks[i]);
    // A non-fatal failure, because gtest's ASSERT macros cannot be used in a function that returns
    // a value. The caller carries on with -1, which is no row of the image.
    ADD_FAILURE() << "no tick labelled " << label.toStdString();
    return -1;
}

// Centre row of the run of pixels in column x that carry `colour`.
double centre_of_colour(const QImage& image, int x, QRgb colour)
{
    // Averages the matching rows, so rows 10, 11 and 12 give 11. The colour must occur in one run
    // only: two separate runs would give a row between them. Alpha is masked off on both sides.
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) {
            sum += y;
            ++count;
        }
    // No match gives -1 instead of a division by zero; callers test for it.
    return count ? sum / count : -1;
}

}  // namespace

TEST(JetColormap, MatchesTheReferenceTableAndClipsOutOfRange)
{
    // matplotlib's jet, entries of its 256-level table as bytes.
    EXPECT_EQ(jet_level(0), rgb(0, 0, 127));
    EXPECT_EQ(jet_level(32), rgb(0, 0, 255));
    EXPECT_EQ(jet_level(64), rgb(0, 128, 255));
    EXPECT_EQ(jet_level(192), rgb(255, 148, 0));
    EXPECT_EQ(jet_level(224), rgb(255, 29, 0));
    EXPECT_EQ(jet_level(255), rgb(127, 0, 0));

    // Values below, at and above the ends of -40 .. 5 dB. The upper limit itself must land on
    // level 255, although scaling it by 256 gives 256, one past the table.
    EXPECT_EQ(jet_rgb(-2000, -40, 5), jet_level(0));
    EXPECT_EQ(jet_rgb(-40, -40, 5), jet_level(0));
    EXPECT_EQ(jet_rgb(5, -40, 5), jet_level(255));
    EXPECT_EQ(jet_rgb(80, -40, 5), jet_level(255));
    // 64/256 of the 45 dB span is 11.25 dB, so -28.75 dB is where level 64 begins.
    EXPECT_EQ(jet_rgb(-40 + 45.0 * 64 / 256, -40, 5), jet_level(64));
    // NaN, the mark for no data, has no level and must come out fully transparent.
    EXPECT_EQ(qAlpha(jet_rgb(std::nan(""), -40, 5)), 0);

    // The colour bar's gradient holds the same 256 levels.
    QCPColorGradient gradient = jet_gradient();
    // Over the range 0 .. 255 the value i falls on level i, so each entry is compared directly.
    // Alpha is left out of the comparison.
    for (int i = 0; i < kJetLevels; ++i)
        ASSERT_EQ(gradient.color(i, QCPRange(0, kJetLevels - 1)) & 0xffffff, jet_level(i) & 0xffffff)
            << "level " << i;
}

TEST(DSAFrequencyTicks, ReadTheTrueFrequencyAtTheirPositions)
{
    struct Case {
        double f_top, max_plot_frequency;
        std::vector<double> positions;
        std::vector<std::string> labels;
    };
    // The ticks depend on where the data ends as well as on the plot limit. A top a rounding error
    // below 40 keeps its 40 tick, while 39.64 loses it. A top of 11.6 gets steps of 2.5 instead of
    // 10, and a limit of 30 is split into quarters of 7.5. With f_top 0 the ticks run up to the
    // plot limit.
    const std::vector<Case> cases = {
        {40.0, 40, {0, 10, 20, 30, 40}, {"0", "10", "20", "30", "40"}},               // 256 Hz
        {39.99999999999999, 40, {0, 10, 20, 30, 40}, {"0", "10", "20", "30", "40"}},  // 250 Hz
        {31.6, 40, {0, 10, 20, 30}, {"0", "10", "20", "30"}},                         // 64 Hz
        {39.64, 40, {0, 10, 20, 30}, {"0", "10", "20", "30"}},                        // 178.2 Hz
        {11.6, 40, {0, 2.5, 5, 7.5, 10}, {"0", "2.5", "5", "7.5", "10"}},
        {30, 30, {0, 7.5, 15, 22.5, 30}, {"0", "7.5", "15", "22.5", "30"}},  // not a multiple of 4
        {0, 40, {0, 10, 20, 30, 40}, {"0", "10", "20", "30", "40"}},         // only the 0 Hz bin
    };
    for (const auto& c : cases) {
        const auto ticks = dsa_frequency_ticks(c.f_top, c.max_plot_frequency);
        // Fatal, because the loop below indexes the expected vectors by the actual tick count.
        ASSERT_EQ(ticks.size(), c.positions.size()) << "f_top " << c.f_top;
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i].frequency, c.positions[i], 1e-9) << "f_top " << c.f_top;
            EXPECT_EQ(ticks[i].label.toStdString(), c.labels[i]) << "f_top " << c.f_top;
        }
    }
}

TEST(PlotStyle, FontsArePixelSizedFromPointsAndDpi)
{
    struct Case {
        double pt, dpi;
        int pixels;
    };
    // Pixels are pt * dpi / 72, rounded to nearest: 10 pt at 40 dpi is 5.56, so 6, and 10 pt at
    // 160 dpi is 22.2, so 22.
    for (const Case c : {Case{18, 120, 30}, Case{10, 40, 6}, Case{18, 240, 60}, Case{10, 160, 22}}) {
        PlotStyle style;
        style.dpi = c.dpi;
        const QFont font = style.font(c.pt);
        EXPECT_EQ(font.pixelSize(), c.pixels) << c.pt << " pt at " << c.dpi << " dpi";
        // QFontInfo reports the font really in use, so this fails when the family is not available
        // and Qt substitutes another.
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(kPlotFontFamily));
    }
}

// A pure tone lands at the height whose label reads its frequency: at 256 Hz the
// axis ends at 40 with five ticks, at 64 Hz at the top bin, 31.6 Hz.
TEST(DSAPanel, ToneLandsAtTheLabelThatReadsItsFrequency)
{
    struct Case {
        int rows;
        int tone_bin;
        QString label;
        double f_top;
    };
    // Bins are 0.4 Hz apart: bin 75 is 30 Hz and bin 25 is 10 Hz, while the top bins, 100 and 79,
    // give 40 and 31.6 Hz.
    for (const Case& c : {Case{101, 75, "30", 40.0}, Case{80, 25, "10", 31.6}}) {
        // -100 and 50 dB both lie outside the colour range, so the background clips to the lowest
        // colour and only the tone reaches the top one.
        DSAMatrix m = make_dsa_matrix(c.rows, 0.4, 480, -100);
        set_bin(m, c.tone_bin, 50);
        DSAImageFigure figure(m, DSAPanelSettings{}, 18);
        const QImage image = paint_figure(figure, QSize(1920, 1080), 120);

        DSAPanel& panel = figure.panel();
        QCPAxis* y = panel.frequency_axis();
        EXPECT_NEAR(y->range().upper, c.f_top, 1e-9);
        EXPECT_EQ(y->range().lower, 0);
        const QRect rect = panel.axis_rect()->rect();
        // The rows share the axis equally, so a bin's centre is slightly off its nominal
        // frequency: bin 75 of 101 is centred at 75.5 * 40 / 101 = 29.9 Hz. Half a cell, about 0.2
        // Hz, covers that offset but not a shift by a whole bin.
        const double cell = rect.height() / static_cast<double>(c.rows);
        const double tone = centre_of_colour(image, rect.center().x(), jet_level(kJetLevels - 1));
        ASSERT_GT(tone, 0) << "tone not drawn in the top colour";
        EXPECT_NEAR(tone, label_row(y, c.label), cell / 2) << "label " << c.label.toStdString();
        EXPECT_NEAR(y->pixelToCoord(tone), c.tone_bin * 0.4, 0.2);
    }
}

TEST(DSAPanel, DefaultAxesReadFortyToZeroFromTheTopAndMinusTwentyToZero)
{
    DSAMatrix m = make_dsa_matrix(101, 0.4, 480, -20);
    DSAImageFigure figure(m, DSAPanelSettings{}, 18);
    // Layout alone settles ticks and rects; no image is needed here.
    figure.layout(QSize(1920, 1080), 120);
    DSAPanel& panel = figure.panel();
    QCPAxis* y = panel.frequency_axis();
    const QRect rect = panel.axis_rect()->rect();

    const QVector<double> ticks = y->tickVector();
    const QVector<QString> labels = y->tickVectorLabels();
    std::vector<std::pair<double, QString>> by_row;
    for (int i = 0; i < ticks.size(); ++i) by_row.emplace_back(y->coordToPixel(ticks[i]), labels[i]);
    // Pixel rows grow downward, so sorting by row lists the labels as read from the top, whatever
    // order the axis keeps them in.
    std::sort(by_row.begin(), by_row.end());
    const std::vector<QString> expected = {"40", "30", "20", "10", "0"};
    ASSERT_EQ(by_row.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(by_row[i].second, expected[i]);
    // The outer ticks sit on the panel's top and bottom edges.
    EXPECT_NEAR(by_row.front().first, rect.top(), 1.5);
    EXPECT_NEAR(by_row.back().first, rect.bottom(), 1.5);

    QCPAxis* x = panel.time_axis();
    EXPECT_EQ(x->range().lower, -20);
    EXPECT_EQ(x->range().upper, 0);
    EXPECT_EQ(x->label(), "Time (min)");
    EXPECT_EQ(y->label(), "Frequency (Hz)");
}

TEST(DSAPanel, TimeAxisSpansTheSlowWindowInWholeMinutes)
{
    struct Case {
        double T_slow;
        double left;
    };
    // A partial minute is dropped, so 90 s gives -1, but a window under one minute keeps its
    // fraction: 30 s gives -0.5. The matrix has 36 columns in every case, so the span must come
    // from T_slow and not from the column count.
    for (const Case c : {Case{1800, -30}, Case{90, -1}, Case{1200, -20}, Case{30, -0.5}}) {
        DSAPanelSettings settings;
        settings.T_slow = c.T_slow;
        DSAImageFigure figure(make_dsa_matrix(101, 0.4, 36, -20), settings, 18);
        figure.layout(QSize(1280, 720), 80);
        EXPECT_EQ(figure.panel().time_axis()->range().lower, c.left) << "T_slow " << c.T_slow;
        EXPECT_EQ(figure.panel().time_axis()->range().upper, 0);
    }
}

TEST(DSAPanel, ValuesMapLinearlyOntoJetAndClipToTheEndColours)
{
    // Three bands of epochs: below the range, its middle, above it.
    DSAMatrix m = make_dsa_matrix(101, 0.4, 480, -100);
    // Epochs 0 to 159 stay at -100 dB, 160 to 319 get about -11.79 dB and the rest 50 dB. The
    // 160.5 aims at the middle of level 160, so a small rounding error cannot tip the colour into
    // a neighbouring level.
    for (int r = 0; r < m.rows; ++r)
        for (int c = 160; c < 480; ++c) m.at(r, c) = c < 320 ? -40 + 45.0 * 160.5 / 256 : 50;
    DSAImageFigure figure(m, DSAPanelSettings{}, 18);
    const QImage image = paint_figure(figure, QSize(1920, 1080), 120);
    const QRect rect = figure.panel().axis_rect()->rect();
    const int y = rect.center().y();
    // Maps an epoch to its pixel column. The samples at 80, 240 and 400 are the middles of the
    // three bands, well away from any blending where they meet.
    auto column = [&](double epoch) { return rect.left() + static_cast<int>(rect.width() * epoch / 480); };
    EXPECT_EQ(image.pixel(column(80), y), jet_level(0));
    EXPECT_EQ(image.pixel(column(240), y), jet_level(160));
    EXPECT_EQ(image.pixel(column(400), y), jet_level(255));
}

TEST(DSAPanel, ColourBarSpansThePanelHeightWithItsRange)
{
    DSAImageFigure figure(make_dsa_matrix(101, 0.4, 480, -20), DSAPanelSettings{}, 18);
    const QImage image = paint_figure(figure, QSize(1920, 1080), 120);
    const QRect panel = figure.panel().axis_rect()->rect();
    QCPColorScale* scale = figure.panel().color_scale();
    const QRect bar = scale->axis()->axisRect()->rect();
    EXPECT_EQ(bar.top(), panel.top());
    EXPECT_EQ(bar.bottom(), panel.bottom());
    EXPECT_GT(bar.left(), panel.right());
    EXPECT_NEAR(bar.width(), panel.height() / 20.0, 1.0);
    EXPECT_EQ(scale->dataRange().lower, -40);
    EXPECT_EQ(scale->dataRange().upper, 5);
    // Lowest colour at the bottom of the bar, highest at its top.
    const int x = bar.center().x();
    // Two pixels inside the bar's ends, to read the gradient and not the frame line.
    EXPECT_EQ(image.pixel(x, bar.bottom() - 2), jet_level(0));
    EXPECT_EQ(image.pixel(x, bar.top() + 2), jet_level(255));
}

// Labels, tick labels and the colour bar fit inside the figure at every resolution,
// with a border no wider than a tight layout leaves.
TEST(DSAImageFigure, TightLayoutFitsEveryResolution)
{
    DSAMatrix m = make_dsa_matrix(101, 0.4, 480, -20);
    for (const Resolution& res : resolutions()) {
        DSAImageFigure figure(m, DSAPanelSettings{}, 18);
        const QSize pixels = figure_pixels(res.figure_size, res.dpi);
        const QImage image = paint_figure(figure, pixels, res.dpi);
        // Starts as an inverted, empty box that grows around every pixel that isn't pure white. A
        // blank image would leave it inverted and give margins as large as the image, which the
        // upper limit below rejects.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) != 0xffffff) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        PlotStyle style;
        style.dpi = res.dpi;
        const int pad = style.figure_pad();
        // Counts of blank columns or rows on each side: in an image 1920 wide whose last inked
        // column is 1899, the right margin is 20.
        const int margins[] = {left, image.width() - 1 - right, top, image.height() - 1 - bottom};
        for (int margin : margins) {
            EXPECT_GE(margin, pad / 2) << res.name;      // nothing touches or crosses an edge
            EXPECT_LE(margin, 2 * pad + 2) << res.name;  // and no loose border
        }
        // The panel takes most of the figure.
        const QRect panel = figure.panel().axis_rect()->rect();
        EXPECT_GT(panel.width(), pixels.width() * 0.7) << res.name;
        EXPECT_GT(panel.height(), pixels.height() * 0.75) << res.name;
    }
}

TEST(DSAPanel, AClockAxisLabelsTheTimeOfDayWhereItFalls)
{
    DSAMatrix m = make_dsa_matrix(101, 0.4, 480, -20);
    DSAImageFigure figure(m, DSAPanelSettings{}, 18);
    // The window ends 10:27:30 after a start at 09:00: -20 .. 0 min is 10:07:30 .. 10:27:30.
    const ClockAxis clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 19} + std::chrono::hours{9},
                          87.5 * 60, 60};
    // Has to precede the layout, which generates the ticks and labels read below.
    use_clock_axis(*figure.panel().time_axis(), clock);
    figure.layout(QSize(1920, 1080), 120);
    QCPAxis* x = figure.panel().time_axis();
    EXPECT_EQ(x->label(), "Time of day");
    EXPECT_EQ(x->tickVectorLabels(), (QVector<QString>{"10:10", "10:15", "10:20", "10:25"}));
    // Ticks sit on round clock times, not round axis values: 17.5 minutes before 10:27:30 is
    // 10:10. The axis coordinates themselves stay in minutes before the window's end. Halves are
    // exact in binary, so the doubles can be compared for equality.
    EXPECT_EQ(x->tickVector(), (QVector<double>{-17.5, -12.5, -7.5, -2.5}));
}
